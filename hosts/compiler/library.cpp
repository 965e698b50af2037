// The whole library and the bridge as one translation unit: what the crate's
// build step compiles on one core. With two or more it compiles the two
// halves side by side instead. Each half reads the few headers once, which
// costs a user's build far less than a process per file.
#include "library_a.cpp"
#include "library_b.cpp"
