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

/// Runs one macro (an ENTRY_* of `abi`): a fresh table for the call, the library over it, the
/// output taken out. `cfg` reads `args` only; give it an empty `item`.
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
    // An output that is no stream marks the call too.
    let output = table.take_stream(out);
    match table.fault() {
        Some(what) => internal_error(what),
        None => output,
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

/// One host operation: what the library asked, and the answer, which starts at the
/// operation's fallback and is set last, so that the fallback stands when there is no table or
/// the work panics. Every callback fills one in and hands it to `with`, and `run` does the work
/// of all of them: one body under one `catch_unwind`, which compiles to much less than a
/// closure, its unwinding and its vtable for each callback.
struct Call<'a> {
    op: Op,
    /// Handles, span ids, a char, a delimiter or a spacing, as the operation takes them.
    a: u32,
    b: u32,
    c: u32,
    /// The library's text; `None` if it was behind a null pointer.
    bytes: Option<&'a [u8]>,
    /// Where `iter_next` describes the tree.
    info: *mut TreeInfo,
    handle: Handle,
    flag: u8,
    text: Str,
}

enum Op {
    Env,
    StreamNew,
    StreamIsEmpty,
    StreamPush,
    StreamExtend,
    StreamIter,
    IterNext,
    GroupNew,
    GroupStream,
    IdentNew,
    PunctNew,
    LiteralString,
    Text,
}

impl<'a> Call<'a> {
    /// Answers no handle, 0 and no text unless the caller sets another fallback.
    fn new(op: Op, a: u32, b: u32, c: u32) -> Call<'a> {
        Call {
            op,
            a,
            b,
            c,
            bytes: Some(&[]),
            info: std::ptr::null_mut(),
            handle: NONE,
            flag: 0,
            text: Str::null(),
        }
    }
}

/// Runs `call` on the table behind `ctx`, if there is one.
fn with(ctx: *mut c_void, call: &mut Call) {
    if ctx.is_null() {
        return;
    }
    // SAFETY: `ctx` is the table that `expand` handed over; callbacks never nest, so this is
    // the only reference to it while the operation runs.
    let table = unsafe { &mut *(ctx as *mut Table) };
    if catch_unwind(AssertUnwindSafe(|| run(&mut *table, &mut *call))).is_err() {
        table.mark("a host operation panicked");
    }
}

fn run(t: &mut Table, call: &mut Call) {
    let (a, b, c) = (call.a, call.b, call.c);
    match call.op {
        Op::Env => {
            let name = match call.bytes {
                Some(bytes) => std::str::from_utf8(bytes).ok(),
                None => None,
            };
            match name {
                Some(name) => call.text = t.env(name),
                None => t.mark("an environment variable's name that is not UTF-8"),
            }
        }
        Op::StreamNew => call.handle = t.stream_new(),
        Op::StreamIsEmpty => call.flag = u8::from(t.stream_is_empty(a)),
        Op::StreamPush => t.stream_push(a, b),
        Op::StreamExtend => t.stream_extend(a, b),
        Op::StreamIter => call.handle = t.stream_iter(a),
        Op::IterNext => {
            if let Some(info) = t.iter_next(a) {
                // SAFETY: the library passes a pointer to a tg_tree_info of its own.
                unsafe { call.info.write(info) };
                call.flag = 1;
            }
        }
        // A delimiter or a spacing travels as a u32 here; the library's u8 fits unchanged.
        Op::GroupNew => call.handle = t.group_new(a as u8, b, c),
        Op::GroupStream => call.handle = t.group_stream(a),
        Op::IdentNew => match call.bytes {
            Some(bytes) => call.handle = t.ident_new(bytes, a),
            None => t.mark("text behind a null pointer"),
        },
        Op::PunctNew => call.handle = t.punct_new(a, b as u8, c),
        Op::LiteralString => match call.bytes {
            Some(bytes) => call.handle = t.literal_string(bytes, a),
            None => t.mark("text behind a null pointer"),
        },
        Op::Text => call.text = t.text(a),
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
    // Clamped by hand: `try_from(…).unwrap_or` and `map_or` with a closure each compile to a
    // function of their own.
    let (seconds, after) = match SystemTime::now().duration_since(UNIX_EPOCH) {
        Ok(after) => (after.as_secs(), true),
        Err(before) => (before.duration().as_secs(), false),
    };
    match (seconds > i64::MAX as u64, after) {
        (false, true) => seconds as i64,
        (false, false) => -(seconds as i64),
        (true, true) => i64::MAX,
        (true, false) => i64::MIN,
    }
}

/// An environment variable's value, kept in the table for the rest of the call; no text when
/// it is not set or not UTF-8.
extern "C" fn env(ctx: *mut c_void, name: Str) -> Str {
    let mut call = Call::new(Op::Env, 0, 0, 0);
    // SAFETY: the library's text lives across the call.
    call.bytes = unsafe { name.bytes() };
    with(ctx, &mut call);
    call.text
}

extern "C" fn stream_new(ctx: *mut c_void) -> Handle {
    let mut call = Call::new(Op::StreamNew, 0, 0, 0);
    with(ctx, &mut call);
    call.handle
}

extern "C" fn stream_is_empty(ctx: *mut c_void, stream: Handle) -> u8 {
    let mut call = Call::new(Op::StreamIsEmpty, stream, 0, 0);
    call.flag = 1;
    with(ctx, &mut call);
    call.flag
}

extern "C" fn stream_push(ctx: *mut c_void, stream: Handle, tree: Handle) {
    with(ctx, &mut Call::new(Op::StreamPush, stream, tree, 0));
}

extern "C" fn stream_extend(ctx: *mut c_void, stream: Handle, other: Handle) {
    with(ctx, &mut Call::new(Op::StreamExtend, stream, other, 0));
}

extern "C" fn stream_iter(ctx: *mut c_void, stream: Handle) -> Handle {
    let mut call = Call::new(Op::StreamIter, stream, 0, 0);
    with(ctx, &mut call);
    call.handle
}

extern "C" fn iter_next(ctx: *mut c_void, iter: Handle, out: *mut TreeInfo) -> u8 {
    if out.is_null() {
        return 0;
    }
    let mut call = Call::new(Op::IterNext, iter, 0, 0);
    call.info = out;
    with(ctx, &mut call);
    call.flag
}

extern "C" fn group_new(ctx: *mut c_void, delimiter: u8, stream: Handle, span: u32) -> Handle {
    let mut call = Call::new(Op::GroupNew, u32::from(delimiter), stream, span);
    with(ctx, &mut call);
    call.handle
}

extern "C" fn group_stream(ctx: *mut c_void, group: Handle) -> Handle {
    let mut call = Call::new(Op::GroupStream, group, 0, 0);
    with(ctx, &mut call);
    call.handle
}

extern "C" fn ident_new(ctx: *mut c_void, text: Str, span: u32) -> Handle {
    let mut call = Call::new(Op::IdentNew, span, 0, 0);
    // SAFETY: the library's text lives across the call.
    call.bytes = unsafe { text.bytes() };
    with(ctx, &mut call);
    call.handle
}

extern "C" fn punct_new(ctx: *mut c_void, ch: u32, spacing: u8, span: u32) -> Handle {
    let mut call = Call::new(Op::PunctNew, ch, u32::from(spacing), span);
    with(ctx, &mut call);
    call.handle
}

extern "C" fn literal_string(ctx: *mut c_void, text: Str, span: u32) -> Handle {
    let mut call = Call::new(Op::LiteralString, span, 0, 0);
    // SAFETY: the library's text lives across the call.
    call.bytes = unsafe { text.bytes() };
    with(ctx, &mut call);
    call.handle
}

extern "C" fn text(ctx: *mut c_void, tree: Handle) -> Str {
    let mut call = Call::new(Op::Text, tree, 0, 0);
    call.text = Str::empty();
    with(ctx, &mut call);
    call.text
}
