//! The host operations as C callbacks over a `Table`, and one macro call through the library.
//!
//! No panic may cross into C++: each callback runs its work under `catch_unwind` and answers
//! with a harmless value (no handle, an empty stream, no text) if anything panics, marking the
//! call so that it ends in the internal error.

use std::alloc::{self, Layout};
use std::mem::size_of;
use std::os::raw::c_void;
use std::panic::{catch_unwind, AssertUnwindSafe};
use std::time::{SystemTime, UNIX_EPOCH};

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use crate::abi::{self, Handle, Host, Str, TreeInfo};
use crate::table::{self, Table, NONE};

/// Runs one macro (an ENTRY_* of `abi`): a fresh table for the call, the library over it, the output taken out.
/// `cfg` reads `args` only; give it an empty `item`.
pub fn expand(entry: u32, args: TokenStream, item: TokenStream) -> TokenStream {
    debug_assert!(entry < abi::ENTRIES);
    let mut table = Table::new();
    let args = table.adopt(args);
    let item = table.adopt(item);
    let host = Host {
        abi_version: abi::ABI_VERSION,
        host_size: size_of::<Host>() as u32,
        tree_info_size: size_of::<TreeInfo>() as u32,
        ctx: &mut table as *mut Table as *mut c_void,
        alloc: allocate,
        dealloc: deallocate,
        unix_seconds,
        env,
        stream_new,
        stream_is_empty,
        stream_push,
        stream_extend,
        stream_iter,
        iter_next,
        group_new,
        group_stream,
        ident_new,
        punct_new,
        literal_string,
        text,
    };
    let mut out: Handle = NONE;
    // SAFETY: `host` and its context outlive the call, and the library uses them only on this
    // thread, during the call.
    let status = unsafe { abi::toolgate_expand(entry, &host, args, item, &mut out) };
    match status {
        abi::STATUS_OK => {}
        abi::STATUS_BAD_CALL => return internal_error("the library refused the call"),
        _ => return internal_error(&format!("the expansion stopped (status {})", status)),
    }
    let output = table.take_stream(out);
    if let Some(what) = table.fault() {
        return internal_error(what);
    }
    match output {
        Some(stream) => stream,
        None => internal_error("the expansion returned no stream"),
    }
}

/// `compile_error! { "toolgate: internal error: …" }` at the call site.
fn internal_error(what: &str) -> TokenStream {
    let message = Literal::string(&format!("{}{}", abi::INTERNAL_ERROR, what));
    table::trees(vec![
        TokenTree::Ident(Ident::new("compile_error", Span::call_site())),
        TokenTree::Punct(Punct::new('!', Spacing::Alone)),
        TokenTree::Group(Group::new(Delimiter::Brace, TokenTree::Literal(message).into())),
    ])
}

/// Runs `work` on the table behind `ctx`, if there is one. Each callback starts its answer at
/// its fallback and lets `work` set it last, so that the fallback stands when there is no table
/// or `work` panics. One body for every callback, not one per answer type: the unwinding
/// machinery is compiled once.
fn with(ctx: *mut c_void, work: &mut dyn FnMut(&mut Table)) {
    if ctx.is_null() {
        return;
    }
    // SAFETY: `ctx` is the table that `expand` handed over; callbacks never nest, so this is
    // the only reference to it while `work` runs.
    let table = unsafe { &mut *(ctx as *mut Table) };
    if catch_unwind(AssertUnwindSafe(|| work(&mut *table))).is_err() {
        table.mark("a host operation panicked");
    }
}

/// The library's memory, from Rust's allocator: null for a size or alignment that no `Layout`
/// takes, or when there is no memory (the library then ends the call in the internal error).
extern "C" fn allocate(_ctx: *mut c_void, size: usize, align: usize) -> *mut c_void {
    match Layout::from_size_align(size, align) {
        // SAFETY: the layout's size is not zero.
        Ok(layout) if size > 0 => unsafe { alloc::alloc(layout) as *mut c_void },
        _ => std::ptr::null_mut(),
    }
}

extern "C" fn deallocate(_ctx: *mut c_void, block: *mut c_void, size: usize, align: usize) {
    if let (false, Ok(layout)) = (block.is_null(), Layout::from_size_align(size, align)) {
        // SAFETY: the library gives back only what `allocate` gave it, with the same size and
        // alignment.
        unsafe { alloc::dealloc(block as *mut u8, layout) }
    }
}

/// Seconds since the Unix epoch, negative before it.
extern "C" fn unix_seconds(_ctx: *mut c_void) -> i64 {
    match SystemTime::now().duration_since(UNIX_EPOCH) {
        Ok(after) => i64::try_from(after.as_secs()).unwrap_or(i64::MAX),
        Err(before) => i64::try_from(before.duration().as_secs()).map_or(i64::MIN, |s| -s),
    }
}

/// An environment variable's value, kept in the table for the rest of the call; no text when
/// it is not set or not UTF-8.
extern "C" fn env(ctx: *mut c_void, name: Str) -> Str {
    // SAFETY: the library's text lives across the call.
    let bytes = unsafe { name.bytes() };
    let mut out = Str::null();
    with(ctx, &mut |t| match bytes.and_then(|b| std::str::from_utf8(b).ok()) {
        Some(name) => out = t.env(name),
        None => t.mark("an environment variable's name that is not UTF-8"),
    });
    out
}

extern "C" fn stream_new(ctx: *mut c_void) -> Handle {
    let mut out = NONE;
    with(ctx, &mut |t| out = t.stream_new());
    out
}

extern "C" fn stream_is_empty(ctx: *mut c_void, stream: Handle) -> u8 {
    let mut out = 1;
    with(ctx, &mut |t| out = u8::from(t.stream_is_empty(stream)));
    out
}

extern "C" fn stream_push(ctx: *mut c_void, stream: Handle, tree: Handle) {
    with(ctx, &mut |t| t.stream_push(stream, tree));
}

extern "C" fn stream_extend(ctx: *mut c_void, stream: Handle, other: Handle) {
    with(ctx, &mut |t| t.stream_extend(stream, other));
}

extern "C" fn stream_iter(ctx: *mut c_void, stream: Handle) -> Handle {
    let mut out = NONE;
    with(ctx, &mut |t| out = t.stream_iter(stream));
    out
}

extern "C" fn iter_next(ctx: *mut c_void, iter: Handle, out: *mut TreeInfo) -> u8 {
    if out.is_null() {
        return 0;
    }
    let mut found = 0;
    with(ctx, &mut |t| {
        if let Some(info) = t.iter_next(iter) {
            // SAFETY: the library passes a pointer to a tg_tree_info of its own.
            unsafe { out.write(info) };
            found = 1;
        }
    });
    found
}

extern "C" fn group_new(ctx: *mut c_void, delimiter: u8, stream: Handle, span: u32) -> Handle {
    let mut out = NONE;
    with(ctx, &mut |t| out = t.group_new(delimiter, stream, span));
    out
}

extern "C" fn group_stream(ctx: *mut c_void, group: Handle) -> Handle {
    let mut out = NONE;
    with(ctx, &mut |t| out = t.group_stream(group));
    out
}

extern "C" fn ident_new(ctx: *mut c_void, text: Str, span: u32) -> Handle {
    // SAFETY: the library's text lives across the call.
    let bytes = unsafe { text.bytes() };
    let mut out = NONE;
    with(ctx, &mut |t| match bytes {
        Some(bytes) => out = t.ident_new(bytes, span),
        None => t.mark("text behind a null pointer"),
    });
    out
}

extern "C" fn punct_new(ctx: *mut c_void, ch: u32, spacing: u8, span: u32) -> Handle {
    let mut out = NONE;
    with(ctx, &mut |t| out = t.punct_new(ch, spacing, span));
    out
}

extern "C" fn literal_string(ctx: *mut c_void, text: Str, span: u32) -> Handle {
    // SAFETY: the library's text lives across the call.
    let bytes = unsafe { text.bytes() };
    let mut out = NONE;
    with(ctx, &mut |t| match bytes {
        Some(bytes) => out = t.literal_string(bytes, span),
        None => t.mark("text behind a null pointer"),
    });
    out
}

extern "C" fn text(ctx: *mut c_void, tree: Handle) -> Str {
    let mut out = Str::empty();
    with(ctx, &mut |t| out = t.text(tree));
    out
}
