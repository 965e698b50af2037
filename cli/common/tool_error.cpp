/*
 * Builds failure values, renders them as text and maps them to an exit status. The static
 * constructors fill in a ToolError, callers on the way up prefix context through within, and
 * status_of or show at the edge writes the text and returns the status. Blamed source lines are
 * turned into text while the failure is built, so a ToolError carries only its own strings and can
 * outlive the session.
 */
#include "tool_error.hpp"

#include <optional>
#include <utility>

#include "console.hpp"
#include "diagnostic.hpp"
#include "memory.hpp"

namespace toolgate::cli {

ToolError ToolError::finding(std::string message) {
  ToolError f;
  f.kind = Kind::Finding;
  f.message = std::move(message);
  return f;
}

ToolError ToolError::usage(std::string message, std::string_view command) {
  ToolError f;
  f.kind = Kind::Usage;
  f.message = std::move(message);
  f.command = std::string(command);
  return f;
}

ToolError ToolError::trouble(std::string message) {
  ToolError f;
  f.kind = Kind::Trouble;
  f.message = std::move(message);
  return f;
}

ToolError ToolError::shown_as(Kind kind, std::string rendered_text) {
  ToolError f;
  f.kind = kind;
  f.message = std::move(rendered_text);
  f.rendered = true;
  return f;
}

ToolError ToolError::at(Kind kind, std::string message, const std::optional<Place>& place,
                        bool color) {
  ToolError f;
  f.kind = kind;
  f.message = std::move(message);
  if (place) f.place = render_place(*place, color);
  return f;
}

ToolError ToolError::from(const local::Session& session, const Error& error) {
  return from(session, error, color_err(), nullptr);
}

ToolError ToolError::from(const local::Session& session, const Error& error, bool color,
                          const text::LineIndex* lines) {
  // Comes first, so that running out of memory leaves by exception and is not reported as a
  // Finding, an error in the input.
  throw_if_out_of_memory(error);
  std::optional<Place> place = place_of(session, error);
  // With a null `lines` the place keeps whatever place_of gave it.
  if (place && lines != nullptr) place->lines = lines;
  return at(Kind::Finding, std::string(error.msg), place, color);
}

ToolError ToolError::within(std::string_view what) && {
  // Contexts nest outwards: `m` taken through within("a") and then within("b") reads `b: a: m`.
  if (!rendered) message = std::string(what) + ": " + message;
  return std::move(*this);
}

int status(const ToolError& failure) {
  // Usage and Trouble share one status; only the text tells them apart.
  return failure.kind == ToolError::Kind::Finding ? kFinding : kTrouble;
}

std::string shown(const ToolError& f, bool color) {
  if (f.rendered) return f.message;
  std::string text = render(f.message, std::nullopt, color);
  if (!f.place.empty()) {
    text.pop_back();  // the blank line that ends a message without a place
    text += f.place;
  }
  if (f.kind == ToolError::Kind::Usage) {
    // `command` brings its own trailing space: "gates " gives `gates --help`, and an empty one
    // gives `--help`.
    text += "Run `" + program() + " " + f.command + "--help` for usage.\n";
  }
  return text;
}

int show(const ToolError& failure) {
  err(shown(failure, color_err()));
  if (!failure.output.empty()) out(failure.output);
  return status(failure);
}

int status_of(Result<int, ToolError>&& outcome) {
  if (outcome.ok()) return outcome.value();
  return show(outcome.error());
}

}  // namespace toolgate::cli
