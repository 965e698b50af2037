//! Built with the `must-warn` feature only: five uses of `split_at_checked` (stable since 1.80)
//! that rustc rejects on a compiler the crate or the gate admits. Clippy must report each of
//! them (scripts/test-rust checks it, and that rustc 1.63 fails on the first four).

/// No gate: checked against the crate's MSRV.
pub fn ungated(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    bytes.split_at_checked(1)
}

/// `attr` keeps its item on every compiler; only the attribute is conditional.
#[toolgate::attr(since(1.90), inline)]
pub fn with_attr(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    bytes.split_at_checked(2)
}

/// Every stable release, 1.63 among them.
#[toolgate::stable]
pub fn on_stable(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    bytes.split_at_checked(3)
}

/// Every release: a module that only nightlies lack.
#[toolgate::not(nightly)]
pub mod released {
    pub fn split(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
        bytes.split_at_checked(4)
    }
}

/// 1.70 to 1.79 lack the API: clippy reports it against 1.70.
#[toolgate::since(1.70)]
pub fn since_1_70(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    bytes.split_at_checked(5)
}
