//! Inside `#[toolgate::gated]`: a statement and a match arm that a gate keeps carry the mark of
//! a kept item, so that clippy checks a `since(1.80)` one against 1.80 and a nightly-only one
//! not at all, and finds nothing here.

#[toolgate::gated]
pub fn push_splits<'a>(bytes: &'a [u8], out: &mut Vec<Option<(&'a [u8], &'a [u8])>>) {
    #[toolgate::since(1.80)]
    out.push(bytes.split_at_checked(1));
    #[toolgate::before(1.80)]
    out.push(crate::by_hand(bytes));
    #[toolgate::since(1.80)]
    let split = bytes.split_at_checked(2);
    #[toolgate::before(1.80)]
    let split = crate::by_hand(bytes);
    out.push(split);
}

#[toolgate::gated]
pub fn split_by_arm(bytes: &[u8], n: usize) -> Option<(&[u8], &[u8])> {
    match n {
        #[toolgate::since(1.80)]
        3 => bytes.split_at_checked(3),
        #[toolgate::nightly]
        5 => bytes.split_at_checked(5),
        _ => crate::by_hand(bytes),
    }
}
