// toolgate: evaluate a selector, expand a macro, audit every gate of a crate.
#include "tool.hpp"

int main(int argc, char** argv) { return toolgate_cli_main(argc, argv); }
