//! From 1.65: the gate on 1.70 is live.

#[toolgate::since(1.70)]
pub fn new_api() {}
