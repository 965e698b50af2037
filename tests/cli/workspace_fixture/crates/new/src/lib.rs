//! From 1.75, the workspace's rust-version: the same gate is stale.

#[toolgate::since(1.70)]
pub fn new_api() {}
