// The local host's printer: token streams written out as compact Rust text
// that lexes back to the same trees.
#include "printer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support.hpp"

namespace toolgate {
namespace {

using test::dump;
using test::HostTest;
using test::print;
using test::rust;

struct Case {
  const char* source;
  const char* expected;
};

class Printer : public HostTest {};

TEST_F(Printer, WritesCompactRust) {
  const Case cases[] = {
      {"#[allow(clippy::incompatible_msrv)] fn f() {}",
       "#[allow(clippy::incompatible_msrv)] fn f() {}"},
      {"# [ allow ( x ) ]  fn  f ( ) { }", "#[allow(x)] fn f() {}"},
      {"compile_error!{\"m\"}", "compile_error! { \"m\" }"},
      {"#[cfg_attr(all(),repr(packed))]", "#[cfg_attr(all(), repr(packed))]"},
      {"#![doc = \"x\"]", "#![doc = \"x\"]"},
      // `#!` first would read as a shebang line: a space keeps its tokens.
      {" #!n", " #!n"},
      {" #! x", " #!x"},
      {"pub(crate) const fn f(x: &'a str) -> u8 { 1 }",
       "pub(crate) const fn f(x: &'a str) -> u8 { 1 }"},
      {"let x = -1; a - 1; *p = !q;", "let x = -1; a - 1; *p = !q;"},
      {"a+=b; a + = b;", "a += b; a + = b;"},
      {"if (a) { v[0].len()? } else {}", "if (a) { v[0].len()? } else {}"},
      {"'a: loop { break 'a; }", "'a: loop { break 'a; }"},
      {"::std::f()", "::std::f()"},
      {"«1.34» «» ««a»»", "«1.34» «» ««a»»"},
      {"1.34.0 x.0.1 1..2 1.foo 1..=2", "1.34.0 x.0.1 1..2 1.foo 1..=2"},
      {"2025-01-01", "2025 - 01 - 01"},
      {"/// hi\nfn f() {}", "#[doc = \" hi\"] fn f() {}"},
      {"a != b", "a != b"},
      {"/ / /* c */ * /", "/ / * /"},
      // Generic arguments read tight; comparisons and `&&` stay apart.
      {"fn f<'a, T: Into<u8>>(x: Vec<T>) -> Option<u8> {}",
       "fn f<'a, T: Into<u8>>(x: Vec<T>) -> Option<u8> {}"},
      {"impl<T> A<T> for B<Vec<T>> {} f::<u8>()", "impl<T> A<T> for B<Vec<T>> {} f::<u8>()"},
      {"if a < b && c > d {}", "if a < b && c > d {}"},
  };
  for (const Case& c : cases) EXPECT_EQ(print(rust(c.source)), c.expected) << c.source;
}

TEST_F(Printer, PrintedTextLexesBackToTheSameTrees) {
  const char* const sources[] = {
      "#[allow(clippy::incompatible_msrv)] fn f() {}",
      "1.34.0 1. 1 . 0 1 .. 2 1. .5 1.e3 x.0.1 0x1F .max 1..=2 1.0 .0",
      "a::b -> c => d += e ..= f && g || h <<= i >>= j #! $ ? @ ~ % ^",
      " #!n",
      "+ = - > : : . . , ; # ! & &&& * ** / / /* x */ / * /", "'a '_ &'a <'b> 'c'",
      "r#const «x» «» ««y» z» () [] {} («(«[]»)»)",
      "\"s\" b\"b\" r#\"r\"# c\"c\" 'x' b'y' 1u8 \"s\"suf",
      "/// doc\n//! inner\n/** block */ fn f() {}", "macro_rules! m { ($x:expr) => { $x + 1 }; }",
      "fn f<'a, T: Into<Vec<u8>>>(x: HashMap::<K, V>) -> Option<u8> where a<b, c > d && e {}",
      // Around generic arguments a mark that is Alone before another mark
      // keeps its space (inputs found by toolgate_macro_fuzz).
      "type F< = fn();",  // `<` opening generics, then `=`
      "F< < T>>",         // `<` Alone, then `<`
      "F<<T>>",           // `<` Joint, then `<`: written tight as before
      "Vec<T> : x",       // a closing `>`, then `:`
      "Vec<T> , x",       // then `,`
      "Vec<T> ;",         // then `;`
      "Vec<T> > x",       // then another `>`
      "Vec<a - > x",      // a mark, then the closing `>`
      "Vec<a = > x",      // the same with `=`
  };
  for (const char* source : sources) {
    TokenStream first = rust(source);
    const std::string printed = print(first);
    TokenStream again = rust(printed);
    EXPECT_EQ(dump(again, local::Spans::Hidden), dump(first, local::Spans::Hidden))
        << source << "\nprinted as: " << printed;
    EXPECT_EQ(print(again), printed);
  }
}

TEST_F(Printer, WritesMarksJoinedByTheLibraryWithoutASpace) {
  TokenStream s;
  s.push(Ident("clippy", Span::call_site()));
  s.push(Punct(':', Spacing::Joint));
  s.push(Punct(':', Spacing::Alone));
  s.push(Ident("x", Span::call_site()));
  s.push(Punct('/', Spacing::Joint));  // joined to `/` it would open a comment
  s.push(Punct('/', Spacing::Alone));
  EXPECT_EQ(print(s), "clippy::x / /");
  EXPECT_EQ(dump(s),
            "Ident(clippy @<call site>) Punct(':' Joint @<call site>) "
            "Punct(':' Alone @<call site>) Ident(x @<call site>) "
            "Punct('/' Joint @<call site>) Punct('/' Alone @<call site>)");
}

}  // namespace
}  // namespace toolgate
