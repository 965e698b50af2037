// The second half of the library, for a build with two jobs.
#include "library_3.cpp"
#include "library_4.cpp"
