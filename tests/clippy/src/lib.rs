//! Splits a header off a byte buffer, with `split_at_checked` (stable since 1.80) where the
//! compiler has it and by hand before that, under every shape of gate that shuts out the
//! compilers before 1.80. Clippy, with `rust-version = "1.63"`, must find nothing here.

/// The fallback, by hand.
pub fn by_hand(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    if bytes.len() < 4 {
        None
    } else {
        Some(bytes.split_at(4))
    }
}

#[toolgate::since(1.80)]
pub fn split_header(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    bytes.split_at_checked(4)
}

#[toolgate::before(1.80)]
pub fn split_header(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    by_hand(bytes)
}

/// Only nightlies, newer than any release: kept behind the allow.
#[toolgate::nightly]
pub fn split_nightly(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    bytes.split_at_checked(4)
}

#[toolgate::not(nightly)]
pub fn split_nightly(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    by_hand(bytes)
}

/// Nightlies and 1.80 on: the nightlies lower nothing.
#[toolgate::any(nightly, since(1.80))]
pub fn split_any(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    bytes.split_at_checked(4)
}

#[toolgate::not(any(nightly, since(1.80)))]
pub fn split_any(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    by_hand(bytes)
}

/// Stacked gates: the item carries one `#[clippy::msrv]`, the higher, in either order.
#[toolgate::since(1.70)]
#[toolgate::since(1.80)]
pub fn split_stacked(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    bytes.split_at_checked(4)
}

#[toolgate::before(1.80)]
pub fn split_stacked(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    by_hand(bytes)
}

#[toolgate::since(1.80)]
#[toolgate::since(1.70)]
pub fn split_stacked_other_way(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    bytes.split_at_checked(4)
}

#[toolgate::before(1.80)]
pub fn split_stacked_other_way(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    by_hand(bytes)
}

/// The user's own, lower attribute is raised, not doubled (two are an error under clippy).
#[toolgate::since(1.80)]
#[clippy::msrv = "1.70"]
pub fn split_own_msrv(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    bytes.split_at_checked(4)
}

#[toolgate::before(1.80)]
pub fn split_own_msrv(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
    by_hand(bytes)
}

/// A gated module of gated items: an inner gate whose floor is the crate's MSRV adds nothing,
/// so its item is checked against the module's `#[clippy::msrv]`.
#[toolgate::since(1.80)]
pub mod modern {
    #[toolgate::not(nightly)]
    pub fn released(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
        bytes.split_at_checked(4)
    }

    #[toolgate::nightly]
    pub fn released(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
        bytes.split_at_checked(4)
    }

    #[toolgate::since(1.81)]
    pub fn newer(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
        bytes.split_at_checked(4)
    }

    pub fn plain(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
        bytes.split_at_checked(4)
    }
}

#[toolgate::before(1.80)]
pub mod modern {
    pub fn released(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
        super::by_hand(bytes)
    }

    pub fn plain(bytes: &[u8]) -> Option<(&[u8], &[u8])> {
        super::by_hand(bytes)
    }
}

/// `const` from 1.83, where `&mut` and `Option::take` became usable in a const fn; a plain
/// fn before that.
#[toolgate::attr(since(1.83), const)]
pub fn take_first(slot: &mut Option<u8>) -> Option<u8> {
    slot.take()
}

#[cfg(feature = "cfg-expr")]
pub mod cfg_expr;

#[cfg(feature = "must-warn")]
pub mod must_warn;

pub mod gated;
