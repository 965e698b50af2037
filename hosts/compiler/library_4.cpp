// A quarter of the library: the values, among them the compiler's version,
// the only part that needs the build's version lines.
#include "../../src/value/date.cpp"
#include "../../src/value/text.cpp"
#include "../../src/value/time.cpp"
#include "../../src/value/version.cpp"
