//! The C ABI between this crate and the C++ library: the Rust mirror of `abi.h`. The crate's
//! tests (tests/abi.rs) check every constant here against that file, and the library refuses
//! a `Host` whose version or sizes differ from its own.

use std::os::raw::c_void;

/// A small id into the table of one macro call.
pub type Handle = u32;

/// Text as pointer and length; never NUL-terminated.
#[repr(C)]
pub struct Str {
    pub ptr: *const u8,
    pub len: usize,
}

impl Str {
    pub fn empty() -> Str {
        Str { ptr: b"".as_ptr(), len: 0 }
    }

    /// No text at all: what `env` answers for a variable that is not set.
    pub fn null() -> Str {
        Str { ptr: std::ptr::null(), len: 0 }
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

pub const NONE: Handle = 0;
pub const ABI_VERSION: u32 = 4;

pub const KIND_GROUP: u8 = 0;
pub const KIND_IDENT: u8 = 1;
pub const KIND_PUNCT: u8 = 2;
pub const KIND_LITERAL: u8 = 3;

pub const DELIMITER_PARENTHESIS: u8 = 0;
pub const DELIMITER_BRACE: u8 = 1;
pub const DELIMITER_BRACKET: u8 = 2;
pub const DELIMITER_NONE: u8 = 3;

pub const SPACING_JOINT: u8 = 0;
pub const SPACING_ALONE: u8 = 1;

/// The span id of the call site: the first of the table's spans.
pub const SPAN_CALL_SITE: u32 = 0;

pub const ENTRY_STABLE: u32 = 0;
pub const ENTRY_BETA: u32 = 1;
pub const ENTRY_NIGHTLY: u32 = 2;
pub const ENTRY_SINCE: u32 = 3;
pub const ENTRY_BEFORE: u32 = 4;
pub const ENTRY_NOT: u32 = 5;
pub const ENTRY_ANY: u32 = 6;
pub const ENTRY_ALL: u32 = 7;
pub const ENTRY_ATTR: u32 = 8;
pub const ENTRY_CFG: u32 = 9;
// Without the feature `gated` no macro calls it, but its number stays taken: the library
// numbers its entries alike either way.
#[cfg_attr(not(feature = "gated"), allow(dead_code))]
pub const ENTRY_GATED: u32 = 10;
pub const ENTRIES: u32 = 11;

/// How a call that the library could not finish begins its `compile_error!`: the host's faults
/// (a refused call, a handle that names nothing) and the library's out of memory
/// (`lib::kOutOfMemory`, the tests hold the two alike) read as one kind of message.
pub const INTERNAL_ERROR: &str = "toolgate: internal error: ";

pub const STATUS_OK: i32 = 0;
pub const STATUS_BAD_CALL: i32 = 2;

/// What `iter_next` tells about a tree: `kind` is a KIND_*, `delimiter` a DELIMITER_* (groups
/// only), `spacing` a SPACING_* (punctuation only).
#[repr(C)]
pub struct TreeInfo {
    pub handle: Handle,
    pub ch: u32,
    pub span: u32,
    pub kind: u8,
    pub delimiter: u8,
    pub spacing: u8,
}

type Ctx = *mut c_void;

/// The host's operations, as the library calls them.
#[repr(C)]
pub struct Host {
    pub abi_version: u32,
    pub host_size: u32,
    pub tree_info_size: u32,
    pub ctx: Ctx,
    pub alloc: extern "C" fn(Ctx, usize, usize) -> *mut c_void,
    pub dealloc: extern "C" fn(Ctx, *mut c_void, usize, usize),
    pub unix_seconds: extern "C" fn(Ctx) -> i64,
    pub env: extern "C" fn(Ctx, Str) -> Str,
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
    /// Runs macro `entry` (an ENTRY_*) over the streams `args` and `item`; on STATUS_OK
    /// writes the output stream to `*out`. Never unwinds.
    pub fn toolgate_expand(
        entry: u32,
        host: *const Host,
        args: Handle,
        item: Handle,
        out: *mut Handle,
    ) -> i32;
}
