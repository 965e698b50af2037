// One half of the library, by compile time: the selector parser and what
// the macros make of their items.
#include "../../src/macro/constfn.cpp"
#include "../../src/macro/error.cpp"
#include "../../src/macro/expand.cpp"
#include "../../src/macro/expr.cpp"
#include "../../src/macro/lib.cpp"
#include "../../src/value/base.cpp"
