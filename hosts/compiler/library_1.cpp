// A quarter of the library, by compile time: the selector parser.
#include "../../src/macro/expr.cpp"
#include "../../src/value/base.cpp"
