#include "session.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace toolgate::local {
namespace {
thread_local Session* installed = nullptr;
}  // namespace

Session::Session() : previous_(installed) {
  spans_.push_back(SpanRange{});  // id 0: the synthetic call site
  installed = this;
}

Session::~Session() { installed = previous_; }

Session& Session::current() {
  if (installed == nullptr) {
    std::fputs("toolgate: a token operation ran with no local::Session installed\n", stderr);
    std::abort();
  }
  return *installed;
}

std::uint32_t Session::add_source(std::string name, std::string text) {
  sources_.push_back(Source{std::move(name), std::move(text)});
  return static_cast<std::uint32_t>(sources_.size() - 1);
}

Span Session::make_span(SpanRange range) {
  spans_.push_back(range);
  return Span{static_cast<std::uint32_t>(spans_.size() - 1)};
}

std::string_view Session::snippet(Span span) const {
  if (is_synthetic_call_site(span)) return {};
  const SpanRange r = range(span);
  return std::string_view(sources_[r.source].text).substr(r.lo, r.hi - r.lo);
}

Session::LineCol Session::line_col(Span span) const {
  LineCol at{1, 1};
  if (is_synthetic_call_site(span)) return at;
  const SpanRange r = range(span);
  const std::string& text = sources_[r.source].text;
  for (std::uint32_t i = 0; i < r.lo && i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++at.line;
      at.column = 1;
    } else if ((c & 0xC0U) != 0x80U) {  // count characters, not UTF-8 continuation bytes
      ++at.column;
    }
  }
  return at;
}

Handle Session::add_tree(Tree tree) {
  trees_.push_back(std::move(tree));
  return static_cast<Handle>(trees_.size() - 1);
}

Handle Session::add_stream(std::vector<Handle> trees) {
  streams_.push_back(std::move(trees));
  return static_cast<Handle>(streams_.size() - 1);
}

Handle Session::add_iter(Handle stream) {
  iters_.push_back(Iter{stream, 0});
  return static_cast<Handle>(iters_.size() - 1);
}

}  // namespace toolgate::local

// The host operations of host.hpp, over the installed session.
namespace toolgate::host {
using local::Session;
using local::Tree;

Span call_site() { return Session::current().call_site(); }

Handle stream_new() { return Session::current().add_stream(); }

bool stream_is_empty(Handle stream) { return Session::current().stream(stream).empty(); }

void stream_push(Handle stream, Handle tree) { Session::current().stream(stream).push_back(tree); }

void stream_extend(Handle stream, Handle other) {
  Session& s = Session::current();
  std::vector<Handle> moved = std::move(s.stream(other));
  s.stream(other).clear();
  std::vector<Handle>& into = s.stream(stream);
  into.insert(into.end(), moved.begin(), moved.end());
}

Handle stream_iter(Handle stream) { return Session::current().add_iter(stream); }

bool iter_next(Handle iter, TreeInfo* out) {
  Session& s = Session::current();
  Session::Iter& it = s.iter(iter);
  const std::vector<Handle>& trees = s.stream(it.stream);
  if (it.pos >= trees.size()) return false;
  const Handle h = trees[it.pos++];
  const Tree& t = s.tree(h);
  *out = TreeInfo{h, t.kind, t.delimiter, t.spacing, t.ch, t.span};
  return true;
}

Handle group_new(Delimiter delimiter, Handle stream, Span span) {
  Session& s = Session::current();
  Tree t;
  t.kind = TreeKind::Group;
  t.delimiter = delimiter;
  t.stream = stream;
  t.span = span;
  return s.add_tree(std::move(t));
}

Handle group_stream(Handle group) {
  Session& s = Session::current();
  std::vector<Handle> copy = s.stream(s.tree(group).stream);
  return s.add_stream(std::move(copy));
}

Handle ident_new(std::string_view text, Span span) {
  Tree t;
  t.kind = TreeKind::Ident;
  t.text = std::string(text);
  t.span = span;
  return Session::current().add_tree(std::move(t));
}

Handle punct_new(char32_t ch, Spacing spacing, Span span) {
  Tree t;
  t.kind = TreeKind::Punct;
  t.ch = ch;
  t.spacing = spacing;
  t.span = span;
  return Session::current().add_tree(std::move(t));
}

std::string_view text(Handle tree) { return Session::current().tree(tree).text; }

// literal_string lives with the lexer, which shares its escaping rules.

}  // namespace toolgate::host
