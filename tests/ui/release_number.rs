// A release number is `1.N` or `1.N.P`, N and P up to 65535. Anything else inside `stable(...)`,
// or a dotted number inside `since(...)` and `before(...)`, is blamed over the whole argument.

#[toolgate::stable(2.0)]
fn major_two() {}

#[toolgate::stable(0.9)]
fn major_zero() {}

#[toolgate::stable(1)]
fn integer() {}

#[toolgate::stable(1.)]
fn dot_only() {}

#[toolgate::stable(1.34f32)]
fn suffixed() {}

#[toolgate::stable(1.3_4)]
fn underscore() {}

#[toolgate::stable(1e3)]
fn exponent() {}

#[toolgate::stable(1.65536)]
fn too_large() {}

#[toolgate::stable(1.34.65536)]
fn patch_too_large() {}

#[toolgate::stable("1.34")]
fn string() {}

#[toolgate::stable(r#"1.34"#)]
fn raw_string() {}

#[toolgate::stable(b"1.34")]
fn byte_string() {}

#[toolgate::stable('1')]
fn character() {}

#[toolgate::stable(b'1')]
fn byte() {}

#[toolgate::stable(0x1F)]
fn hexadecimal() {}

#[toolgate::stable(ünïcödé)]
fn non_ascii_identifier() {}

#[toolgate::since(1.34.)]
fn dot_at_end() {}

#[toolgate::since(1.34.x)]
fn identifier_after_dot() {}

#[toolgate::since(1.34.0.1)]
fn four_parts() {}

#[toolgate::before(0.5)]
fn before_major_zero() {}

#[toolgate::before(1.5e3)]
fn before_exponent() {}

const EMPTY: bool = toolgate::cfg!(not(stable()));

fn main() {}
