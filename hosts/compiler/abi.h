/* The C ABI between the library (C++) and the compiler's host (Rust).
 *
 * The Rust side owns a table of proc_macro values for one macro call and hands
 * the library small handles into it; handle 0 names nothing. Text crosses as
 * pointer and length. Every function here is called on the thread of the macro
 * call, during the call. Every number that crosses is named here once: the
 * library checks these names against its own types when it compiles
 * (bridge.cpp), and the Rust mirror (abi.rs) is checked against this file by
 * the crate's tests (tests/abi.rs). */
#ifndef TOOLGATE_ABI_H
#define TOOLGATE_ABI_H

/* The fixed-width types from the language alone: the library that includes
 * this is built without any header of a C or C++ library. */
#ifdef __cplusplus
typedef decltype(sizeof(0)) tg_usize;
#else
#include <stddef.h>
typedef size_t tg_usize;
#endif
typedef unsigned char tg_u8;
typedef unsigned int tg_u32;
typedef int tg_i32;
typedef long long tg_i64;

#ifdef __cplusplus
extern "C" {
#endif

typedef tg_u32 tg_handle;

#define TG_NONE 0u

/* Raised whenever a field or a function of this file changes. */
#define TG_ABI_VERSION 4u

#define TG_KIND_GROUP 0u
#define TG_KIND_IDENT 1u
#define TG_KIND_PUNCT 2u
#define TG_KIND_LITERAL 3u

#define TG_DELIMITER_PARENTHESIS 0u
#define TG_DELIMITER_BRACE 1u
#define TG_DELIMITER_BRACKET 2u
#define TG_DELIMITER_NONE 3u

#define TG_SPACING_JOINT 0u
#define TG_SPACING_ALONE 1u

/* The span that names the macro's call site: the first of the host's table,
   so that the library needs no call to the host to have it. */
#define TG_SPAN_CALL_SITE 0u

/* The macros, in the order the crate root registers them. */
#define TG_ENTRY_STABLE 0u
#define TG_ENTRY_BETA 1u
#define TG_ENTRY_NIGHTLY 2u
#define TG_ENTRY_SINCE 3u
#define TG_ENTRY_BEFORE 4u
#define TG_ENTRY_NOT 5u
#define TG_ENTRY_ANY 6u
#define TG_ENTRY_ALL 7u
#define TG_ENTRY_ATTR 8u
#define TG_ENTRY_CFG 9u
#define TG_ENTRY_GATED 10u
#define TG_ENTRIES 11u

/* What toolgate_expand returns. Out of memory is no status of its own: the
   library answers it with its internal error, a stream returned with
   TG_STATUS_OK. */
#define TG_STATUS_OK 0
#define TG_STATUS_BAD_CALL 2

typedef struct tg_str {
  const tg_u8* ptr;
  tg_usize len;
} tg_str;

typedef struct tg_tree_info {
  tg_handle handle;
  tg_u32 ch;
  tg_u32 span;
  tg_u8 kind;      /* TG_KIND_* */
  tg_u8 delimiter; /* TG_DELIMITER_*, groups only */
  tg_u8 spacing;   /* TG_SPACING_*, punctuation only */
} tg_tree_info;

typedef struct tg_host {
  /* TG_ABI_VERSION and the sizes of this struct and of tg_tree_info as the
   * host sees them: a host built against another layout is refused. */
  tg_u32 abi_version;
  tg_u32 host_size;
  tg_u32 tree_info_size;
  void* ctx;
  /* What the library needs besides tokens: memory (`size` is never 0, `align`
   * a power of two; NULL when there is none), the clock (seconds since the
   * Unix epoch) and an environment variable (ptr NULL when it is unset or not
   * UTF-8; the text stays valid until the call returns). */
  void* (*alloc)(void* ctx, tg_usize size, tg_usize align);
  void (*dealloc)(void* ctx, void* block, tg_usize size, tg_usize align);
  tg_i64 (*unix_seconds)(void* ctx);
  tg_str (*env)(void* ctx, tg_str name);
  tg_handle (*stream_new)(void* ctx);
  tg_u8 (*stream_is_empty)(void* ctx, tg_handle stream);
  void (*stream_push)(void* ctx, tg_handle stream, tg_handle tree);
  void (*stream_extend)(void* ctx, tg_handle stream, tg_handle other);
  tg_handle (*stream_iter)(void* ctx, tg_handle stream);
  tg_u8 (*iter_next)(void* ctx, tg_handle iter, tg_tree_info* out);
  tg_handle (*group_new)(void* ctx, tg_u8 delimiter, tg_handle stream, tg_u32 span);
  tg_handle (*group_stream)(void* ctx, tg_handle group);
  tg_handle (*ident_new)(void* ctx, tg_str text, tg_u32 span);
  tg_handle (*punct_new)(void* ctx, tg_u32 ch, tg_u8 spacing, tg_u32 span);
  tg_handle (*literal_string)(void* ctx, tg_str text, tg_u32 span);
  tg_str (*text)(void* ctx, tg_handle tree);
} tg_host;

/* Runs macro `entry` (TG_ENTRY_*) for the compiler the library was built for;
 * TG_ENTRY_CFG reads `args` only and ignores `item`. On TG_STATUS_OK writes the
 * output stream to *out: the expansion, or the compile_error! of a mistake in
 * the user's tokens. Any other status means the library could not finish;
 * never throws. */
tg_i32 toolgate_expand(tg_u32 entry, const tg_host* host, tg_handle args, tg_handle item,
                       tg_handle* out);

#ifdef __cplusplus
}
#endif

#endif
