//! The C ABI between this crate and the C++ library: the Rust mirror of `abi.h`. Keep the two
//! in step, field by field.

use std::os::raw::c_void;

/// A small id into the table of one macro call.
pub type Handle = u32;

/// Text as pointer and length; never NUL-terminated.
#[repr(C)]
#[derive(Clone, Copy)]
pub struct Str {
    pub ptr: *const u8,
    pub len: usize,
}

impl Str {
    pub fn empty() -> Str {
        Str { ptr: b"".as_ptr(), len: 0 }
    }

    /// The bytes it points at; `None` for a null pointer with a non-zero length.
    ///
    /// # Safety
    /// A non-null `ptr` must point at `len` readable bytes that stay valid and unchanged for
    /// the lifetime the caller picks (the library passes text that lives across the call).
    pub unsafe fn bytes<'a>(self) -> Option<&'a [u8]> {
        if self.len == 0 {
            Some(&[])
        } else if self.ptr.is_null() || self.len > isize::MAX as usize {
            None
        } else {
            Some(std::slice::from_raw_parts(self.ptr, self.len))
        }
    }
}

/// What `iter_next` tells about a tree. kind: 0 group, 1 ident, 2 punct, 3 literal;
/// delimiter: 0 parenthesis, 1 brace, 2 bracket, 3 none; spacing: 0 joint, 1 alone.
#[repr(C)]
pub struct TreeInfo {
    pub handle: Handle,
    pub ch: u32,
    pub span: u32,
    pub kind: u8,
    pub delimiter: u8,
    pub spacing: u8,
}

pub const KIND_GROUP: u8 = 0;
pub const KIND_IDENT: u8 = 1;
pub const KIND_PUNCT: u8 = 2;
pub const KIND_LITERAL: u8 = 3;

type Ctx = *mut c_void;

/// The host's operations, as the library calls them.
#[repr(C)]
pub struct Host {
    pub ctx: Ctx,
    pub call_site: extern "C" fn(Ctx) -> u32,
    pub stream_new: extern "C" fn(Ctx) -> Handle,
    pub stream_is_empty: extern "C" fn(Ctx, Handle) -> u8,
    pub stream_push: extern "C" fn(Ctx, Handle, Handle),
    pub stream_extend: extern "C" fn(Ctx, Handle, Handle),
    pub stream_iter: extern "C" fn(Ctx, Handle) -> Handle,
    pub iter_next: extern "C" fn(Ctx, Handle, *mut TreeInfo) -> u8,
    pub group_new: extern "C" fn(Ctx, u8, Handle, u32) -> Handle,
    pub group_stream: extern "C" fn(Ctx, Handle) -> Handle,
    pub ident_new: extern "C" fn(Ctx, Str, u32) -> Handle,
    pub punct_new: extern "C" fn(Ctx, u32, u8, u32) -> Handle,
    pub literal_string: extern "C" fn(Ctx, Str, u32) -> Handle,
    pub text: extern "C" fn(Ctx, Handle) -> Str,
}

extern "C" {
    /// Runs macro `entry` (0 stable … 9 cfg) over the streams `args` and `item`; on success
    /// writes the output stream to `*out` and returns 0. Never unwinds.
    pub fn toolgate_expand(
        entry: u32,
        host: *const Host,
        args: Handle,
        item: Handle,
        out: *mut Handle,
    ) -> i32;
}
