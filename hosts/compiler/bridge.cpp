// The host operations of host.hpp over the compiler's table of handles, and
// the one exported entry that the Rust crate root calls.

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
// `iter_next` casts the host's numbers to these enums after a range check alone, and `group_new`
// casts the other way. Reordering an enum would otherwise compile and turn braces into brackets.
static_assert(TG_DELIMITER_PARENTHESIS == static_cast<unsigned>(Delimiter::Parenthesis) &&
                  TG_DELIMITER_BRACE == static_cast<unsigned>(Delimiter::Brace) &&
                  TG_DELIMITER_BRACKET == static_cast<unsigned>(Delimiter::Bracket) &&
                  TG_DELIMITER_NONE == static_cast<unsigned>(Delimiter::None),
              "delimiters");
static_assert(TG_SPACING_JOINT == static_cast<unsigned>(Spacing::Joint) &&
                  TG_SPACING_ALONE == static_cast<unsigned>(Spacing::Alone),
              "spacing");
// `toolgate_expand` casts its entry number straight to `lib::Entry`, and its range check relies on
// `TG_ENTRIES` being the real count.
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
                  TG_ENTRY_GATED == static_cast<unsigned>(lib::Entry::Gated) &&
                  TG_ENTRIES == lib::kEntries,
              "entries");
// Handles and span ids cross without conversion, so neither side may be wider than the other.
static_assert(sizeof(Handle) == sizeof(tg_handle) && sizeof(Span{}.id) == sizeof(tg_u32),
              "handles and spans");
static_assert(sizeof(tg_u8) == 1 && sizeof(tg_u32) == 4 && sizeof(tg_i32) == 4 &&
                  sizeof(tg_i64) == 8 && sizeof(tg_usize) == sizeof(void*),
              "the ABI's fixed-width types");

namespace {
// The macro call running on this thread: its host. Set for one call; a
// plain pointer, so no thread-local object needs constructing or destroying.
struct Call {
  const tg_host* host;
};
// Null whenever no macro call runs on this thread. The functions in `system` test for that; those
// in `host`, apart from `call_site`, do not and may run only during a call.
thread_local Call* current = nullptr;

// Passes pointer and length without a copy, so the text must outlive the host call it is given to.
tg_str to_c(Str s) { return tg_str{reinterpret_cast<const tg_u8*>(s.data()), s.size()}; }

// Puts a call in place for one scope and brings back the one before it on every way out. A nested
// call on the same thread thus returns to the outer host, and `current` never points to a `Call`
// that has ended.
class Installed {
 public:
  explicit Installed(Call* call) : previous_(current) { current = call; }
  ~Installed() { current = previous_; }
  // A copy would restore `current` a second time, at the end of its own life.
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

 private:
  Call* previous_;
};

// Entry `entry` of the running call's host, with its context: the
// thread-local read once.
template <class Entry, class... A>
TOOLGATE_INLINE auto call(Entry tg_host::*entry, A... args) {
  const tg_host* host = current->host;
  // `entry` selects a function pointer inside the table, and the context always goes first:
  // `call(&tg_host::stream_push, s, t)` runs `host->stream_push(host->ctx, s, t)`.
  return (host->*entry)(host->ctx, args...);
}

bool is_usable(const tg_host* host) {
  // Null is ruled out before any field is read. The two sizes catch a host that has the same
  // version number but lays out its structs differently.
  return host != nullptr && host->abi_version == TG_ABI_VERSION &&
         host->host_size == sizeof(tg_host) && host->tree_info_size == sizeof(tg_tree_info);
}
}  // namespace

namespace system {
void* allocate(usize size, usize align) noexcept {
  // With no host there is no memory to be had, and the answer is the same null that a host gives
  // when it has run out.
  if (current == nullptr) return nullptr;
  return call(&tg_host::alloc, size, align);
}
void deallocate(void* block, usize size, usize align) noexcept {
  // A block has to go back while the call still runs: with no host in place, nothing is done with
  // it.
  if (block != nullptr && current != nullptr) {
    call(&tg_host::dealloc, block, size, align);
  }
}
i64 unix_seconds() noexcept { return current == nullptr ? 0 : call(&tg_host::unix_seconds); }
EnvValue env(const char* name) noexcept {
  if (current == nullptr) return EnvValue{false, "", 0};
  const tg_str value = call(&tg_host::env, to_c(Str(name)));
  // A null pointer, not a length of zero, means unset, so a variable that is set but empty still
  // counts as present. The value is not copied and is valid only until the macro call returns.
  if (value.ptr == nullptr) return EnvValue{false, "", 0};
  return EnvValue{true, reinterpret_cast<const char*>(value.ptr), value.len};
}
}  // namespace system

namespace host {
Span call_site() { return Span{TG_SPAN_CALL_SITE}; }
Handle stream_new() { return call(&tg_host::stream_new); }
bool stream_is_empty(Handle s) { return call(&tg_host::stream_is_empty, s) != 0; }
void stream_push(Handle s, Handle t) { call(&tg_host::stream_push, s, t); }
void stream_extend(Handle s, Handle o) { call(&tg_host::stream_extend, s, o); }
Handle stream_iter(Handle s) { return call(&tg_host::stream_iter, s); }

bool iter_next(Handle iter, TreeInfo* out) {
  tg_tree_info info{};
  // At the end of the stream `*out` is left as it was, so the caller must go by the result.
  if (call(&tg_host::iter_next, iter, &info) == 0) return false;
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
  return call(&tg_host::group_new, static_cast<u8>(d), s, span.id);
}
Handle group_stream(Handle g) { return call(&tg_host::group_stream, g); }
Handle ident_new(Str text, Span span) { return call(&tg_host::ident_new, to_c(text), span.id); }
Handle punct_new(char32_t ch, Spacing sp, Span span) {
  return call(&tg_host::punct_new, ch, static_cast<u8>(sp), span.id);
}
Handle literal_string(Str text, Span span) {
  return call(&tg_host::literal_string, to_c(text), span.id);
}
Str text(Handle tree) {
  const tg_str s = call(&tg_host::text, tree);
  return Str(reinterpret_cast<const char*>(s.ptr), s.len);
}
}  // namespace host
}  // namespace toolgate

extern "C" tg_i32 toolgate_expand(tg_u32 entry, const tg_host* host, tg_handle args, tg_handle item,
                                  tg_handle* out) {
  using namespace toolgate;
  // Checked before anything in the table is called, since with another layout a call could go to
  // the wrong function. A refused call leaves `*out` unwritten.
  if (entry >= TG_ENTRIES || !is_usable(host) || out == nullptr) return TG_STATUS_BAD_CALL;
  Call call{host};
  // Must come before the streams below are adopted, as work on them goes through `current`. Being
  // declared after `call`, it is destroyed first, so the pointer is reset while `call` still
  // exists.
  Installed installed(&call);
  // Out of memory comes back as the library's internal error, a stream
  // like any other.
  *out = lib::answer(static_cast<lib::Entry>(entry), TokenStream::adopt(args),
                     TokenStream::adopt(item), COMPILER_VERSION)
             .release();
  return TG_STATUS_OK;
}
