//! Every message of the library, at the tokens it blames, on the real compiler. trybuild names
//! the crate it builds `toolgate-tests`, for which the date in messages is fixed at 2025-02-25.

#[test]
fn ui() {
    trybuild::TestCases::new().compile_fail("tests/ui/*.rs");
}
