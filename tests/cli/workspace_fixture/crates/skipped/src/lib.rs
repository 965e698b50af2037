#[toolgate::since(never)]
pub fn f() {}
