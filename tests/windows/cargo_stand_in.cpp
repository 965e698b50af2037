// `cargo.exe` for the tool under wine, where no Windows cargo is installed
// and the Linux one cannot be started (wine does not pass a Unix program's
// exit status back). tests/windows/run asks the Linux cargo beforehand, for
// every manifest the checks read, and turns its paths into those a Windows
// cargo prints for the same folders; this program answers `cargo metadata
// ... --manifest-path M` with what was recorded for M, byte for byte and
// with the recorded status, as cargo would.
//
// The records lie beside the program: `records` holds one line per manifest,
// `NAME<TAB>STATUS<TAB>MANIFEST` (the manifest as `Z:\...`, UTF-8), and
// NAME.out, NAME.err what cargo wrote. A manifest with no record is
// answered as cargo answers it: the error and status 101.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kCargoFailed = 101;  // cargo's status for any error it reports

std::string narrow(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// Raw bytes: cargo writes `\n`, never the C runtime's `\r\n`.
void write(DWORD which, const std::string& bytes) {
  const HANDLE h = GetStdHandle(which);
  for (std::size_t at = 0; at < bytes.size();) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1U << 20U));
    if (!WriteFile(h, bytes.data() + at, chunk, &wrote, nullptr) || wrote == 0) return;
    at += wrote;
  }
}

int fail(const std::string& message) {
  write(STD_ERROR_HANDLE, "error: " + message + "\n");
  return kCargoFailed;
}

std::optional<std::string> read_file(const std::wstring& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string s;
  char buffer[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) {
    s.append(buffer, got);
  }
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return s;
}

// The folder of this program, with its trailing `\`.
std::wstring own_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// The manifest as cargo takes it: joined to the current folder, `.` and
// `..` resolved, `\` between the parts.
std::wstring full_path(const std::wstring& path) {
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), n, full.data(), nullptr));
  return full;
}

struct Record {
  std::string name;
  int status = 0;
};

std::optional<Record> record_of(const std::string& records, const std::string& manifest) {
  for (std::size_t at = 0; at < records.size();) {
    const std::size_t end = std::min(records.find('\n', at), records.size());
    const std::string line = records.substr(at, end - at);
    at = end + 1;
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos || line.substr(tab2 + 1) != manifest) continue;
    return Record{line.substr(0, tab1), std::stoi(line.substr(tab1 + 1, tab2 - tab1 - 1))};
  }
  return std::nullopt;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args;
  for (int i = 1; wargv != nullptr && i < argc; ++i) args.emplace_back(wargv[i]);
  if (wargv != nullptr) LocalFree(wargv);

  if (args.empty() || args[0] != L"metadata") {
    return fail("this cargo stands in for `cargo metadata` alone (tests/windows/run), not for `" +
                (args.empty() ? std::string() : narrow(args[0])) + "`");
  }
  std::optional<std::wstring> manifest;
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == L"--manifest-path") manifest = args[i + 1];
  }
  if (!manifest) {
    return fail("this cargo answers `cargo metadata --manifest-path M` alone (tests/windows/run)");
  }
  const std::wstring folder = own_folder();
  const std::optional<std::string> records = read_file(folder + L"records");
  if (!records) return fail("no records beside this cargo (tests/windows/run makes them)");
  const std::wstring full = full_path(*manifest);
  const std::optional<Record> r = record_of(*records, narrow(full));
  if (!r) {
    if (GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return fail("manifest path `" + narrow(*manifest) + "` does not exist");
    }
    // Cargo would read it: the record is missing, which the checks must show.
    return fail("tests/windows/run recorded no `cargo metadata` for `" + narrow(full) + "`");
  }
  const std::optional<std::string> out = read_file(folder + widen(r->name) + L".out");
  const std::optional<std::string> err = read_file(folder + widen(r->name) + L".err");
  if (!out || !err) return fail("the record `" + r->name + "` beside this cargo is incomplete");
  write(STD_OUTPUT_HANDLE, *out);
  write(STD_ERROR_HANDLE, *err);
  return r->status;
}
