//! Every message of the library, at the tokens it blames, on the real compiler. trybuild names
//! the crate it builds `toolgate-tests`, for which the date in messages is fixed at 2025-02-25.
//! The cases named `gated_*` use `#[toolgate::gated]`, which only the feature `gated` has: they
//! run with it, and without it no case may need it.

use std::fs;

#[test]
fn ui() {
    let mut cases: Vec<String> = fs::read_dir("tests/ui")
        .expect("tests/ui")
        .map(|entry| entry.expect("tests/ui").file_name().to_string_lossy().into_owned())
        .filter(|name| name.ends_with(".rs"))
        .collect();
    cases.sort();
    let t = trybuild::TestCases::new();
    let mut ran = 0;
    for name in &cases {
        if name.starts_with("gated_") && !cfg!(feature = "gated") {
            continue;
        }
        t.compile_fail(format!("tests/ui/{}", name));
        ran += 1;
    }
    // A folder that moved or emptied would otherwise pass with nothing checked.
    assert!(ran != 0, "no case found in tests/ui");
}
