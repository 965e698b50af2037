/*
 * Carries an error from where it arises to the exit status. A Failure is built by one of the
 * static constructors, gains context through within, and ends in status_of or report, which print
 * it to standard error. Its text is complete without the session it came from.
 */
#include "failure.hpp"

#include <optional>
#include <utility>

#include "console.hpp"
#include "diagnostic.hpp"
#include "memory.hpp"

namespace toolgate::cli {

Failure Failure::finding(std::string message) {
  Failure f;
  f.kind = Kind::Finding;
  f.message = std::move(message);
  return f;
}

Failure Failure::usage(std::string message, std::string_view command) {
  Failure f;
  f.kind = Kind::Usage;
  f.message = std::move(message);
  f.command = std::string(command);
  return f;
}

Failure Failure::trouble(std::string message) {
  Failure f;
  f.kind = Kind::Trouble;
  f.message = std::move(message);
  return f;
}

Failure Failure::shown_as(Kind kind, std::string rendered_text) {
  Failure f;
  f.kind = kind;
  f.message = std::move(rendered_text);
  f.rendered = true;
  return f;
}

Failure Failure::from(const local::Session& session, const Error& error) {
  // Must precede the conversion, since everything after it becomes a Finding and would blame the
  // input for a lack of memory.
  throw_if_out_of_memory(error);
  Failure f = finding(std::string(error.msg));
  // Rendered now: the session, whose texts the place points into, may be
  // gone by the time the failure is shown.
  if (const std::optional<Place> place = place_of(session, error)) {
    // The colour of the place is fixed here by color_err, while shown takes a flag for the
    // message; the two match when shown is given the same value, as report does.
    f.place = render_place(*place, color_err());
  }
  return f;
}

Failure Failure::within(std::string_view what) && {
  // Prefixes go in front, so the outermost caller is read first. A rendered text is left alone, as
  // a prefix would land before its finished layout.
  if (!rendered) message = std::string(what) + ": " + message;
  return std::move(*this);
}

int status(const Failure& failure) {
  return failure.kind == Failure::Kind::Finding ? kFinding : kTrouble;
}

std::string shown(const Failure& f, bool color) {
  // Returns before the place and the help line are added, so a rendered failure must already
  // contain them.
  if (f.rendered) return f.message;
  std::string text = render(f.message, std::nullopt, color);
  if (!f.place.empty()) {
    text.pop_back();  // the blank line that ends a message without a place
    text += f.place;
  }
  if (f.kind == Failure::Kind::Usage) {
    text += "Run `" + program() + " " + f.command + "--help` for usage.\n";
  }
  return text;
}

int report(const Failure& failure) {
  err(shown(failure, color_err()));
  return status(failure);
}

int status_of(Result<int, Failure>&& outcome) {
  // A successful outcome passes its own status through and prints nothing.
  if (outcome.ok()) return outcome.value();
  return report(outcome.error());
}

}  // namespace toolgate::cli
