// Our host's lexer over every file of a list, each in a session of its own
// as `toolgate gates` lexes them; prints the throughput, as bench/lex does
// for proc-macro2's lexer on the same files.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lexer.hpp"
#include "session.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: toolgate_lex_bench FILE-LIST\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  for (std::string path; std::getline(list, path);) {
    std::ifstream file(path, std::ios::binary);
    if (!file) continue;
    std::stringstream text;
    text << file.rdbuf();
    texts.push_back(text.str());
    bytes += texts.back().size();
  }
  std::size_t lexed = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& text : texts) {
    toolgate::local::Session session;
    lexed += toolgate::local::lex("file.rs", text).ok() ? 1U : 0U;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("toolgate: %zu files, %zu lexed, %.1f MB in %.3f s: %.1f MB/s\n", texts.size(),
              lexed, static_cast<double>(bytes) / 1e6, seconds,
              static_cast<double>(bytes) / 1e6 / seconds);
}
