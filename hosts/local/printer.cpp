/*
 * Turns trees held by the current Session into text, either as Rust source or as a structural
 * dump. Both forms walk a stack of frames, one per open group: a frame holds the handles of one
 * level and the index of the next, a group pushes a frame for its inner stream, and a used-up
 * frame is popped and writes the closing text. For source, the space between neighbours is decided
 * from the last two trees of the same level, first by the rules for generic arguments and then by
 * the general ones. No stream is edited during a walk, so the frames can point straight into the
 * session.
 */
#include "printer.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "session.hpp"
#include "text.hpp"
#include "unicode.hpp"

namespace toolgate::local {
namespace {

const char* delimiter_name(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "Parenthesis";
    case Delimiter::Bracket: return "Bracket";
    case Delimiter::Brace: return "Brace";
    case Delimiter::None: return "None";
  }
  return "";
}

// Keywords after which a parenthesis or bracket reads better apart.
bool spaced_keyword(std::string_view w) {
  // Matched whole and with case: `if` gives `if (x)`, while a word outside the list, such as `f`,
  // gives `f(x)`.
  static constexpr std::string_view kWords[] = {
      "as",    "async",  "await",  "break", "const",  "continue", "dyn",    "else",
      "enum",  "extern", "for",    "if",    "impl",   "in",       "let",    "loop",
      "match", "move",   "mut",    "ref",   "return", "static",   "struct", "trait",
      "type",  "union",  "unsafe", "use",   "where",  "while",    "yield"};
  for (std::string_view k : kWords) {
    if (k == w) return true;
  }
  return false;
}

// Plain comparison takes every char value, where std::isdigit is undefined for the negative chars
// that UTF-8 bytes can be.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number that would take a following `.` into itself (`1` + `.0` is `1.0`).
bool takes_dot(std::string_view t) {
  if (t.empty() || !is_digit(t[0])) return false;
  // `1.` already ends in its dot, and one more would make it read as the range `1..`.
  if (t.back() == '.') return true;
  std::size_t i = 0;
  bool hex = false;
  if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) {
    hex = t[1] == 'x';
    i = 2;
  }
  // Digits and `_` must run to the end, with a to f allowed after `0x`: `1_000` and `0xFF` pass,
  // while `1u8`, `1e5` and `1.5` stop at the first other character and cannot take a dot.
  for (; i < t.size(); ++i) {
    const char c = t[i];
    const bool hex_letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!is_digit(c) && c != '_' && !(hex && hex_letter)) return false;
  }
  return true;
}

// What a printed tree was, for deciding the space before the next one.
struct Prev {
  // True until a tree has been printed at this level; the other fields carry no meaning before
  // that.
  bool start = true;
  TreeKind kind = TreeKind::Ident;
  char32_t ch = 0;
  Spacing spacing = Spacing::Alone;
  Delimiter delimiter = Delimiter::None;
  std::string_view text;
};

struct Printer {
  const Session& s;
  std::string out;

  struct Frame {
    Frame(const std::vector<Handle>* t, Delimiter d, bool r) : trees(t), delimiter(d), root(r) {}
    const std::vector<Handle>* trees;
    std::size_t next = 0;
    Delimiter delimiter;
    // The outermost level has Delimiter::None just like an invisible group, so this flag, not the
    // delimiter, says that no closing text is due.
    bool root;
    Prev prev;    // the tree printed last at this level
    Prev before;  // the one before it
    // Generic arguments being printed (`Vec<u8>`): how many `<` are open,
    // and whether the last tree opened or closed one.
    int angles = 0;
    bool opened_angle = false;
    bool closed_angle = false;
  };

  // Does a `<` after the tree `a` (itself after `before`) open generic
  // arguments rather than compare? A guess from the words around it, for
  // reading only: the text lexes back the same either way.
  static bool opens_generics(const Prev& before, const Prev& a) {
    if (a.start) return false;
    // `::<` shows as a Joint `:` in `before` and a second `:` in `a`, whose own spacing does not
    // matter.
    const bool turbofish = a.kind == TreeKind::Punct && a.ch == ':' && !before.start &&
                           before.kind == TreeKind::Punct && before.ch == ':' &&
                           before.spacing == Spacing::Joint;
    if (turbofish) return true;
    if (a.kind != TreeKind::Ident || a.text.empty()) return false;
    if (a.text == "impl") return true;
    const char c = a.text.front();
    if (c >= 'A' && c <= 'Z') return true;
    // A lower-case word opens generics only as a name being declared: `f` after `fn` does, `i`
    // after `if` does not.
    if (before.start || before.kind != TreeKind::Ident) return false;
    static constexpr std::string_view kDeclares[] = {"fn",    "struct", "enum",
                                                     "union", "trait",  "type"};
    for (std::string_view k : kDeclares) {
      if (before.text == k) return true;
    }
    return false;
  }

  // The space before `b` inside generic arguments, when the angles decide it.
  static std::optional<bool> angle_space(const Frame& f, const Tree& b) {
    const bool b_punct = b.kind == TreeKind::Punct;
    // A mark that is Alone keeps its space before another mark, or the two
    // would lex as joined.
    if (b_punct && !f.prev.start && f.prev.kind == TreeKind::Punct &&
        f.prev.spacing == Spacing::Alone) {
      return std::nullopt;
    }
    // Keeps the first argument against its bracket: `Vec<` and then `u8` gives `Vec<u8`.
    if (f.opened_angle) return false;
    if (b_punct && b.ch == '<' && opens_generics(f.before, f.prev)) return false;
    if (f.angles > 0 && b_punct && b.ch == '>' &&
        !(f.prev.kind == TreeKind::Punct && f.prev.spacing == Spacing::Alone && f.prev.ch == '>' &&
          !f.closed_angle)) {
      return false;
    }
    if (f.closed_angle) {
      if (b_punct && (b.ch == ':' || b.ch == ',' || b.ch == '>' || b.ch == ';')) return false;
      // Keeps `size_of::<u8>()` together; space_before on its own would put a space after the `>`.
      if (b.kind == TreeKind::Group && b.delimiter == Delimiter::Parenthesis) return false;
    }
    // No verdict, so run() falls back on space_before.
    return std::nullopt;
  }

  // Keeps the count of open angles after printing `t`.
  static void track_angles(Frame& f, const Tree& t, bool opening) {
    // Both flags speak of the last tree only, so they are reset before the early return for trees
    // that are no marks.
    f.opened_angle = false;
    f.closed_angle = false;
    if (t.kind != TreeKind::Punct) return;
    if (t.ch == '<' && opening) {
      ++f.angles;
      f.opened_angle = true;
    } else if (t.ch == '>' && f.angles > 0) {
      --f.angles;
      f.closed_angle = true;
    }
  }

  // A mark in prefix position: at the start or after another mark.
  static bool prefix_position(const Frame& f) {
    return f.before.start || f.before.kind == TreeKind::Punct;
  }

  // The mark printed last closes a run that began with a Joint `ch`.
  static bool joined_after(const Frame& f, char32_t ch) {
    return !f.before.start && f.before.kind == TreeKind::Punct && f.before.ch == ch &&
           f.before.spacing == Spacing::Joint;
  }

  // Covers a left neighbour that is a mark, then a right one that is a mark, then groups. Whatever
  // is left gets a space, which keeps two words from running together. `after_b` matters only for
  // a dot behind a number.
  static bool space_before(const Frame& f, const Tree& b, const Tree* after_b) {
    const Prev& a = f.prev;
    if (a.start) return false;
    const bool b_punct = b.kind == TreeKind::Punct;
    if (a.kind == TreeKind::Punct) {
      if (a.spacing == Spacing::Joint) {
        // `/` joined to `/` or `*` would open a comment.
        return a.ch == '/' && b_punct && (b.ch == '/' || b.ch == '*');
      }
      // Without the gap an Alone mark would lex as Joint, so `=` and `-` give `= -`. Only a `'`
      // behind `&` or `<` goes without, as in `&'a`.
      if (b_punct) return !(b.ch == '\'' && (a.ch == '&' || a.ch == '<'));
      switch (a.ch) {
        case '#':
        case '$':
        case '.':
        case '~': return false;
        case ':':  // the end of `::`
          // `a::b` stays closed, while the single colon of `x: T` is followed by a space.
          return !joined_after(f, ':');
        case '=':  // the end of `..=`
          return !joined_after(f, '.');
        case '!':
          // `vec![1]` stays closed and `compile_error! {` does not.
          if (b.kind == TreeKind::Group) return b.delimiter == Delimiter::Brace;
          // `!x` negates and stays closed; in `macro_rules! m` the mark follows a word and keeps
          // its space.
          return !prefix_position(f);
        case '&':  // `&&` joined reads as the operator
          // `&x` at the start stays closed. `a & b` has a word before the mark, and `a && b` has a
          // Joint `&` there, so both get the space.
          return !prefix_position(f) || joined_after(f, '&');
        case '-':
        case '*': return !prefix_position(f);
        default: return true;
      }
    }
    if (b_punct) {
      switch (b.ch) {
        case ',':
        case ';':
        case '?':
        case ':': return false;
        // The `!` of a macro call is Alone and touches its name; the one in `a != b` is Joint and
        // stands apart.
        case '!': return !(a.kind == TreeKind::Ident && b.spacing == Spacing::Alone);
        case '.':
          if (a.kind == TreeKind::Literal && takes_dot(a.text)) {
            if (a.text.back() == '.') return true;
            // After `1` the dot may touch only when a name or a second dot follows, as in `1.max`
            // and `1..2`. Before a literal `0` the result is `1 .0`, since `1.0` would lex as one
            // number.
            const bool before_ident = b.spacing == Spacing::Alone && after_b != nullptr &&
                                      after_b->kind == TreeKind::Ident;
            const bool before_dot = b.spacing == Spacing::Joint && after_b != nullptr &&
                                    after_b->kind == TreeKind::Punct && after_b->ch == '.';
            return !(before_ident || before_dot);
          }
          return false;
        default: return true;
      }
    }
    if (b.kind == TreeKind::Group &&
        (b.delimiter == Delimiter::Parenthesis || b.delimiter == Delimiter::Bracket)) {
      if (a.kind == TreeKind::Ident) return spaced_keyword(a.text);
      // `f(x)(y)` and `a[0][1]` run on, while a parenthesis after a closing brace stands apart.
      if (a.kind == TreeKind::Group) return a.delimiter == Delimiter::Brace;
    }
    return true;
  }

  Prev summary(const Tree& t) const {
    Prev p;
    p.start = false;
    p.kind = t.kind;
    p.ch = t.ch;
    p.spacing = t.spacing;
    p.delimiter = t.delimiter;
    if (t.kind == TreeKind::Ident || t.kind == TreeKind::Literal) p.text = s.text(t.text);
    return p;
  }

  void run(const std::vector<Handle>& roots) {
    std::vector<Frame> stack;
    stack.emplace_back(&roots, Delimiter::None, true);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.trees->size()) {
        const Delimiter d = f.delimiter;
        const bool root = f.root;
        // Read before pop_back destroys the frame. If `prev.start` is still set the group was
        // empty, so `{}` gets no padding, while `{ x }` gets a space on both sides.
        const bool padded = d == Delimiter::Brace && !f.prev.start;
        stack.pop_back();
        if (root) continue;
        if (padded) out += ' ';
        out += close_text(d);
        continue;
      }
      const Tree& t = s.tree((*f.trees)[f.next]);
      // Moved on before a group can push its frame, so that the walk resumes behind the group.
      ++f.next;
      const Tree* after = f.next < f.trees->size() ? &s.tree((*f.trees)[f.next]) : nullptr;
      // Worked out before `prev` and `before` shift, because it judges the trees in front of `t`.
      // Once an angle is open, a further `<` counts as nested.
      const bool opening = t.kind == TreeKind::Punct && t.ch == '<' &&
                           (f.angles > 0 || opens_generics(f.before, f.prev));
      const std::optional<bool> by_angles = angle_space(f, t);
      if (by_angles.value_or(space_before(f, t, after))) out += ' ';
      // Must come after angle_space, which reads the flags the previous tree left.
      track_angles(f, t, opening);
      f.before = f.prev;
      f.prev = summary(t);
      switch (t.kind) {
        case TreeKind::Ident:
        case TreeKind::Literal: out += s.text(t.text); break;
        case TreeKind::Punct: unicode::append_utf8(out, t.ch); break;
        case TreeKind::Group: {
          out += open_text(t.delimiter);
          const std::vector<Handle>& inner = s.stream(t.stream);
          if (t.delimiter == Delimiter::Brace && !inner.empty()) out += ' ';
          stack.emplace_back(&inner, t.delimiter, false);  // `f` is not used past this point
          break;
        }
      }
    }
  }
};

struct Dumper {
  const Session& s;
  Spans spans;
  std::string out;

  // `always` is set for groups, which have no text of their own to compare with the span.
  void at(const Tree& t, bool always) {
    if (spans == Spans::Hidden) return;
    if (s.is_synthetic_call_site(t.span)) {
      out += " @<call site>";
      return;
    }
    const std::string_view snippet = s.snippet(t.span);
    if (!always) {
      std::string own;
      if (t.kind == TreeKind::Punct) {
        unicode::append_utf8(own, t.ch);
      } else {
        own = s.text(t.text);
      }
      // An `x` spanning its own `x` shows nothing more; a `y` given that span is written `Ident(y
      // @x)`.
      if (snippet == own) return;
    }
    out += " @";
    out += snippet;
  }

  void run(const std::vector<Handle>& roots) {
    struct Frame {
      const std::vector<Handle>* trees;
      std::size_t next;
    };
    std::vector<Frame> stack{Frame{&roots, 0}};
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.trees->size()) {
        stack.pop_back();
        // The outermost frame opened no group, so it closes none.
        if (!stack.empty()) out += "])";
        continue;
      }
      if (f.next > 0) out += ' ';
      const Tree& t = s.tree((*f.trees)[f.next++]);
      switch (t.kind) {
        case TreeKind::Ident:
        case TreeKind::Literal:
          out += t.kind == TreeKind::Ident ? "Ident(" : "Literal(";
          out += s.text(t.text);
          at(t, false);
          out += ')';
          break;
        case TreeKind::Punct:
          out += "Punct('";
          // Escaped so that the quote does not end the quoted character early: `Punct('\''
          // Joint)`.
          if (t.ch == '\'') {
            out += "\\'";
          } else {
            unicode::append_utf8(out, t.ch);
          }
          out += t.spacing == Spacing::Joint ? "' Joint" : "' Alone";
          at(t, false);
          out += ')';
          break;
        case TreeKind::Group:
          out += "Group(";
          out += delimiter_name(t.delimiter);
          at(t, true);
          out += " [";
          stack.push_back(Frame{&s.stream(t.stream), 0});  // `f` is not used past this point
          break;
      }
    }
  }
};

// Text that starts `#!` and not `#![` reads as a shebang line, which the
// lexer skips as rustc does, even in a string handed to it; a space first
// keeps the tokens.
bool reads_as_shebang(std::string_view text) {
  if (text.substr(0, 2) != "#!") return false;
  // Blanks after `#!` are skipped, so `#! [allow(x)]` still counts as an attribute; `#!` with
  // nothing behind it counts as a shebang.
  const std::size_t next = text.find_first_not_of(" \t\n", 2);
  return next == std::string_view::npos || text[next] != '[';
}

std::string print_roots(const std::vector<Handle>& roots) {
  Printer p{Session::current(), {}};
  p.run(roots);
  if (reads_as_shebang(p.out)) p.out.insert(0, 1, ' ');
  // `out` is a member, not a local variable, so a plain return would copy the string.
  return std::move(p.out);
}

std::string dump_roots(const std::vector<Handle>& roots, Spans spans) {
  Dumper d{Session::current(), spans, {}};
  d.run(roots);
  return std::move(d.out);
}

}  // namespace

std::string print(const TokenStream& stream) {
  return print_roots(Session::current().stream(stream.handle()));
}

// A list of one handle serves as the outermost level; the temporary lives until print_roots
// returns.
std::string print(const TokenTree& tree) { return print_roots({tree.handle()}); }

std::string dump(const TokenStream& stream, Spans spans) {
  return dump_roots(Session::current().stream(stream.handle()), spans);
}

std::string dump(const TokenTree& tree, Spans spans) { return dump_roots({tree.handle()}, spans); }

// Goes by the group's own handle, so the dump shows the group itself and not just its inner
// stream.
std::string dump(const Group& group, Spans spans) { return dump_roots({group.handle()}, spans); }

}  // namespace toolgate::local
