// The first half of the library, for a build with two jobs.
#include "library_1.cpp"
#include "library_2.cpp"
