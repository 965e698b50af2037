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

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t tg_handle;

#define TG_NONE 0u

/* Raised whenever a field or a function of this file changes. */
#define TG_ABI_VERSION 2u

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
#define TG_ENTRIES 10u

/* What toolgate_expand returns. */
#define TG_STATUS_OK 0
#define TG_STATUS_OUT_OF_MEMORY 1
#define TG_STATUS_BAD_CALL 2
#define TG_STATUS_FAILED 3

typedef struct tg_str {
  const uint8_t* ptr;
  size_t len;
} tg_str;

typedef struct tg_tree_info {
  tg_handle handle;
  uint32_t ch;
  uint32_t span;
  uint8_t kind;      /* TG_KIND_* */
  uint8_t delimiter; /* TG_DELIMITER_*, groups only */
  uint8_t spacing;   /* TG_SPACING_*, punctuation only */
} tg_tree_info;

typedef struct tg_host {
  /* TG_ABI_VERSION and the sizes of this struct and of tg_tree_info as the
   * host sees them: a host built against another layout is refused. */
  uint32_t abi_version;
  uint32_t host_size;
  uint32_t tree_info_size;
  void* ctx;
  uint32_t (*call_site)(void* ctx);
  tg_handle (*stream_new)(void* ctx);
  uint8_t (*stream_is_empty)(void* ctx, tg_handle stream);
  void (*stream_push)(void* ctx, tg_handle stream, tg_handle tree);
  void (*stream_extend)(void* ctx, tg_handle stream, tg_handle other);
  tg_handle (*stream_iter)(void* ctx, tg_handle stream);
  uint8_t (*iter_next)(void* ctx, tg_handle iter, tg_tree_info* out);
  tg_handle (*group_new)(void* ctx, uint8_t delimiter, tg_handle stream, uint32_t span);
  tg_handle (*group_stream)(void* ctx, tg_handle group);
  tg_handle (*ident_new)(void* ctx, tg_str text, uint32_t span);
  tg_handle (*punct_new)(void* ctx, uint32_t ch, uint8_t spacing, uint32_t span);
  tg_handle (*literal_string)(void* ctx, tg_str text, uint32_t span);
  tg_str (*text)(void* ctx, tg_handle tree);
} tg_host;

/* Runs macro `entry` (TG_ENTRY_*) for the compiler the library was built for;
 * TG_ENTRY_CFG reads `args` only and ignores `item`. On TG_STATUS_OK writes the
 * output stream to *out: the expansion, or the compile_error! of a mistake in
 * the user's tokens. Any other status means the library could not finish;
 * never throws. */
int32_t toolgate_expand(uint32_t entry, const tg_host* host, tg_handle args, tg_handle item,
                        tg_handle* out);

#ifdef __cplusplus
}
#endif

#endif
