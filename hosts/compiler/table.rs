//! The table of one macro call: every stream, iterator and tree the library holds, addressed
//! by small handles, and every span it has seen. It lives for one call and owns all it holds;
//! dropping it at the end of the call releases everything.
//!
//! A stream under construction is a list of pieces, each a whole `TokenStream` or a single
//! tree, turned into one `TokenStream` only when the compiler needs it (an iterator, a group,
//! the output). So appending a stream costs one piece whatever its size: an item that is kept
//! goes back as the compiler's own stream, never walked and never rebuilt. A stream of one
//! whole piece goes back as that very stream.
//!
//! Every operation takes handles as the library gives them and copes with any value: an
//! unknown handle, or one of the wrong kind, reads as an empty stream, no tree, or no text,
//! and marks the call as faulty, so that it ends in the internal error rather than in tokens
//! that are quietly wrong.

use std::mem;

use proc_macro::token_stream::IntoIter;
use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use crate::abi::{self, Handle, Str, TreeInfo};

/// Handle 0 never names anything, so the value the callbacks fall back on is harmless.
pub const NONE: Handle = abi::NONE;

enum Piece {
    Stream(TokenStream),
    Tree(TokenTree),
}

enum Slot {
    /// Never filled, or taken over by another operation.
    Empty,
    Stream(Vec<Piece>),
    Iter(IntoIter),
    /// A tree, and its text once the library has asked for it.
    Tree(TokenTree, Option<Str>),
}

pub struct Table {
    slots: Vec<Slot>,
    /// Span id 0 is the call site.
    spans: Vec<Span>,
    /// The texts handed out; each stays where it is until the table is dropped.
    texts: Vec<String>,
    /// The first thing that went wrong in a host operation, if any.
    fault: Option<&'static str>,
}

impl Table {
    pub fn new() -> Table {
        // The call site is the table's first span: this fails to compile if the library's id
        // for it is another.
        let _: [(); 0] = [(); abi::SPAN_CALL_SITE as usize];
        let mut table =
            Table { slots: Vec::new(), spans: Vec::new(), texts: Vec::new(), fault: None };
        // Handle 0, and the call site at the id the library uses for it without asking; pushed
        // rather than written as `vec![…]`, which would compile a conversion from a box for each.
        table.slots.push(Slot::Empty);
        table.spans.push(Span::call_site());
        table
    }

    /// Notes the first thing that went wrong; the call then ends in the internal error.
    pub fn mark(&mut self, what: &'static str) {
        if self.fault.is_none() {
            self.fault = Some(what);
        }
    }

    pub fn fault(&self) -> Option<&'static str> {
        self.fault
    }

    fn add(&mut self, slot: Slot) -> Handle {
        match Handle::try_from(self.slots.len()) {
            Ok(handle) => {
                self.slots.push(slot);
                handle
            }
            Err(_) => {
                self.mark("too many tokens");
                NONE
            }
        }
    }

    fn slot(&mut self, handle: Handle) -> Option<&mut Slot> {
        if handle == NONE || handle as usize >= self.slots.len() {
            self.mark("a handle that names nothing");
            return None;
        }
        self.slots.get_mut(handle as usize)
    }

    fn is_stream(&mut self, handle: Handle) -> bool {
        let is = matches!(self.slot(handle), Some(Slot::Stream(_)));
        if !is {
            self.mark("a handle that names no stream");
        }
        is
    }

    /// The slot `handle` names, taken out and left empty; an empty one if it names nothing.
    /// A slot of the wrong kind is taken too: once the call is marked, the table only has to
    /// stay sound until the internal error.
    fn take(&mut self, handle: Handle) -> Slot {
        match self.slot(handle) {
            Some(slot) => mem::replace(slot, Slot::Empty),
            None => Slot::Empty,
        }
    }

    /// The pieces of stream `handle`, taken out; none if it is not a stream.
    fn take_pieces(&mut self, handle: Handle) -> Vec<Piece> {
        match self.take(handle) {
            Slot::Stream(pieces) => pieces,
            _ => {
                self.mark("a handle that names no stream");
                Vec::new()
            }
        }
    }

    /// The pieces of stream `handle`, which `is_stream` has found to be one.
    fn pieces(&mut self, handle: Handle) -> Option<&mut Vec<Piece>> {
        match self.slots.get_mut(handle as usize) {
            Some(Slot::Stream(pieces)) => Some(pieces),
            _ => None,
        }
    }

    fn span(&mut self, id: u32) -> Span {
        match self.spans.get(id as usize) {
            Some(span) => *span,
            None => {
                self.mark("a span id that names nothing");
                Span::call_site()
            }
        }
    }

    fn add_span(&mut self, span: Span) -> u32 {
        match u32::try_from(self.spans.len()) {
            Ok(id) => {
                self.spans.push(span);
                id
            }
            Err(_) => {
                self.mark("too many spans");
                0
            }
        }
    }

    fn add_tree(&mut self, tree: TokenTree) -> Handle {
        self.add(Slot::Tree(tree, None))
    }

    /// A handle for a stream the compiler gave.
    pub fn adopt(&mut self, stream: TokenStream) -> Handle {
        self.add(Slot::Stream(vec![Piece::Stream(stream)]))
    }

    /// Stream `handle` as one `TokenStream`, taken out of the table; an empty one, and the
    /// call marked, if the handle does not name a stream.
    pub fn take_stream(&mut self, handle: Handle) -> TokenStream {
        join(self.take_pieces(handle))
    }

    pub fn stream_new(&mut self) -> Handle {
        self.add(Slot::Stream(Vec::new()))
    }

    pub fn stream_is_empty(&mut self, handle: Handle) -> bool {
        if !self.is_stream(handle) {
            return true;
        }
        if let Some(pieces) = self.pieces(handle) {
            for piece in pieces {
                match piece {
                    Piece::Stream(stream) if stream.is_empty() => {}
                    _ => return false,
                }
            }
        }
        true
    }

    pub fn stream_push(&mut self, stream: Handle, tree: Handle) {
        if !self.is_stream(stream) {
            return;
        }
        let tree = match self.take(tree) {
            Slot::Tree(tree, _) => tree,
            _ => return self.mark("a handle that names no tree"),
        };
        if let Some(pieces) = self.pieces(stream) {
            pieces.push(Piece::Tree(tree));
        }
    }

    /// Appends `other` as it is, without looking inside: its pieces move over.
    pub fn stream_extend(&mut self, stream: Handle, other: Handle) {
        if stream == other {
            return self.mark("a stream extended with itself");
        }
        if !self.is_stream(stream) {
            return;
        }
        let mut more = self.take_pieces(other);
        if let Some(pieces) = self.pieces(stream) {
            pieces.append(&mut more);
        }
    }

    /// An iterator over stream `handle`, which it takes over; over nothing if the handle is
    /// not a stream.
    pub fn stream_iter(&mut self, handle: Handle) -> Handle {
        let stream = self.take_stream(handle);
        self.add(Slot::Iter(stream.into_iter()))
    }

    /// The next tree of iterator `handle`: its description, with a new handle for the tree
    /// and a new span id for its span.
    pub fn iter_next(&mut self, handle: Handle) -> Option<TreeInfo> {
        let tree = match self.slot(handle) {
            Some(Slot::Iter(iter)) => iter.next()?,
            _ => {
                self.mark("a handle that names no iterator");
                return None;
            }
        };
        let mut info = TreeInfo { handle: NONE, ch: 0, span: 0, kind: 0, delimiter: 0, spacing: 0 };
        match &tree {
            TokenTree::Group(group) => {
                info.kind = abi::KIND_GROUP;
                info.delimiter = match group.delimiter() {
                    Delimiter::Parenthesis => abi::DELIMITER_PARENTHESIS,
                    Delimiter::Brace => abi::DELIMITER_BRACE,
                    Delimiter::Bracket => abi::DELIMITER_BRACKET,
                    Delimiter::None => abi::DELIMITER_NONE,
                };
            }
            TokenTree::Ident(_) => info.kind = abi::KIND_IDENT,
            TokenTree::Punct(punct) => {
                info.kind = abi::KIND_PUNCT;
                info.ch = u32::from(punct.as_char());
                info.spacing = match punct.spacing() {
                    Spacing::Joint => abi::SPACING_JOINT,
                    Spacing::Alone => abi::SPACING_ALONE,
                };
            }
            TokenTree::Literal(_) => info.kind = abi::KIND_LITERAL,
        }
        info.span = self.add_span(tree.span());
        info.handle = self.add_tree(tree);
        Some(info)
    }

    pub fn group_new(&mut self, delimiter: u8, stream: Handle, span: u32) -> Handle {
        let delimiter = match delimiter {
            abi::DELIMITER_PARENTHESIS => Delimiter::Parenthesis,
            abi::DELIMITER_BRACE => Delimiter::Brace,
            abi::DELIMITER_BRACKET => Delimiter::Bracket,
            abi::DELIMITER_NONE => Delimiter::None,
            _ => {
                self.mark("an unknown delimiter");
                return NONE;
            }
        };
        let mut group = Group::new(delimiter, self.take_stream(stream));
        group.set_span(self.span(span));
        self.add_tree(TokenTree::Group(group))
    }

    /// The trees between a group's delimiters, as a new stream; the group stays.
    pub fn group_stream(&mut self, handle: Handle) -> Handle {
        let stream = match self.slot(handle) {
            Some(Slot::Tree(TokenTree::Group(group), _)) => group.stream(),
            _ => {
                self.mark("a handle that names no group");
                TokenStream::new()
            }
        };
        self.adopt(stream)
    }

    /// An identifier; `NONE` unless `text` is an ASCII word, the only kind the library makes
    /// (anything else would make `Ident::new` panic).
    pub fn ident_new(&mut self, text: &[u8], span: u32) -> Handle {
        let word = match std::str::from_utf8(text) {
            Ok(word) if is_ascii_word(text) => word,
            _ => {
                self.mark("an identifier that is no ASCII word");
                return NONE;
            }
        };
        let ident = Ident::new(word, self.span(span));
        self.add_tree(TokenTree::Ident(ident))
    }

    /// A punctuation mark; `NONE` unless `ch` is one that `Punct::new` takes.
    pub fn punct_new(&mut self, ch: u32, spacing: u8, span: u32) -> Handle {
        let ch = match char::from_u32(ch) {
            Some(c) if is_punct(c) => c,
            _ => {
                self.mark("a punctuation mark that rustc has not");
                return NONE;
            }
        };
        let spacing = match spacing {
            abi::SPACING_JOINT => Spacing::Joint,
            abi::SPACING_ALONE => Spacing::Alone,
            _ => {
                self.mark("an unknown spacing");
                return NONE;
            }
        };
        let mut punct = Punct::new(ch, spacing);
        punct.set_span(self.span(span));
        self.add_tree(TokenTree::Punct(punct))
    }

    /// A string literal of `text`; bytes that are not UTF-8 become U+FFFD.
    pub fn literal_string(&mut self, text: &[u8], span: u32) -> Handle {
        let mut literal = Literal::string(&String::from_utf8_lossy(text));
        literal.set_span(self.span(span));
        self.add_tree(TokenTree::Literal(literal))
    }

    /// The value of environment variable `name`, valid until the table is dropped; no text when
    /// it is unset or not UTF-8.
    pub fn env(&mut self, name: &str) -> Str {
        match std::env::var(name) {
            Ok(value) => {
                let out = Str { ptr: value.as_ptr(), len: value.len() };
                self.texts.push(value);
                out
            }
            Err(_) => Str::null(),
        }
    }

    /// The compiler's text of an identifier or literal, valid until the table is dropped;
    /// empty for anything else.
    pub fn text(&mut self, handle: Handle) -> Str {
        let (tree, cached) = match self.slot(handle) {
            Some(Slot::Tree(tree, cached)) => (tree, cached),
            _ => {
                self.mark("a handle that names no tree");
                return Str::empty();
            }
        };
        if let Some(text) = cached {
            return Str { ptr: text.ptr, len: text.len };
        }
        // Through `&Ident` and `&Literal`: on `&mut` the call would format through `Display`.
        let text = match tree {
            TokenTree::Ident(ident) => Ident::to_string(ident),
            TokenTree::Literal(literal) => Literal::to_string(literal),
            _ => {
                self.mark("the text of a tree that has none");
                return Str::empty();
            }
        };
        // The String's buffer stays put when `texts` grows, so the pointer holds.
        *cached = Some(Str { ptr: text.as_ptr(), len: text.len() });
        let out = Str { ptr: text.as_ptr(), len: text.len() };
        self.texts.push(text);
        out
    }
}

/// One `TokenStream` of the pieces, in order. A single whole stream comes back as it is;
/// otherwise each run of trees becomes a stream and the compiler joins them all at once.
fn join(pieces: Vec<Piece>) -> TokenStream {
    let mut streams: Vec<TokenStream> = Vec::new();
    let mut run: Vec<TokenTree> = Vec::new();
    for piece in pieces {
        match piece {
            Piece::Tree(tree) => run.push(tree),
            Piece::Stream(stream) => {
                if !run.is_empty() {
                    streams.push(trees(mem::take(&mut run)));
                }
                streams.push(stream);
            }
        }
    }
    if !run.is_empty() {
        streams.push(trees(run));
    }
    if streams.len() == 1 {
        if let Some(stream) = streams.pop() {
            return stream;
        }
    }
    streams.into_iter().collect()
}

/// One stream of the trees. Every stream of trees is made here, so the compiler's collection
/// of them is compiled once, for one kind of iterator.
pub fn trees(trees: Vec<TokenTree>) -> TokenStream {
    trees.into_iter().collect()
}

/// The marks `Punct::new` accepts.
fn is_punct(c: char) -> bool {
    matches!(
        c,
        '=' | '<' | '>' | '!' | '~' | '+' | '-' | '*' | '/' | '%' | '^' | '&' | '|' | '@' | '.'
            | ',' | ';' | ':' | '#' | '$' | '?'
    )
}

/// Read as bytes: an ASCII word is one whatever else the bytes hold, and a loop over bytes
/// compiles to less than one over `chars()`.
fn is_ascii_word(text: &[u8]) -> bool {
    if text.is_empty() || text[0].is_ascii_digit() {
        return false;
    }
    for &b in text {
        if b != b'_' && !b.is_ascii_alphanumeric() {
            return false;
        }
    }
    true
}
