// The host operations of host.hpp over the compiler's table of handles, and
// the one exported entry that the Rust crate root calls.
#include <new>

#include "abi.h"
#include "host.hpp"
#include "lib.hpp"

namespace toolgate {

// The numbers of abi.h are the library's own.
static_assert(TG_KIND_GROUP == static_cast<unsigned>(TreeKind::Group) &&
                  TG_KIND_IDENT == static_cast<unsigned>(TreeKind::Ident) &&
                  TG_KIND_PUNCT == static_cast<unsigned>(TreeKind::Punct) &&
                  TG_KIND_LITERAL == static_cast<unsigned>(TreeKind::Literal),
              "tree kinds");
static_assert(TG_DELIMITER_PARENTHESIS == static_cast<unsigned>(Delimiter::Parenthesis) &&
                  TG_DELIMITER_BRACE == static_cast<unsigned>(Delimiter::Brace) &&
                  TG_DELIMITER_BRACKET == static_cast<unsigned>(Delimiter::Bracket) &&
                  TG_DELIMITER_NONE == static_cast<unsigned>(Delimiter::None),
              "delimiters");
static_assert(TG_SPACING_JOINT == static_cast<unsigned>(Spacing::Joint) &&
                  TG_SPACING_ALONE == static_cast<unsigned>(Spacing::Alone),
              "spacing");
static_assert(TG_ENTRY_STABLE == static_cast<unsigned>(lib::Entry::Stable) &&
                  TG_ENTRY_BETA == static_cast<unsigned>(lib::Entry::Beta) &&
                  TG_ENTRY_NIGHTLY == static_cast<unsigned>(lib::Entry::Nightly) &&
                  TG_ENTRY_SINCE == static_cast<unsigned>(lib::Entry::Since) &&
                  TG_ENTRY_BEFORE == static_cast<unsigned>(lib::Entry::Before) &&
                  TG_ENTRY_NOT == static_cast<unsigned>(lib::Entry::Not) &&
                  TG_ENTRY_ANY == static_cast<unsigned>(lib::Entry::Any) &&
                  TG_ENTRY_ALL == static_cast<unsigned>(lib::Entry::All) &&
                  TG_ENTRY_ATTR == static_cast<unsigned>(lib::Entry::Attr) &&
                  TG_ENTRY_CFG == static_cast<unsigned>(lib::Entry::Cfg) &&
                  TG_ENTRIES == lib::kEntries,
              "entries");
static_assert(sizeof(Handle) == sizeof(tg_handle) && sizeof(Span{}.id) == sizeof(uint32_t),
              "handles and spans");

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

bool is_usable(const tg_host* host) {
  return host != nullptr && host->abi_version == TG_ABI_VERSION &&
         host->host_size == sizeof(tg_host) && host->tree_info_size == sizeof(tg_tree_info);
}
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
  // The host sends only the numbers of abi.h; anything else reads as a
  // punctuation mark, and the host has marked the call as failed already.
  *out = TreeInfo{
      info.handle,
      info.kind <= TG_KIND_LITERAL ? static_cast<TreeKind>(info.kind) : TreeKind::Punct,
      info.delimiter <= TG_DELIMITER_NONE ? static_cast<Delimiter>(info.delimiter)
                                          : Delimiter::None,
      info.spacing <= TG_SPACING_ALONE ? static_cast<Spacing>(info.spacing) : Spacing::Alone,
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
  if (entry >= TG_ENTRIES || !is_usable(host) || out == nullptr) return TG_STATUS_BAD_CALL;
  Installed installed(host);
  try {
    Result<TokenStream> expanded =
        lib::expand(static_cast<lib::Entry>(entry), TokenStream::adopt(args),
                    TokenStream::adopt(item), COMPILER_VERSION);
    TokenStream output =
        expanded.ok() ? expanded.take() : into_compile_error(expanded.take_error());
    *out = output.handle();
    return TG_STATUS_OK;
  } catch (const std::bad_alloc&) {
    return TG_STATUS_OUT_OF_MEMORY;
  } catch (...) {
    return TG_STATUS_FAILED;
  }
}
