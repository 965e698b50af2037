// The platform layer on Windows: wide-character Win32 calls, with UTF-8
// paths and arguments inside the tool.
#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which these need.
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <sddl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "platform.hpp"

namespace toolgate::cli::platform {
namespace {

// Closes on every path out of a scope.
struct Handle {
  // INVALID_HANDLE_VALUE and null both count as no handle, since CreateFileW reports failure with
  // the first and CreateThread with the second. The field is public so that calls such as
  // CreatePipe can fill it in place.
  HANDLE h = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  // The source is left without a handle, so that only one of the two destructors closes it.
  Handle(Handle&& o) noexcept : h(std::exchange(o.h, INVALID_HANDLE_VALUE)) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&&) = delete;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
  }
  bool ok() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
};

// Converts exactly n units and adds no terminator. Text with a lone surrogate gives nullopt
// instead of a replacement character. Zero is answered first because WideCharToMultiByte treats a
// zero length as an error.
std::optional<std::string> narrow(const wchar_t* w, int n) {
  if (n == 0) return std::string();
  const int size =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w, n, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string s(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, w, n, s.data(), size, nullptr, nullptr);
  return s;
}

std::optional<std::string> narrow(const std::wstring& w) {
  return narrow(w.data(), static_cast<int>(w.size()));
}

// The system's words for an error code, in one line.
std::string words(DWORD code) {
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string s = n > 0 ? narrow(buf, static_cast<int>(n)).value_or("") : "";
  if (buf != nullptr) LocalFree(buf);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
    s.pop_back();
  return s.empty() ? "error " + std::to_string(code) : s;
}

// Sorts an error code into a cause that callers can branch on; check_writable looks for Busy. A
// code not listed keeps the cause a new Failure starts with, and the system's words are filled in
// either way.
Failure failure(DWORD code) {
  Failure f;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: f.cause = Failure::Cause::Missing; break;
    case ERROR_CANT_RESOLVE_FILENAME: f.cause = Failure::Cause::Loop; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: f.cause = Failure::Cause::Busy; break;
    default: break;
  }
  f.why = words(code);
  return f;
}

// A UTF-8 path as Windows takes it; what the tool holds is always UTF-8, so
// a failure here is a fault of the caller's text.
Result<std::wstring, Failure> widen(const std::string& s) {
  // An empty string has to return here: the zero length would make the call below fail and be
  // reported as bad UTF-8.
  if (s.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(),
                                    static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return Failure{Failure::Cause::Other, "the name is not valid UTF-8"};
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), w.data(),
                      n);
  return w;
}

std::int64_t ns_of(const FILETIME& t) {
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<std::int64_t>(ticks) * 100;
}

// Windows hands out the index and the size as two 32-bit halves, joined here: high 1 and low 5
// give 4294967301. The mode holds the raw Windows attribute bits, and check_writable tests the
// read-only bit in it.
FileId id_of(const BY_HANDLE_FILE_INFORMATION& info) {
  FileId id;
  id.device = info.dwVolumeSerialNumber;
  id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.mode = info.dwFileAttributes;
  id.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  id.links = info.nNumberOfLinks;
  id.modified_ns = ns_of(info.ftLastWriteTime);
  return id;
}

// Only name surrogates (symbolic links, junctions) are links; any other
// reparse point is the file it stands for.
bool is_link(HANDLE h, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  // If the tag cannot be read, the entry is treated as no link.
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  return IsReparseTagNameSurrogate(tag.ReparseTag);
}

Kind kind_of(HANDLE h, DWORD attributes) {
  // Folders are sorted out by attribute first, because GetFileType reports a folder's handle as a
  // disk file too.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Kind::Folder;
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK: return Kind::Regular;
    case FILE_TYPE_CHAR: return Kind::CharDevice;
    case FILE_TYPE_PIPE: return Kind::Pipe;
    default: return Kind::Other;
  }
}

Result<Handle, Failure> open(const std::string& path, DWORD access, bool follow) {
  TOOLGATE_TRY(const std::wstring w, widen(path));
  // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW refuses to open a folder.
  // FILE_FLAG_OPEN_REPARSE_POINT opens the link itself and not its target. The handle shares
  // reading, writing and deleting, so it does not keep other programs from opening the file.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  Handle h(CreateFileW(w.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, flags, nullptr));
  if (!h.ok()) return failure(GetLastError());
  return h;
}

// Describes what the handle already stands for; nothing is resolved here. With `follow` set the
// answer is never Kind::Link, so a caller passes false only for a handle opened on the reparse
// point itself.
Result<Status, Failure> status_of(HANDLE h, bool follow) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return failure(GetLastError());
  Status s;
  s.id = id_of(info);
  s.kind =
      !follow && is_link(h, info.dwFileAttributes) ? Kind::Link : kind_of(h, info.dwFileAttributes);
  return s;
}

// Keeps the trailing separator, so that folder plus base name gives the path again: "src/lib.rs"
// gives "src/", and "lib.rs" gives "".
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

Result<Status, Failure> status(const std::string& path, bool follow) {
  // Opened as it is first: only a name surrogate is a link, and any other
  // reparse point is the file it stands for, followed whatever `follow` says.
  TOOLGATE_TRY(const Handle h, open(path, FILE_READ_ATTRIBUTES, false));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.h, &info)) return failure(GetLastError());
  const bool reparse = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // An ordinary file or folder needs no second open; the handle at hand already stands for it.
  if (!reparse) return status_of(h.h, true);
  if (is_link(h.h, info.dwFileAttributes) && !follow) return status_of(h.h, false);
  // Reached by a link that is to be followed and by a reparse point that is no link. The first
  // handle stands for the reparse point, so the path is opened again to let Windows go through to
  // the target.
  TOOLGATE_TRY(const Handle there, open(path, FILE_READ_ATTRIBUTES, true));
  return status_of(there.h, true);
}

Result<Listing, Failure> list_folder(const std::string& path) {
  TOOLGATE_TRY(const Status folder, status(path, true));
  if (folder.kind != Kind::Folder) return failure(ERROR_DIRECTORY);
  TOOLGATE_TRY(std::wstring pattern, widen(path));
  if (!pattern.empty() && pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW d{};
  // A search handle must be closed with FindClose, not CloseHandle, so it is kept out of Handle
  // and closed by hand where the loop ends. This call already fills d with the first entry, hence
  // the loop asks for the next one at its end.
  HANDLE find =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return failure(GetLastError());
  Listing listing{folder.id, {}};
  for (;;) {
    const std::wstring wname = d.cFileName;
    if (wname != L"." && wname != L"..") {
      // A plain file stays Unknown: the attributes rule out a folder or a link but do not say what
      // an open handle would, so a caller that needs the kind has to ask status.
      Kind kind = Kind::Unknown;
      if ((d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // For an entry with the reparse attribute, dwReserved0 holds the reparse tag, so links are
        // told apart without opening each one.
        kind = IsReparseTagNameSurrogate(d.dwReserved0) ? Kind::Link : Kind::Unknown;
      } else if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        kind = Kind::Folder;
      }
      // A name that is no UTF-8 cannot be named in output or opened again.
      if (std::optional<std::string> name = narrow(wname)) {
        listing.names.emplace_back(std::move(*name), kind);
      }
    }
    if (!FindNextFileW(find, &d)) {
      // Taken before FindClose, which may overwrite the last error. Only ERROR_NO_MORE_FILES means
      // a complete listing; any other code drops the names gathered so far.
      const DWORD why = GetLastError();
      FindClose(find);
      if (why != ERROR_NO_MORE_FILES) return failure(why);
      return listing;
    }
  }
}

// Going byte by byte is sound in UTF-8, where no part of a multi-byte character has the value of a
// backslash.
std::string generic_path(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string_view executable_suffix() { return ".exe"; }

std::optional<std::string> real_path(const std::string& path) {
  Result<Handle, Failure> h = open(path, FILE_READ_ATTRIBUTES, true);
  if (!h.ok()) return std::nullopt;
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    // When the path fits, the result is its length without the terminator; when it does not, it is
    // the size needed. A result below the buffer size therefore means success, and anything else
    // grows the buffer for another try.
    const DWORD n = GetFinalPathNameByHandleW(h.value().h, buf.data(),
                                              static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return std::nullopt;
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(n + 1);
  }
  // The longer prefix must be tested first, because it also begins with the shorter one.
  // "\\?\UNC\srv\share" becomes "\\srv\share", and "\\?\C:\a" becomes "C:\a", before the slashes
  // are turned.
  if (buf.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    buf = L"\\\\" + buf.substr(8);
  } else if (buf.rfind(L"\\\\?\\", 0) == 0) {
    buf = buf.substr(4);
  }
  std::optional<std::string> s = narrow(buf);
  if (!s) return std::nullopt;
  for (char& c : *s) {
    if (c == '\\') c = '/';
  }
  return s;
}

namespace {

// Appends to what `into` already holds, until the end of the data. On failure the bytes read up to
// then stay in it.
Result<void, Failure> read_all(HANDLE h, std::string& into) {
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      const DWORD why = GetLastError();
      // A pipe whose last writer has closed reports ERROR_BROKEN_PIPE, which is the normal end of
      // a child's output and not a failure.
      if (why == ERROR_BROKEN_PIPE || why == ERROR_HANDLE_EOF) return {};
      return failure(why);
    }
    if (n == 0) return {};
    into.append(buf, n);
  }
}

}  // namespace

Result<Read, Failure> read_file(const std::string& path, std::uint64_t limit, std::string buffer) {
  TOOLGATE_TRY(Handle h, open(path, GENERIC_READ, true));
  // The status comes from the handle that is then read, so kind, size and identity belong to the
  // same file as the bytes even if the name is moved to another one meanwhile.
  TOOLGATE_TRY(Status st, status_of(h.h, true));
  Read r{std::move(buffer), st};
  // Checked before any read, since reading a pipe or a console could wait for input without end.
  if (st.kind != Kind::Regular) return Failure{Failure::Cause::NotRegular, kind_words(st.kind)};
  if (st.id.size > limit) {
    return Failure{Failure::Cause::Other, "too large: " + std::to_string(st.id.size) +
                                              " bytes, more than a Rust source can be"};
  }
  // Drops the old text of the caller's buffer but keeps its memory, which saves an allocation when
  // one buffer serves many files.
  r.bytes.clear();
  r.bytes.reserve(static_cast<std::size_t>(st.id.size));
  TOOLGATE_CHECK(read_all(h.h, r.bytes));
  return r;
}

Result<std::string, Failure> read_stdin() {
  std::string bytes;
  // The standard handle belongs to the process, so it is passed on bare: a Handle around it would
  // close standard input.
  TOOLGATE_CHECK(read_all(GetStdHandle(STD_INPUT_HANDLE), bytes));
  return bytes;
}

Result<void, std::string> check_writable(const std::string& path, const FileId& was) {
  // Judged by the attributes recorded in `was`, before the file is opened at all.
  if ((was.mode & FILE_ATTRIBUTE_READONLY) != 0) return std::string("it is read-only");
  // Another program's handle that shares no writing (an editor, an indexer,
  // an antivirus) stops the replace: said now, never waited out.
  Result<Handle, Failure> w = open(path, GENERIC_WRITE | DELETE, true);
  if (!w.ok()) {
    if (w.error().cause == Failure::Cause::Busy) {
      return "another program holds it open (" + w.error().why + ")";
    }
    return std::string(w.error().why);
  }
  // The owner is kept by the replace only when it is the writer or a group
  // the writer is in; the DACL travels with it.
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  // The owner points into the descriptor and is no copy, so sd may be freed only after the last
  // comparison with it.
  if (GetSecurityInfo(w.value().h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                      nullptr, nullptr, &sd) != ERROR_SUCCESS) {
    return std::string("its owner cannot be read");
  }
  BOOL mine = FALSE;
  Handle token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token.h)) {
    alignas(8) char buf[256];  // a TOKEN_USER and its SID
    DWORD n = 0;
    if (GetTokenInformation(token.h, TokenUser, buf, sizeof buf, &n)) {
      mine = EqualSid(reinterpret_cast<TOKEN_USER*>(buf)->User.Sid, owner);
    }
  }
  // Asked only when the user is not the owner: a file owned by a group, such as Administrators,
  // passes if that group is enabled in the caller's token. If the question itself fails, the
  // answer counts as no.
  if (!mine && !CheckTokenMembership(nullptr, owner, &mine)) mine = FALSE;
  LocalFree(sd);
  if (!mine) return std::string("its owner could not be kept");
  return {};
}

// Creates a new file in the folder of `path`, writes and flushes the bytes, and returns its name
// for swap or rename_over. Being in the same folder keeps the later move on one volume. For
// "src/lib.rs" and process 0x1a2c the name starts with "src/.lib.rs.toolgate-1a2c-".
Result<std::string, Failure> write_beside(const std::string& path, std::string_view bytes,
                                          const FileId&) {
  const std::string dir = folder_of(path);
  const std::string base = path.substr(dir.size());
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".toolgate-%lx-%x",
                  static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned>(GetTickCount64() * 31 + ++counter));
    const std::string tmp = dir + "." + base + suffix;
    TOOLGATE_TRY(const std::wstring w, widen(tmp));
    // CREATE_NEW fails if the name exists, so no file is ever overwritten; the loop then tries
    // another name. The zero share mode keeps others from opening the file while it is half
    // written.
    Handle h(CreateFileW(w.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
    if (!h.ok()) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      Failure f = failure(GetLastError());
      f.why = "cannot create a file next to it: " + f.why;
      return f;
    }
    for (std::size_t done = 0; done < bytes.size();) {
      // WriteFile counts in 32 bits, so a larger text goes out in pieces of at most 1073741824
      // bytes. The loop moves on by what was really written, and a write of zero bytes ends it as
      // a failure, since it would otherwise never finish.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
      DWORD n = 0;
      if (!WriteFile(h.h, bytes.data() + done, chunk, &n, nullptr) || n == 0) {
        Failure f = failure(GetLastError());
        f.why = "cannot write: " + f.why;
        // The order matters: the failure is built first, as later calls may change the last error,
        // and the handle is closed before the delete, which its zero share mode would block.
        // Resetting h keeps the destructor from closing it twice.
        CloseHandle(h.h);
        h.h = INVALID_HANDLE_VALUE;
        DeleteFileW(w.c_str());
        return f;
      }
      done += n;
    }
    // The bytes are forced to disk before the name is returned, so that a file put in place of
    // another is not one whose contents exist only in the cache.
    if (!FlushFileBuffers(h.h)) {
      Failure f = failure(GetLastError());
      CloseHandle(h.h);
      h.h = INVALID_HANDLE_VALUE;
      DeleteFileW(w.c_str());
      return f;
    }
    return tmp;
  }
  return Failure{Failure::Cause::Other, "cannot create a file next to it: every name is taken"};
}

// Puts `replacement` at the name `target` and returns the name under which the former file now
// lies, the replacement's name plus "-was". Both must be on one volume. Removing the backup is
// left to the caller.
Result<std::string, Failure> swap(const std::string& target, const std::string& replacement) {
  TOOLGATE_TRY(const std::wstring t, widen(target));
  TOOLGATE_TRY(const std::wstring r, widen(replacement));
  // What was at the name goes to the backup name: the swap's other half.
  const std::string backup = replacement + "-was";
  TOOLGATE_TRY(const std::wstring b, widen(backup));
  if (ReplaceFileW(t.c_str(), r.c_str(), b.c_str(), 0, nullptr, nullptr)) return backup;
  // Saved at once, because the MoveFileExW below sets an error of its own while the message must
  // give the reason for the first failure.
  const DWORD why = GetLastError();
  switch (why) {
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
      // The file was moved to the backup name and the new one not put in
      // its place: it goes back, and nothing else may take the name.
      if (MoveFileExW(b.c_str(), t.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return Failure{Failure::Cause::Other, words(why) + "; the file was put back"};
      }
      return Failure{Failure::Cause::Other,
                     words(why) + "; the file could not be put back and is `" + backup + "`"};
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    // A file system that cannot do this kind of replace gets its own cause, apart from a failure
    // of this one file.
    case ERROR_CALL_NOT_IMPLEMENTED: return Failure{Failure::Cause::Unsupported, words(why)};
    default: return failure(why);
  }
}

const bool kSwapKeepsIdentity = false;

// Unlike swap this keeps no backup: the former file at `target` is gone on success. Copying is not
// allowed for in the flags, so a move to another volume fails.
Result<void, std::string> rename_over(const std::string& target, const std::string& replacement) {
  Result<std::wstring, Failure> t = widen(target);
  Result<std::wstring, Failure> r = widen(replacement);
  if (!t.ok() || !r.ok()) return std::string("the name is not valid UTF-8");
  if (!MoveFileExW(r.value().c_str(), t.value().c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return words(GetLastError());
  }
  return {};
}

// A file that is already gone is reported as an error too.
Result<void, std::string> remove_file(const std::string& path) {
  Result<std::wstring, Failure> w = widen(path);
  if (!w.ok()) return std::string(w.error().why);
  if (!DeleteFileW(w.value().c_str())) return words(GetLastError());
  return {};
}

namespace {

// One argument as the C runtime splits a command line again.
void quote(std::wstring& line, const std::wstring& arg) {
  // Only an argument that is not empty and holds no blank or quote can go in as it is; an empty
  // one must become "" or it would vanish from the child's list.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  for (std::size_t i = 0;; ++i) {
    std::size_t slashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++slashes;
      ++i;
    }
    if (i == arg.size()) {
      line.append(slashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      line.append(slashes * 2 + 1, L'\\');
    } else {
      line.append(slashes, L'\\');
    }
    line += arg[i];
  }
  line += L'"';
}

// The program on PATH, never in the current folder (which Windows would
// search first, and which is the crate being audited).
std::optional<std::wstring> find_program(const std::wstring& program) {
  const auto exists = [](const std::wstring& p) {
    const DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
  };
  // Looks for a dot in the last part of the path only. Without any separator find_last_of gives
  // npos, and adding 1 wraps to 0, so the whole name is searched. "v1.2\tool" has no extension,
  // "tool.cmd" has one.
  const bool has_ext = program.find(L'.', program.find_last_of(L"/\\") + 1) != std::wstring::npos;
  const auto candidates = [&](const std::wstring& base) {
    std::vector<std::wstring> c;
    if (has_ext) c.push_back(base);
    c.push_back(base + L".exe");
    return c;
  };
  // A name with a separator or a drive is taken as a path, and PATH is not searched for it.
  if (program.find_first_of(L"/\\:") != std::wstring::npos) {
    for (const std::wstring& c : candidates(program)) {
      if (exists(c)) return c;
    }
    return std::nullopt;
  }
  const DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(n, L'\0');
  // The first call counts the terminator and the second does not, so the resize trims it off.
  if (n > 0) path.resize(GetEnvironmentVariableW(L"PATH", path.data(), n));
  for (std::size_t at = 0; at <= path.size();) {
    // The last entry has no semicolon after it; the minimum then ends it at the end of the text,
    // and `at` passes the size, which stops the loop.
    const std::size_t end = std::min(path.find(L';', at), path.size());
    std::wstring dir = path.substr(at, end - at);
    at = end + 1;
    // An empty entry names no folder, and dir.back() below needs at least one character.
    if (dir.empty()) continue;
    if (dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    for (const std::wstring& c : candidates(dir + program)) {
      if (exists(c)) return c;
    }
  }
  return std::nullopt;
}

}  // namespace

namespace {

// Lives on the stack of run_capture, which must wait for the thread before it reads `ok` or the
// text, or lets either go.
struct ErrReader {
  HANDLE from;
  std::string* into;
  bool ok;
};

DWORD WINAPI read_err(void* reader) {
  ErrReader& r = *static_cast<ErrReader*>(reader);
  r.ok = read_all(r.from, *r.into).ok();
  return 0;
}

}  // namespace

// Runs the program to its end and collects its output. A Failure means that it could not be
// started or its output not read; a program that ran and exited with another code than zero is
// still a Ran.
Result<Ran, Failure> run_capture(const std::string& program, const std::vector<std::string>& args,
                                 bool capture_err) {
  TOOLGATE_TRY(const std::wstring wprogram, widen(program));
  const std::optional<std::wstring> exe = find_program(wprogram);
  if (!exe) return failure(ERROR_FILE_NOT_FOUND);
  std::wstring line;
  // The child sees the program name as the caller gave it, while the file found by find_program
  // goes to CreateProcessW separately, so Windows does no search of its own.
  quote(line, wprogram);
  for (const std::string& a : args) {
    TOOLGATE_TRY(const std::wstring w, widen(a));
    line += L' ';
    quote(line, w);
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle read_end;
  Handle write_end;
  if (!CreatePipe(&read_end.h, &write_end.h, &inherit, 0)) return failure(GetLastError());
  // The pair was created inheritable for the child's sake; the reading end is for this process
  // alone.
  SetHandleInformation(read_end.h, HANDLE_FLAG_INHERIT, 0);
  Handle err_read;
  Handle err_write;
  if (capture_err) {
    if (!CreatePipe(&err_read.h, &err_write.h, &inherit, 0)) return failure(GetLastError());
    SetHandleInformation(err_read.h, HANDLE_FLAG_INHERIT, 0);
  }
  // The child reads from NUL and so meets the end of input at once, instead of taking what is
  // meant for the tool's own standard input.
  Handle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nothing.h;
  si.hStdOutput = write_end.h;
  si.hStdError = capture_err ? err_write.h : GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  // The command line is passed as writable memory, which CreateProcessW demands. TRUE lets the
  // child inherit the pipe ends; the null environment and folder give it those of this process,
  // including what set_env changed.
  if (!CreateProcessW(exe->c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return failure(GetLastError());
  }
  const Handle process(pi.hProcess);
  const Handle thread(pi.hThread);
  // A pipe ends only when its last writer closes. If this process kept its copy, read_all would
  // wait forever after the child had exited.
  CloseHandle(write_end.h);
  write_end.h = INVALID_HANDLE_VALUE;
  if (capture_err) {
    CloseHandle(err_write.h);
    err_write.h = INVALID_HANDLE_VALUE;
  }
  Ran ran;
  // Standard error on a thread of its own, so that neither pipe fills while
  // the other is read.
  ErrReader reader{err_read.h, &ran.err, true};
  Handle err_thread;
  if (capture_err) {
    err_thread.h = CreateThread(nullptr, 0, read_err, &reader, 0, nullptr);
    if (!err_thread.ok()) return failure(GetLastError());
  }
  const bool out_ok = read_all(read_end.h, ran.out).ok();
  if (err_thread.ok()) WaitForSingleObject(err_thread.h, INFINITE);
  if (!out_ok || !reader.ok) return failure(ERROR_BROKEN_PIPE);
  // Waited for only after the pipes are drained: a child stuck on a full pipe would never exit.
  WaitForSingleObject(process.h, INFINITE);
  DWORD code = 1;
  // Large codes turn negative in the cast: 0xC0000005, an access violation, becomes -1073741819.
  if (GetExitCodeProcess(process.h, &code)) ran.code = static_cast<int>(code);
  ran.exited_zero = ran.code == 0;
  return ran;
}

// A variable set to nothing still needs room for its terminator, so its size is 1 and the result
// is an empty string; only a size of 0 gives nullopt. A value that is no valid UTF-16 gives
// nullopt as well.
std::optional<std::string> env(const char* name) {
  Result<std::wstring, Failure> w = widen(name);
  if (!w.ok()) return std::nullopt;
  const DWORD n = GetEnvironmentVariableW(w.value().c_str(), nullptr, 0);
  if (n == 0) return std::nullopt;
  std::wstring value(n, L'\0');
  value.resize(GetEnvironmentVariableW(w.value().c_str(), value.data(), n));
  return narrow(value);
}

bool set_env(const char* name, const std::string& value) {
  Result<std::wstring, Failure> w = widen(name);
  Result<std::wstring, Failure> v = widen(value);
  return w.ok() && v.ok() && SetEnvironmentVariableW(w.value().c_str(), v.value().c_str()) != 0;
}

// Stream 1 is standard output, and any other number means standard error. GetConsoleMode succeeds
// only for a console, so a stream redirected to a file or a pipe gives false.
bool is_terminal(int stream) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), &mode) !=
         0;
}

void setup_console() {
  // UTF-8 on the console; bytes as they are elsewhere, "\n" not turned into
  // "\r\n", so that a diff applies and the output is the same on every host.
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// The arguments of main are ignored because Windows has converted them to the active code page,
// which can lose characters. The wide command line is split again instead; element 0 is the
// program name, and the number in the error message counts from there.
Result<std::vector<std::string>, std::string> arguments(int, char**) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return "cannot read the command line: " + words(GetLastError());
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) {
    std::optional<std::string> a = narrow(wide[i], static_cast<int>(wcslen(wide[i])));
    if (!a) {
      // The list and its strings are one block, so a single LocalFree releases them, here and
      // after the loop.
      LocalFree(wide);
      return "argument " + std::to_string(i) +
             " is not valid Unicode (it holds a lone surrogate), so it cannot be read as UTF-8";
    }
    args.push_back(std::move(*a));
  }
  LocalFree(wide);
  return args;
}

}  // namespace toolgate::cli::platform

#endif  // _WIN32
