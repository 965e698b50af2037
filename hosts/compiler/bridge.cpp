// The host operations of host.hpp over the compiler's table of handles, and
// the one exported entry that the Rust crate root calls.
#include <exception>

#include "abi.h"
#include "host.hpp"
#include "lib.hpp"

namespace toolgate {
namespace {
// The host of the macro call running on this thread; set for one call.
thread_local const tg_host* current = nullptr;

tg_str to_c(std::string_view s) {
  return tg_str{reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class Installed {
 public:
  explicit Installed(const tg_host* h) : previous_(current) { current = h; }
  ~Installed() { current = previous_; }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

 private:
  const tg_host* previous_;
};
}  // namespace

namespace host {
Span call_site() { return Span{current->call_site(current->ctx)}; }
Handle stream_new() { return current->stream_new(current->ctx); }
bool stream_is_empty(Handle s) { return current->stream_is_empty(current->ctx, s) != 0; }
void stream_push(Handle s, Handle t) { current->stream_push(current->ctx, s, t); }
void stream_extend(Handle s, Handle o) { current->stream_extend(current->ctx, s, o); }
Handle stream_iter(Handle s) { return current->stream_iter(current->ctx, s); }

bool iter_next(Handle iter, TreeInfo* out) {
  tg_tree_info info{};
  if (current->iter_next(current->ctx, iter, &info) == 0) return false;
  *out = TreeInfo{info.handle,
                  static_cast<TreeKind>(info.kind),
                  static_cast<Delimiter>(info.delimiter),
                  static_cast<Spacing>(info.spacing),
                  static_cast<char32_t>(info.ch),
                  Span{info.span}};
  return true;
}

Handle group_new(Delimiter d, Handle s, Span span) {
  return current->group_new(current->ctx, static_cast<std::uint8_t>(d), s, span.id);
}
Handle group_stream(Handle g) { return current->group_stream(current->ctx, g); }
Handle ident_new(std::string_view text, Span span) {
  return current->ident_new(current->ctx, to_c(text), span.id);
}
Handle punct_new(char32_t ch, Spacing sp, Span span) {
  return current->punct_new(current->ctx, ch, static_cast<std::uint8_t>(sp), span.id);
}
Handle literal_string(std::string_view text, Span span) {
  return current->literal_string(current->ctx, to_c(text), span.id);
}
std::string_view text(Handle tree) {
  const tg_str s = current->text(current->ctx, tree);
  return std::string_view(reinterpret_cast<const char*>(s.ptr), s.len);
}
}  // namespace host
}  // namespace toolgate

extern "C" int32_t toolgate_expand(uint32_t entry, const tg_host* host, tg_handle args,
                                   tg_handle item, tg_handle* out) {
  using namespace toolgate;
  if (entry > static_cast<uint32_t>(lib::Entry::Cfg) || host == nullptr || out == nullptr) return 2;
  Installed installed(host);
  try {
    TokenStream output = lib::call(static_cast<lib::Entry>(entry), TokenStream::adopt(args),
                                   TokenStream::adopt(item));
    *out = output.handle();
    return 0;
  } catch (...) {
    return 1;
  }
}
