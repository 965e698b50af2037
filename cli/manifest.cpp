#include "manifest.hpp"

#include <system_error>
#include <vector>

#include "diagnostic.hpp"
#include "io.hpp"

namespace toolgate::cli {
namespace fs = std::filesystem;
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A TOML key without quotes or spaces around its dots: `rust-version.workspace`.
std::string key_of(std::string_view k) {
  std::string out;
  for (const char c : k) {
    if (c != ' ' && c != '\t' && c != '"' && c != '\'') out += c;
  }
  return out;
}

// For people: relative to the working directory when it lies below it.
std::string shown(const fs::path& p) {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (!ec) {
    const fs::path rel = p.lexically_relative(cwd);
    if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
  }
  return p.generic_string();
}

}  // namespace

const Manifests::Read& Manifests::read(const fs::path& manifest) {
  const std::string key = manifest.string();
  const auto known = manifests_.find(key);
  if (known != manifests_.end()) return known->second;
  Read r;
  const std::string text = read_file(manifest.string()).bytes;

  std::string table;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string_view line = trim(std::string_view(text).substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      table.clear();
      for (const char c : key_of(line.substr(0, line.find('#')))) {
        if (c != '[' && c != ']') table += c;
      }
      if (table == "package") r.package = true;
      if (table == "workspace" || table.rfind("workspace.", 0) == 0) r.workspace = true;
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string k = key_of(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    const bool in_package = table == "package";
    const bool in_workspace = table == "workspace.package";
    if (in_package && k == "rust-version.workspace") {
      r.inherits = trim(value.substr(0, value.find('#'))) == "true";
      continue;
    }
    if (k != "rust-version" || !(in_package || in_workspace)) continue;
    if (!value.empty() && value.front() == '{') {  // rust-version = { workspace = true }
      if (in_package && key_of(value).find("workspace=true") != std::string::npos) r.inherits = true;
      continue;
    }
    const char quote = value.empty() ? '\0' : value.front();
    const std::size_t end = (quote == '"' || quote == '\'') ? value.find(quote, 1) : std::string_view::npos;
    std::optional<ReleaseArg> release;
    if (end != std::string_view::npos) release = parse_release_arg(value.substr(1, end - 1));
    if (!release) {
      const std::size_t at = static_cast<std::size_t>(value.data() - text.data());
      const std::size_t len = end != std::string_view::npos ? end + 1 : value.size();
      const std::string file = shown(manifest);
      r.error = render("cannot read `rust-version`: expected a release number like \"1.56\"",
                       Place{file, text, at, at + len}, color_);
      continue;
    }
    (in_package ? r.own : r.workspace_value) = release;
  }
  return manifests_.emplace(key, std::move(r)).first->second;
}

Msrv Manifests::for_file(const fs::path& file) {
  std::error_code ec;
  fs::path dir = fs::absolute(file, ec).lexically_normal().parent_path();
  const std::string dir_key = dir.string();
  const auto known = dirs_.find(dir_key);
  if (known != dirs_.end()) return known->second;

  Msrv m;
  bool inherit = false;
  for (fs::path d = dir;; d = d.parent_path()) {
    const fs::path manifest = d / "Cargo.toml";
    if (fs::is_regular_file(manifest, ec)) {
      const Read& r = read(manifest);
      if (!inherit && r.package) {
        m.manifest = shown(manifest);
        m.error = r.error;
        if (!r.inherits) {
          m.release = r.own;
          break;
        }
        inherit = true;
      }
      if (inherit && r.workspace) {
        m.release = r.workspace_value;
        if (r.error) m.error = r.error;
        m.manifest = shown(manifest);
        break;
      }
    }
    if (d == d.parent_path() || d.empty()) break;
  }
  dirs_.emplace(dir_key, m);
  return m;
}

}  // namespace toolgate::cli
