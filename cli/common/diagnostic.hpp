// Errors as the compiler shows them:
//
//   error: expected `,`
//    --> src/lib.rs:3:25
//     |
//   3 | #[toolgate::attr(stable inline)]
//     |                         ^^^^^^
//
// with colour only when the stream is a terminal and NO_COLOR is not set.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "session.hpp"
#include "text.hpp"

namespace toolgate::cli {

// Whether output on `fd` gets colour.
bool use_color(int fd);

// Bytes [lo, hi) of a source text, for the snippet and the carets.
struct Place {
  std::string_view file;
  std::string_view text;
  std::size_t lo = 0;
  std::size_t hi = 0;
  const text::LineIndex* lines = nullptr;  // of `text`, when there is one
};

// `error: MESSAGE`, then the place with its source lines and carets under
// [lo, hi) (one caret when it is empty), then a blank line.
std::string render(std::string_view message, const std::optional<Place>& place, bool color);
// What render puts under the message: the place's file, line and column,
// its source lines with the carets, and the blank line that ends it.
std::string render_place(const Place& place, bool color);

// `note: MESSAGE`: something the reader should know that is no error.
std::string render_note(std::string_view message, bool color);

// `warning: MESSAGE`: what the reader should act on, though nothing failed.
std::string render_warning(std::string_view message, bool color);

// The place an Error of the library blames: from its begin span to its end
// span. None when the spans point into no source.
std::optional<Place> place_of(const local::Session& session, const Error& error);
std::optional<Place> place_of(const local::Session& session, local::SpanRange range);

}  // namespace toolgate::cli
