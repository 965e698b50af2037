//! Lexes every file of a list with proc-macro2 (outside a macro, so its own lexer runs) and
//! prints the throughput, as bench/lex_bench.cpp does for our host's lexer.

use std::str::FromStr;
use std::time::Instant;

fn main() {
    let list = std::env::args().nth(1).expect("usage: toolgate-lex-bench FILE-LIST");
    let list = std::fs::read_to_string(list).expect("the list of files");
    let texts: Vec<String> = list.lines().filter_map(|p| std::fs::read_to_string(p).ok()).collect();
    let bytes: usize = texts.iter().map(|t| t.len()).sum();
    let start = Instant::now();
    let lexed = texts.iter().filter(|t| proc_macro2::TokenStream::from_str(t).is_ok()).count();
    let seconds = start.elapsed().as_secs_f64();
    println!(
        "proc-macro2: {} files, {} lexed, {:.1} MB in {:.3} s: {:.1} MB/s",
        texts.len(),
        lexed,
        bytes as f64 / 1e6,
        seconds,
        bytes as f64 / 1e6 / seconds
    );
}
