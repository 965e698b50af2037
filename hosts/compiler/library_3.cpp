// A quarter of the library: the bridge to the compiler and the readers.
#include "bridge.cpp"
#include "../../src/macro/argument.cpp"
#include "../../src/macro/attr.cpp"
#include "../../src/macro/iter.cpp"
#include "../../src/macro/token.cpp"
