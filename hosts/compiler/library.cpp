// The whole library and the bridge as one translation unit: what the crate's
// build step compiles. One compiler process reads the few headers once, which
// costs a user's build far less than a process per file.
#include "../../src/value/base.cpp"
#include "../../src/value/date.cpp"
#include "../../src/value/text.cpp"
#include "../../src/value/time.cpp"
#include "../../src/value/version.cpp"
#include "../../src/macro/argument.cpp"
#include "../../src/macro/attr.cpp"
#include "../../src/macro/constfn.cpp"
#include "../../src/macro/error.cpp"
#include "../../src/macro/expand.cpp"
#include "../../src/macro/expr.cpp"
#include "../../src/macro/iter.cpp"
#include "../../src/macro/lib.cpp"
#include "../../src/macro/token.cpp"
#include "bridge.cpp"
