// The library's own speed on the local host, without a compiler around it:
// one macro call from lexed tokens to output, for the expansions the
// compiler benchmark uses, and a selector nested deep.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "lexer.hpp"
#include "lib.hpp"
#include "session.hpp"

namespace {

using toolgate::TokenStream;
using toolgate::lib::Entry;

const toolgate::Version kStable{95, 0, toolgate::Channel::stable()};

// A function of about 350 tokens, like the compiler benchmark's items.
std::string large_item() {
  std::string item = "pub fn f(a: u64, b: u64) -> u64 {\n    let mut x = a ^ 7;\n";
  for (int k = 0; k < 28; ++k) {
    item += "    x = x.wrapping_mul(6364136223846793005).wrapping_add(b ^ " + std::to_string(k) +
            ") >> 1;\n";
  }
  return item + "    x\n}\n";
}

std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "all(stable, any(beta, ";
  s += "since(1.34)";
  for (int i = 0; i < depth; ++i) s += "))";
  return s;
}

// One call per iteration; making the session and lexing are not timed.
void expand(benchmark::State& state, Entry entry, const std::string& args,
            const std::string& item) {
  std::unique_ptr<toolgate::local::Session> session;
  for (auto _ : state) {
    state.PauseTiming();
    session.reset();  // the old one goes first: sessions stack per thread
    session = std::make_unique<toolgate::local::Session>();
    TokenStream a = toolgate::local::lex(args).take();
    TokenStream i = toolgate::local::lex(item).take();
    state.ResumeTiming();
    TokenStream out = toolgate::lib::answer(entry, std::move(a), std::move(i), kStable);
    benchmark::DoNotOptimize(out.handle());
  }
}

void BM_since(benchmark::State& s) { expand(s, Entry::Since, "1.0", large_item()); }
void BM_attr_const(benchmark::State& s) { expand(s, Entry::Attr, "all(), const", large_item()); }
void BM_attr_apply(benchmark::State& s) { expand(s, Entry::Attr, "all(), inline", large_item()); }
void BM_cfg_nested(benchmark::State& s) {
  expand(s, Entry::Cfg, nested(static_cast<int>(s.range(0))), "");
}

BENCHMARK(BM_since);
BENCHMARK(BM_attr_const);
BENCHMARK(BM_attr_apply);
BENCHMARK(BM_cfg_nested)->Arg(10)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
