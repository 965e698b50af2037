// Finding the uses of toolgate in one Rust source file: the attributes
// `#[toolgate::NAME]`, `#[toolgate::NAME(…)]` (also inside `cfg_attr`) and
// the macro `toolgate::cfg!(…)`, with or without a leading `::`, under the
// crate's own name (or the names its manifest gives it), a crate alias or a
// name brought in by `use toolgate::…` anywhere in the same file. With each
// gate, what a rewrite of it needs to know of the tokens around it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "expr.hpp"
#include "gated.hpp"
#include "lexer.hpp"
#include "session.hpp"
#include "token.hpp"
#include "tool_error.hpp"

namespace toolgate::cli {

// Bytes [lo, hi) of the file as the lexer reads it: a byte-order mark
// dropped, CRLF read as LF.
struct Bytes {
  std::size_t lo = 0;
  std::size_t hi = 0;
};

enum class Form : std::uint8_t {
  Selector,  // #[toolgate::since(1.34)] and the other seven
  Attr,      // #[toolgate::attr(SELECTOR, …)]
  Cfg,       // toolgate::cfg!(SELECTOR)
  Misuse,    // a use that is no gate: an unknown name, cfg as an attribute
};

// What was found, or why it could not be: one or the other, never both.
template <class T>
class Known {
 public:
  Known() = default;                        // unknown, for no reason told
  Known(T value) : v_(std::move(value)) {}  // NOLINT: implicit by design
  static Known unknown(std::string why) {
    Known k;
    k.v_ = std::move(why);
    return k;
  }
  explicit operator bool() const { return std::holds_alternative<T>(v_); }
  const T& operator*() const { return std::get<T>(v_); }
  const T* operator->() const { return &std::get<T>(v_); }
  const std::string& why() const { return std::get<std::string>(v_); }

 private:
  std::variant<std::string, T> v_;
};

// What a gate inside an item under `#[toolgate::gated]` stands on: `gated`'s
// own word for it, so that the tool names what the macro reads; an item (or
// a gate outside `gated`) is an item.
using Node = gated::Place;

// "field", "match arm", ...; and the word for JSON, "field", "arm", ...
const char* node_words(Node node);
const char* node_key(Node node);

// Where a gate stands, for --fix.
struct Site {
  Form form = Form::Misuse;
  Bytes whole;         // the attribute `#[…]` or `#![…]`, or the `cfg!(…)` call
  bool inner = false;  // `#![…]`
  // Inside `#[cfg_attr(PREDICATE, …)]`: the gate's entry, the bytes that
  // take it out of the list (a comma with it), and whether it is the only
  // attribute of the list.
  bool in_cfg_attr = false;
  Bytes entry;
  Bytes entry_cut;
  bool only_entry = false;
  std::size_t entries = 0;  // how many attributes its list holds
  // attr: the attributes it applies, as written; or `const`.
  std::vector<Bytes> attrs;
  bool makes_const = false;
  // An outer attribute's item, from its first attribute or doc comment to
  // its last token; else why it is not known. For a gate on another node
  // inside `gated`, that node, and `node_cut` the node with the comma that
  // separates it from the next, which `gated` removes with it.
  Known<Bytes> item;
  Node node = Node::Item;
  Bytes node_cut;
  // An element of a tuple that holds a comma and ends without one: how
  // many elements it has (0 for any other node) and where its last ends,
  // after which `gated` puts a `,` when that one alone is left.
  std::uint32_t tuple_elements = 0;
  std::size_t tuple_end = 0;
  bool derive_above = false;  // a `#[derive]` among the attributes written above it
  // attr(SELECTOR, const): where the macro puts `const`; else why nowhere.
  Known<std::size_t> const_at;
  // Why no rewrite of this gate is safe, whatever its status (a macro's
  // input, a nested cfg_attr, ...); empty when there is none.
  std::string blocked;
};

struct Gate {
  std::size_t offset = 0;  // byte where the use begins, for ordering
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  std::string selector;  // as written, white space folded
  // The parsed selector; or, when the gate is malformed, why.
  std::variant<ToolError, Expr> selector_or;
  Site site;

  const Expr* parsed() const { return std::get_if<Expr>(&selector_or); }
  // Only of a malformed gate.
  const ToolError& malformed() const { return std::get<ToolError>(selector_or); }
};

// A name that a `use toolgate::…;` brings in (not `pub`, not a glob, not
// the crate itself), and how often the file names it elsewhere.
struct Import {
  std::string name;   // as the file uses it: the alias, else the macro's name
  bool bang = false;  // cfg: only `name!` uses it
  Bytes decl;         // the whole `use …;`, with the attributes written on it
  // The entries of the braces it stands in, and which one it is; empty when
  // it is the declaration's only name, outside braces.
  std::vector<Bytes> entries;
  std::size_t index = 0;
  std::size_t uses = 0;  // identifiers of its name outside `use` declarations
};

// An item under `#[toolgate::gated]`.
struct GatedItem {
  Bytes whole;  // its `#[toolgate::gated]` or `#[tg::gated(tg)]`
  Bytes item;   // what follows the attribute, up to the item's last token
};

struct FileGates {
  std::vector<Gate> gates;  // in source order
  std::vector<GatedItem> gated;
  std::vector<Import> imports;
  // What the reader should know of the search, each "LINE:COLUMN: what".
  std::vector<std::string> notes;
};

// Whether `bytes` can hold a gate at all: one of the names under which the
// crate is used must be written in it. Much cheaper than reading it.
bool may_hold_gates(std::string_view bytes, const std::vector<std::string>& names);

// Finds the gates of one file after another. The session's token tables
// and the text it lexes are kept from file to file, so that a walk over
// many files does not take and give back their memory for each; its session
// is installed on the thread while it lives.
class GateFinder {
 public:
  // Scans `bytes`, the contents of the file shown as `name`, lexed with the
  // rules of `edition`; `names` are those the crate is known by. When the
  // file cannot be read as Rust, why (its place rendered in colour when
  // `color`).
  Result<FileGates, ToolError> find(const std::string& name, std::string_view bytes,
                                    local::Edition edition, const std::vector<std::string>& names,
                                    bool color);

 private:
  local::Session session_;
  std::string text_;
};

}  // namespace toolgate::cli
