// The ten entries on our own host: what each expands to, token for token,
// and every message at its span.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "constfn.hpp"
#include "lib.hpp"
#include "outcome.hpp"
#include "results.hpp"
#include "support.hpp"

namespace toolgate {
namespace {

using lib::Entry;

// Release 1.99, patch 1. `stable(1.99)` holds in spite of the patch number and `stable(1.98)` does
// not, while `since` accepts any lower release. `before(1.100)` holds because 99 and 100 are
// compared as numbers, not as decimals.
const Version kStable{99, 1, Channel::stable()};
// Its date equals the one used in the selectors, so `nightly(2025-01-01)` and `since(2025-01-01)`
// are tested exactly on their boundary, which counts as holding.
const Version kNightly{86, 0, Channel::nightly(Date{2025, 1, 1})};

constexpr const char* kAllow = "#[allow(clippy::incompatible_msrv)] ";

// As cargo compiles a crate with `rust-version = "1.63"`.
class Macro : public test::CrateMsrvTest {
 protected:
  // Has no default version, unlike `expand`. The entries that read no item get an empty string for
  // it.
  TokenStream run(Entry entry, std::string_view args, std::string_view item, Version v) {
    return lib::answer(entry, test::rust(args), test::rust(item), v);
  }
  // The output as Rust text, or the error it reports.
  std::string expand(Entry entry, std::string_view args, std::string_view item,
                     Version v = kStable) {
    TokenStream out = run(entry, args, item, v);
    const std::string printed = test::print(out);
    // Tests the start of the text only, so a kept item that merely contains the word further in is
    // not taken for an error.
    if (printed.rfind("compile_error", 0) == 0) return test::compile_error_text(std::move(out));
    return printed;
  }
};

// A kept item gets a mark only if its selector asks for more than the crate's 1.63. `since(1.34)`
// adds nothing, `since(1.80)` adds `clippy::msrv`, and what holds through nightly or a date adds
// the `allow`. A bare `stable` or `not(nightly)` names no release and adds nothing.
TEST_F(Macro, SelectorAttributesKeepOrDrop) {
  struct Case {
    Entry entry;
    const char* args;
    Version version;
    const char* expected;  // on `fn f() {}`; "" where it is dropped
  } cases[] = {
      {Entry::Since, "1.34", kStable, "fn f() {}"},
      {Entry::Since, "1.80", kStable, "#[clippy::msrv = \"1.80\"] fn f() {}"},
      {Entry::Before, "1.34", kStable, ""},
      {Entry::Nightly, "", kStable, ""},
      {Entry::Nightly, "", kNightly, "#[allow(clippy::incompatible_msrv)] fn f() {}"},
      {Entry::Nightly, "2025-01-01", kNightly, "#[allow(clippy::incompatible_msrv)] fn f() {}"},
      {Entry::Not, "nightly", kStable, "fn f() {}"},
      {Entry::Stable, "", kStable, "fn f() {}"},
      {Entry::Stable, "1.99", kStable, "#[clippy::msrv = \"1.99\"] fn f() {}"},
      {Entry::Stable, "1.98", kStable, ""},
      {Entry::Beta, "", kStable, ""},
      {Entry::Any, "stable, beta", kStable, "fn f() {}"},
      {Entry::All, "since(1.31), before(1.34)", kStable, ""},
      {Entry::Since, "2025-01-01", kNightly, "#[allow(clippy::incompatible_msrv)] fn f() {}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expand(c.entry, c.args, "fn f() {}", c.version), c.expected)
        << lib::name(c.entry) << "(" << c.args << ")";
  }
}

TEST_F(Macro, KeptItemFollowsTheAllowAttributeUntouched) {
  // Invisible groups at several depths: around the visibility, a parameter name, the return type
  // and the body. Flattening any one of them would change the dump.
  const char* item = "#[inline] «pub» fn f(«x»: u8) -> «u8» { «x * 2» }";
  // Where the crate's MSRV says all, the item alone, as it came.
  EXPECT_EQ(test::dump(run(Entry::Since, "1.34", item, kStable)), test::dump(test::rust(item)));
  TokenStream out = run(Entry::Nightly, "", item, kNightly);
  const std::string got = test::dump(out);
  // The tokens the library adds carry the call site's span. The trailing space is part of the
  // expected text, since the dump of the item follows directly.
  const std::string allow =
      "Punct('#' Alone @<call site>) Group(Bracket @<call site> [Ident(allow @<call site>) "
      "Group(Parenthesis @<call site> [Ident(clippy @<call site>) Punct(':' Joint @<call site>) "
      "Punct(':' Alone @<call site>) Ident(incompatible_msrv @<call site>)])]) ";
  EXPECT_EQ(got, allow + test::dump(test::rust(item)));
  // The comparison above has a dump on both sides and would also pass if dumps left invisible
  // groups out. This makes sure that they show.
  EXPECT_NE(got.find("Group(None @«pub»"), std::string::npos);
}

TEST_F(Macro, DroppedItemIsNeverRead) {
  EXPECT_EQ(expand(Entry::Before, "1.34", "this is ! not <<< rust @ all"), "");
  const char* garbage = "this ! is not rust";
  // `attr` never drops the item: where its selector fails, the tokens come back even though they
  // are no Rust item. The expected side goes through `print` as well, to get the same spacing.
  EXPECT_EQ(expand(Entry::Attr, "before(1.34), inline", garbage), test::print(test::rust(garbage)));
}

TEST_F(Macro, SelectorAttributeMessages) {
  struct Case {
    Entry entry;
    const char* args;
    const char* expected;
  } cases[] = {
      {Entry::Since, "", "expected `(` after `since` @ <call site>"},
      {Entry::Before, "", "expected `(` after `before` @ <call site>"},
      {Entry::Not, "", "expected `(` after `not` @ <call site>"},
      {Entry::Any, "", "expected `(` after `any` @ <call site>"},
      {Entry::All, "", "expected `(` after `all` @ <call site>"},
      {Entry::Beta, "1.34", "unexpected token @ <call site>"},
      {Entry::Stable, "x", "expected rustc release number, like 1.31 @ [[x]]"},
      {Entry::Nightly, "2025-13-01", "expected nightly date, like 2025-02-25 @ [[2025-13-01]]"},
      {Entry::Since, "x y",
       "expected rustc release number like 1.85, or nightly date like 2025-02-25 @ [[x y]]"},
      {Entry::Not, "nightly, beta", "unexpected token @ nightly, [[beta]]"},
      {Entry::Any, "stable beta", "expected `,` @ stable [[beta]]"},
  };
  // Run on two compilers because arguments must be checked in full whether or not the selector
  // holds. `not(nightly, beta)` reports the same stray `beta` on both.
  for (const Case& c : cases) {
    EXPECT_EQ(expand(c.entry, c.args, "fn f() {}"), c.expected) << lib::name(c.entry);
    EXPECT_EQ(expand(c.entry, c.args, "fn f() {}", kNightly), c.expected) << lib::name(c.entry);
  }
}

TEST_F(Macro, EmptyArgumentsMeanTheBareKeyword) {
  // `#[toolgate::stable]` and `#[toolgate::stable()]` both arrive as no tokens.
  EXPECT_EQ(expand(Entry::Stable, "", "fn f() {}"), "fn f() {}");
  EXPECT_EQ(expand(Entry::Stable, "", "fn f() {}", kNightly), "");
  // An empty fragment is still a token: the argument is there, and malformed.
  EXPECT_EQ(expand(Entry::Stable, "«»", "fn f() {}"),
            "expected rustc release number, like 1.31 @ [[«»]]");
}

TEST_F(Macro, ArgumentsInAnInvisibleGroup) {
  EXPECT_EQ(expand(Entry::Since, "«1.34»", "fn f() {}"), "fn f() {}");
  EXPECT_EQ(expand(Entry::Any, "«stable», beta", "fn f() {}"), "fn f() {}");
  EXPECT_EQ(expand(Entry::Since, "«1.80»", "fn f() {}"), "#[clippy::msrv = \"1.80\"] fn f() {}");
  // On 1.99 `nightly` fails, so `since(1.70)` is what keeps the item, and the mark names 1.70.
  EXPECT_EQ(expand(Entry::Any, "«nightly», since(1.70)", "fn f() {}"),
            "#[clippy::msrv = \"1.70\"] fn f() {}");
}

// As with rustc's own `cfg`, an empty `any()` is false and an empty `all()` is true. The answer is
// a single identifier with the call site's span.
TEST_F(Macro, Cfg) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"any(stable, beta)", "Ident(true @<call site>)"},
      {"nightly", "Ident(false @<call site>)"},
      {"any()", "Ident(false @<call site>)"},
      {"all()", "Ident(true @<call site>)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(test::dump(run(Entry::Cfg, c.input, "", kStable)), c.expected);
  // `KEYWORD_LIST` must be a string literal, because it is joined with the next ones by adjacency.
  // A `const char*` variable would not compile here.
  EXPECT_EQ(expand(Entry::Cfg, "", ""), KEYWORD_LIST
            " @ "
            "<call site>");
  EXPECT_EQ(expand(Entry::Cfg, "stable, beta", ""), "unexpected token @ stable[[,]] beta");
  // cfg reads no item: whatever is passed there plays no part.
  EXPECT_EQ(expand(Entry::Cfg, "stable", "fn f() {}"), "true");
}

TEST_F(Macro, AttrAppliesAttributesThroughCfgAttr) {
  struct Case {
    const char* args;
    const char* item;
    const char* expected;
  } cases[] = {
      {"stable, inline", "fn f() {}", "#[cfg_attr(all(), inline)] fn f() {}"},
      {"stable, inline, cold", "fn f() {}", "#[cfg_attr(all(), inline, cold)] fn f() {}"},
      {"stable, inline,", "fn f() {}", "#[cfg_attr(all(), inline,)] fn f() {}"},
      {"before(1.100), repr(packed)", "struct Six(i16, i32);",
       "#[cfg_attr(all(), repr(packed))] struct Six(i16, i32);"},
      // Attributes from a fragment lose their invisible group; the item keeps its own.
      {"stable, «inline»", "«pub» fn f() {}", "#[cfg_attr(all(), inline)] «pub» fn f() {}"},
      {"stable, «»inline", "fn f() {}", "#[cfg_attr(all(), inline)] fn f() {}"},
  };
  // The item is there on every compiler: clippy checks it against the
  // crate's MSRV, so nothing else is added.
  for (const Case& c : cases) EXPECT_EQ(expand(Entry::Attr, c.args, c.item), c.expected) << c.args;
  TokenStream out = run(Entry::Attr, "stable, inline", "fn f() {}", kStable);
  std::vector<TokenTree> t = test::trees(std::move(out));
  // The `#`, its bracket group, `fn`, `f`, `()` and `{}`. An `ASSERT`, because the checks below
  // index into the vector.
  ASSERT_EQ(t.size(), 6U);
  EXPECT_EQ(test::dump(t[0]), "Punct('#' Alone @<call site>)");
  // `inline` has no `@<call site>`, unlike the tokens around it: it keeps the span it had in the
  // arguments, so messages of rustc about it point at what the user wrote.
  EXPECT_EQ(
      test::dump(t[1]),
      "Group(Bracket @<call site> [Ident(cfg_attr @<call site>) Group(Parenthesis @<call site> "
      "[Ident(all @<call site>) Group(Parenthesis @<call site> []) Punct(',' Alone @<call site>) "
      "Ident(inline)])])");
}

TEST_F(Macro, AttrWhereTheSelectorFailsGivesTheItemBack) {
  const char* item = "«pub» struct S;";
  TokenStream out = run(Entry::Attr, "beta, derive(Debug)", item, kStable);
  EXPECT_EQ(test::dump(out), test::dump(test::rust(item)));
  // `const` on a struct is an error where the selector holds. Here `nightly` fails first, so the
  // item is not looked at and comes back.
  EXPECT_EQ(expand(Entry::Attr, "nightly, const", "struct S;"), "struct S;");
}

TEST_F(Macro, AttrMessages) {
  struct Case {
    const char* args;
    // The `fn` must stand at the top level of the item: one inside the braces of a `mod` or an
    // `impl` does not count.
    const char* item;
    const char* expected;
  } cases[] = {
      {"stable", "fn f() {}", "expected `,` @ <call site>"},
      {"stable x", "fn f() {}", "expected `,` @ stable [[x]]"},
      {"stable,", "fn f() {}", "expected one or more attrs @ <call site>"},
      {"stable, «»", "fn f() {}", "expected one or more attrs @ <call site>"},
      {"stable, const, inline", "fn f() {}", "unexpected token @ stable, const, [[inline]]"},
      {"stable, const inline", "fn f() {}", "unexpected token @ stable, const [[inline]]"},
      {"Stable, inline", "fn f() {}", KEYWORD_LIST " @ [[Stable]], inline"},
      {"since(1.0), const", "struct S;", "only allowed on a fn item @ since(1.0), [[const]]"},
      {"all(), const,", "mod m { fn f() {} }", "only allowed on a fn item @ all(), [[const]],"},
      {"all(), const", "impl X { fn f() {} }", "only allowed on a fn item @ all(), [[const]]"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(Entry::Attr, c.args, c.item), c.expected) << c.args;
  // Only where the selector holds is the item looked at.
  EXPECT_EQ(expand(Entry::Attr, "nightly, const", "struct S;", kNightly),
            "only allowed on a fn item @ nightly, [[const]]");
}

TEST_F(Macro, ConstGoesBeforeTheQualifiers) {
  struct Case {
    const char* item;
    // `const` goes ahead of the qualifiers if they come in the order `async`, `unsafe`, `extern`
    // with at most one ABI string, then `fn`. In any other order, or with one repeated, it goes
    // directly before `fn`: `unsafe async fn` gives `unsafe async const fn`. Raw and capitalized
    // names are no qualifiers.
    const char* expected;
  } cases[] = {
      {"fn f() {}", "const fn f() {}"},
      {"pub fn f() {}", "pub const fn f() {}"},
      {"#[inline] pub(crate) unsafe fn f() {}", "#[inline] pub(crate) const unsafe fn f() {}"},
      {"pub async unsafe fn f() {}", "pub const async unsafe fn f() {}"},
      {"extern \"C\" fn f() {}", "const extern \"C\" fn f() {}"},
      {"unsafe extern \"C\" fn f() {}", "const unsafe extern \"C\" fn f() {}"},
      {"extern fn f() {}", "const extern fn f() {}"},
      {"unsafe async fn f() {}", "unsafe async const fn f() {}"},
      {"extern \"C\" unsafe fn f() {}", "extern \"C\" unsafe const fn f() {}"},
      {"const fn f() {}", "const const fn f() {}"},
      {"unsafe unsafe fn f() {}", "unsafe unsafe const fn f() {}"},
      {"extern \"C\" \"D\" fn f() {}", "extern \"C\" \"D\" const fn f() {}"},
      {"r#unsafe fn f() {}", "r#unsafe const fn f() {}"},
      {"r#async unsafe fn f() {}", "r#async const unsafe fn f() {}"},
      {"Unsafe fn f() {}", "Unsafe const fn f() {}"},
      {"type F = fn();", "type F = const fn();"},
      {"pub r#fn fn f() {}", "pub r#fn const fn f() {}"},
      // Visibility and qualifiers from fragments: walked as if the group were absent.
      {"«pub» «unsafe» fn f() {}", "pub const unsafe fn f() {}"},
      {"«pub unsafe» fn f(«x»: u8) {}", "pub const unsafe fn f(«x»: u8) {}"},
      {"pub fn f() -> «u8» {} «0»", "pub const fn f() -> u8 {} 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expand(Entry::Attr, "stable, const", c.item), c.expected) << c.item;
    // A bare `stable` adds no mark, but on nightly the `allow` comes in front of the whole item.
    // Wrapping `c.expected` in a `std::string` is needed because two `const char*` cannot be
    // added.
    EXPECT_EQ(expand(Entry::Attr, "nightly, const", c.item, kNightly),
              kAllow + std::string(c.expected))
        << c.item;
  }
}

TEST_F(Macro, InsertedConstCarriesTheUsersSpan) {
  std::vector<TokenTree> args = test::trees(test::rust("since(1.0), const"));
  // Calls the insertion directly with the span of the last argument, which is the `const` the user
  // wrote.
  Result<TokenStream> out = insert_const(test::rust("pub unsafe fn f() {}"), args.back().span());
  ASSERT_TRUE(out.ok());
  std::vector<TokenTree> t = test::trees(out.take());
  ASSERT_EQ(t.size(), 7U);  // one token more than the item
  // Index 1, right after `pub`. A dump without `@<call site>` already says that the span is not
  // the macro's own.
  EXPECT_EQ(test::dump(t[1]), "Ident(const)");
  // The marked text is that of the arguments, not of the item, so an error about the inserted
  // `const` leads back to the attribute.
  EXPECT_EQ(test::marked(t[1].span(), t[1].span()), "since(1.0), [[const]]");
}

TEST_F(Macro, AnErrorLeavesNoTraceOfTheItem) {
  const struct {
    Entry entry;
    const char* args;
  } failing[] = {{Entry::Since, ""},
                 {Entry::Stable, "x"},
                 {Entry::Attr, "stable"},
                 {Entry::Attr, "all(), const"},
                 {Entry::Not, "nightly, beta"}};
  for (const auto& c : failing) {
    const std::string got = expand(c.entry, c.args, "struct Secret;");
    EXPECT_EQ(got.rfind("not an error", 0), std::string::npos) << got;
    // `Secret` occurs in none of the arguments, so finding it means that tokens of the item got
    // into the output. An item kept by mistake instead of the error would be caught here too.
    EXPECT_EQ(got.find("Secret"), std::string::npos) << got;
  }
}

}  // namespace
}  // namespace toolgate
