//! The root package: from 1.60.

#[toolgate::before(1.55)]
pub fn older_than_the_root() {}
