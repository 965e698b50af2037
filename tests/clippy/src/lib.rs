//! Splits a header off a byte buffer, with `split_at_checked` (stable since 1.80) where the
//! compiler has it and by hand before that.

#[toolgate::since(1.80)]
pub fn split_header(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    bytes.split_at_checked(4)
}

#[toolgate::before(1.80)]
pub fn split_header(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    if bytes.len() < 4 {
        None
    } else {
        Some(bytes.split_at(4))
    }
}

#[cfg(feature = "cfg-expr")]
pub mod cfg_expr;
