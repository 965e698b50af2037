// The whole library and the bridge: what the crate's build step compiles as
// one translation unit on one core. With two jobs it compiles the halves
// (library_a.cpp, library_b.cpp) side by side, with four or more the
// quarters (library_1.cpp to library_4.cpp), balanced by measured compile
// time. Each unit reads the few headers once, which costs a user's build far
// less than a process per file.
#include "library_a.cpp"
#include "library_b.cpp"
