/* The C ABI between the library (C++) and the compiler's host (Rust).
 *
 * The Rust side owns a table of proc_macro values for one macro call and hands
 * the library small handles into it. Text crosses as pointer and length. Every
 * function here is called on the thread of the macro call, during the call.
 * Keep in step with hosts/compiler/abi.rs. */
#ifndef TOOLGATE_ABI_H
#define TOOLGATE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t tg_handle;

typedef struct tg_str {
  const uint8_t* ptr;
  size_t len;
} tg_str;

/* kind: 0 group, 1 ident, 2 punct, 3 literal.
 * delimiter: 0 parenthesis, 1 brace, 2 bracket, 3 none.
 * spacing: 0 joint, 1 alone. */
typedef struct tg_tree_info {
  tg_handle handle;
  uint32_t ch;
  uint32_t span;
  uint8_t kind;
  uint8_t delimiter;
  uint8_t spacing;
} tg_tree_info;

typedef struct tg_host {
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

/* Runs one macro. entry: 0 stable, 1 beta, 2 nightly, 3 since, 4 before,
 * 5 not, 6 any, 7 all, 8 attr, 9 cfg (which reads `args` only and ignores
 * `item`). On success writes the output stream to *out and returns 0; returns
 * non-zero when the library could not finish (out of memory), never throws. */
int32_t toolgate_expand(uint32_t entry, const tg_host* host, tg_handle args, tg_handle item,
                        tg_handle* out);

#ifdef __cplusplus
}
#endif

#endif
