// A quarter of the library: what the macros make of their items.
#include "../../src/macro/constfn.cpp"
#include "../../src/macro/error.cpp"
#include "../../src/macro/expand.cpp"
#include "../../src/macro/lib.cpp"
#include "../../src/macro/msrv.cpp"
