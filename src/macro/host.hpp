// All that the library needs of a host: the token model and its operations.
//
// Every token object lives in the host, for the length of one macro call. The
// library holds small handles to them. Streams, groups and trees are move-only:
// the library hands them on, it never copies them. A stream that is passed on
// whole (an item that is kept) goes back to the host as the handle it came in,
// so the host never has to walk or rebuild it. The text of an identifier or a
// literal is fetched only when a reader asks for it.
//
// Which host is linked decides where the tokens live: hosts/local keeps them
// as plain C++ values, hosts/compiler keeps rustc's own proc_macro handles.
#pragma once

#include "base.hpp"

namespace toolgate {

using Handle = u32;

enum class Delimiter : u8 { Parenthesis, Brace, Bracket, None };
enum class Spacing : u8 { Joint, Alone };
enum class TreeKind : u8 { Group, Ident, Punct, Literal };

// A source location. Plain value; only the host knows what it points at.
struct Span {
  u32 id = 0;
  static Span call_site();
};

class TokenTree;

// Operations the host provides. The library reaches them only through the
// types below; hosts implement them.
namespace host {

struct TreeInfo {
  Handle handle;
  TreeKind kind;
  Delimiter delimiter;  // groups only
  Spacing spacing;      // punctuation only
  char32_t ch;          // punctuation only
  Span span;
};

Span call_site();
Handle stream_new();
bool stream_is_empty(Handle stream);
// Appends one tree, taking it over.
void stream_push(Handle stream, Handle tree);
// Appends every top-level tree of `other`, taking it over. Hosts do this
// without walking `other`.
void stream_extend(Handle stream, Handle other);
// An iterator over the top-level trees of `stream`, taking it over.
Handle stream_iter(Handle stream);
// The next tree of an iterator; false at the end.
bool iter_next(Handle iter, TreeInfo* out);
Handle group_new(Delimiter delimiter, Handle stream, Span span);
// The trees between a group's delimiters, as a new stream.
Handle group_stream(Handle group);
Handle ident_new(Str text, Span span);
Handle punct_new(char32_t ch, Spacing spacing, Span span);
// A string literal whose value is exactly `text`; the host escapes it.
Handle literal_string(Str text, Span span);
// The host's text of an identifier (raw ones keep `r#`) or a literal (its
// source form, suffix included). Valid until the call ends.
Str text(Handle tree);

}  // namespace host

// Move-only base for host handles.
// Handle 0 names nothing in any host: a moved-from owner holds it.
class Owned {
 public:
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  TOOLGATE_INLINE Owned(Owned&& other) noexcept : handle_(other.release()) {}
  // Moving onto itself keeps the handle.
  TOOLGATE_INLINE Owned& operator=(Owned&& other) noexcept {
    if (this != &other) handle_ = other.release();
    return *this;
  }
  ~Owned() = default;

  TOOLGATE_INLINE Handle handle() const { return handle_; }
  // The handle, given away: this owner names nothing after it.
  TOOLGATE_INLINE Handle release() noexcept {
    const Handle h = handle_;
    handle_ = 0;
    return h;
  }

 protected:
  TOOLGATE_INLINE explicit Owned(Handle h) : handle_(h) {}

 private:
  Handle handle_;
};

class TokenStream : public Owned {
 public:
  TOOLGATE_INLINE TokenStream() : Owned(host::stream_new()) {}
  TOOLGATE_INLINE static TokenStream adopt(Handle h) { return TokenStream(h); }

  TOOLGATE_INLINE bool is_empty() const { return host::stream_is_empty(handle()); }
  void push(TokenTree&& tree);
  // Both take their argument over and leave it naming nothing.
  TOOLGATE_INLINE void extend(TokenStream&& other) {
    host::stream_extend(handle(), other.release());
  }

 private:
  TOOLGATE_INLINE explicit TokenStream(Handle h) : Owned(h) {}
};

// The host's own iterator over a stream's top-level trees: a group is one
// tree, invisible groups included.
class StreamIter : public Owned {
 public:
  TOOLGATE_INLINE explicit StreamIter(TokenStream&& stream)
      : Owned(host::stream_iter(stream.release())) {}
  Option<TokenTree> next();
};

class Group : public Owned {
 public:
  TOOLGATE_INLINE Group(Delimiter delimiter, TokenStream&& stream, Span span = Span::call_site())
      : Owned(host::group_new(delimiter, stream.release(), span)),
        delimiter_(delimiter),
        span_(span) {}

  TOOLGATE_INLINE Delimiter delimiter() const { return delimiter_; }
  // From the open to the close delimiter.
  TOOLGATE_INLINE Span span() const { return span_; }
  TOOLGATE_INLINE TokenStream stream() const {
    return TokenStream::adopt(host::group_stream(handle()));
  }

 private:
  friend class TokenTree;
  TOOLGATE_INLINE Group(Handle h, Delimiter d, Span s) : Owned(h), delimiter_(d), span_(s) {}
  Delimiter delimiter_;
  Span span_;
};

class Ident : public Owned {
 public:
  TOOLGATE_INLINE Ident(Str text, Span span) : Owned(host::ident_new(text, span)), span_(span) {}

  TOOLGATE_INLINE Span span() const { return span_; }
  TOOLGATE_INLINE Str text() const { return host::text(handle()); }

 private:
  friend class TokenTree;
  TOOLGATE_INLINE Ident(Handle h, Span s) : Owned(h), span_(s) {}
  Span span_;
};

class Punct : public Owned {
 public:
  TOOLGATE_INLINE Punct(char32_t ch, Spacing spacing, Span span = Span::call_site())
      : Owned(host::punct_new(ch, spacing, span)), ch_(ch), spacing_(spacing), span_(span) {}

  TOOLGATE_INLINE char32_t as_char() const { return ch_; }
  TOOLGATE_INLINE Spacing spacing() const { return spacing_; }
  TOOLGATE_INLINE Span span() const { return span_; }

 private:
  friend class TokenTree;
  TOOLGATE_INLINE Punct(Handle h, char32_t c, Spacing sp, Span s)
      : Owned(h), ch_(c), spacing_(sp), span_(s) {}
  char32_t ch_;
  Spacing spacing_;
  Span span_;
};

class Literal : public Owned {
 public:
  TOOLGATE_INLINE static Literal string(Str value, Span span = Span::call_site()) {
    return Literal(host::literal_string(value, span), span);
  }

  TOOLGATE_INLINE Span span() const { return span_; }
  TOOLGATE_INLINE Str text() const { return host::text(handle()); }

 private:
  friend class TokenTree;
  TOOLGATE_INLINE Literal(Handle h, Span s) : Owned(h), span_(s) {}
  Span span_;
};

// One of Group, Ident, Punct, Literal.
class TokenTree {
 public:
  TOOLGATE_INLINE TokenTree(Group&& g)
      : info_(info_of(g, TreeKind::Group)) {  // NOLINT: implicit by design
    info_.delimiter = g.delimiter_;
  }
  TOOLGATE_INLINE TokenTree(Ident&& i) : info_(info_of(i, TreeKind::Ident)) {}  // NOLINT
  TOOLGATE_INLINE TokenTree(Punct&& p) : info_(info_of(p, TreeKind::Punct)) {   // NOLINT
    info_.ch = p.ch_;
    info_.spacing = p.spacing_;
  }
  TOOLGATE_INLINE TokenTree(Literal&& l) : info_(info_of(l, TreeKind::Literal)) {}  // NOLINT
  TOOLGATE_INLINE explicit TokenTree(const host::TreeInfo& info) : info_(info) {}

  // Moved as the bytes it is, so that a TokenTree, and an Option of one, copy
  // as plain values and need no destructor: the code of every reader that
  // takes a tree from a cursor is that much smaller. What gives a tree away
  // (release(), push, the conversions) leaves it naming nothing.
  TokenTree(const TokenTree&) = delete;
  TokenTree& operator=(const TokenTree&) = delete;
  TOOLGATE_INLINE TokenTree(TokenTree&&) noexcept = default;
  TOOLGATE_INLINE TokenTree& operator=(TokenTree&&) noexcept = default;
  ~TokenTree() = default;

  TOOLGATE_INLINE TreeKind kind() const { return info_.kind; }
  TOOLGATE_INLINE Span span() const { return info_.span; }
  TOOLGATE_INLINE Handle handle() const { return info_.handle; }

  TOOLGATE_INLINE bool is_group() const { return info_.kind == TreeKind::Group; }
  TOOLGATE_INLINE bool is_group(Delimiter d) const {
    return info_.kind == TreeKind::Group && info_.delimiter == d;
  }
  TOOLGATE_INLINE bool is_ident() const { return info_.kind == TreeKind::Ident; }
  TOOLGATE_INLINE bool is_punct() const { return info_.kind == TreeKind::Punct; }
  TOOLGATE_INLINE bool is_punct(char32_t c) const {
    return info_.kind == TreeKind::Punct && info_.ch == c;
  }
  TOOLGATE_INLINE bool is_literal() const { return info_.kind == TreeKind::Literal; }

  // Only for the kind the accessor names.
  TOOLGATE_INLINE Delimiter delimiter() const { return info_.delimiter; }
  TOOLGATE_INLINE char32_t as_char() const { return info_.ch; }
  TOOLGATE_INLINE Spacing spacing() const { return info_.spacing; }
  // The host's text of an identifier or literal.
  TOOLGATE_INLINE Str text() const { return host::text(info_.handle); }

  // Conversions that take the tree over (it names nothing after); only for the
  // matching kind.
  TOOLGATE_INLINE Group into_group() && {
    TOOLGATE_ASSERT(is_group());
    return Group(release(), info_.delimiter, info_.span);
  }
  TOOLGATE_INLINE Ident into_ident() && {
    TOOLGATE_ASSERT(is_ident());
    return Ident(release(), info_.span);
  }
  TOOLGATE_INLINE Literal into_literal() && {
    TOOLGATE_ASSERT(is_literal());
    return Literal(release(), info_.span);
  }
  TOOLGATE_INLINE Handle release() noexcept {
    const Handle h = info_.handle;
    info_.handle = 0;
    return h;
  }

 private:
  // Only a cursor's slot, which its reads fill in place.
  friend class IterImpl;
  TokenTree() : info_() {}
  template <class T>
  TOOLGATE_INLINE static host::TreeInfo info_of(const T& t, TreeKind kind) {
    return host::TreeInfo{t.handle(), kind, Delimiter::None, Spacing::Alone, 0, t.span()};
  }
  host::TreeInfo info_;
};

TOOLGATE_INLINE Span Span::call_site() { return host::call_site(); }

TOOLGATE_INLINE void TokenStream::push(TokenTree&& tree) {
  host::stream_push(handle(), tree.release());
}

TOOLGATE_INLINE Option<TokenTree> StreamIter::next() {
  host::TreeInfo info{};
  if (!host::iter_next(handle(), &info)) return kNone;
  return TokenTree(info);
}

}  // namespace toolgate
