// The printer's spacing around generic arguments never joins two marks that
// were apart: a mark that is Alone before another mark keeps its space, so
// the printed text lexes back to the same trees. Inputs found by
// toolgate_macro_fuzz.
#include <gtest/gtest.h>

#include <string>

#include "support.hpp"

namespace toolgate {
namespace {

using test::dump;
using test::print;
using test::rust;

class PrinterSpacing : public test::HostTest {};

TEST_F(PrinterSpacing, AnAloneMarkBeforeAMarkStaysApartAroundAngles) {
  const char* sources[] = {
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
    EXPECT_EQ(dump(rust(printed), local::Spans::Hidden), dump(first, local::Spans::Hidden))
        << source << "\nprinted as: " << printed;
  }
}

}  // namespace
}  // namespace toolgate
