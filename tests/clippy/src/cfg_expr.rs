//! A newer API chosen by `cfg!` in an expression, built with the `cfg-expr` feature only: both
//! branches are compiled and nothing puts an `allow` on them, so clippy's MSRV lint reports the
//! use (scripts/test-rust checks that it does, as the README's pitfalls say).

pub fn split_header_by_value(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    if toolgate::cfg!(since(1.80)) {
        bytes.split_at_checked(4)
    } else if bytes.len() < 4 {
        None
    } else {
        Some(bytes.split_at(4))
    }
}
