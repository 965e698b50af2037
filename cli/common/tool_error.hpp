// The one shape of the tool's failures: what went wrong, said once, with
// the context that each caller adds on its way up ("cannot rewrite `x`:
// ..."), and its kind, which decides the exit status. The tool's steps
// return Result<T, ToolError>; the leaves below them (the platform layer,
// the manifests, the item scanner) give their reasons as text, which the
// step that calls one turns into a ToolError with its context. Only the
// command runner and the tool's entry point show one and turn it into a
// status, and the audit, which tells what it cannot audit and goes on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "diagnostic.hpp"
#include "error.hpp"
#include "session.hpp"

namespace toolgate::cli {

struct ToolError {
  enum class Kind {
    Finding,  // the input holds an error: status 1
    Usage,    // the command line is wrong: status 2, and where its help is
    Trouble,  // something could not be read or done: status 2
  };
  Kind kind = Kind::Trouble;
  std::string message;
  // Under the message: the source lines it blames, rendered, or empty.
  std::string place;
  // Usage: the command whose --help is named ("gates "), or empty for the
  // tool's own.
  std::string command;
  // The message is already the whole rendered text (from a part of the
  // tool that renders its own, such as the manifests'): shown as it is.
  bool rendered = false;
  // What standard output still gets once the message is shown: the answer
  // a command gives even so (expand's `compile_error!`), or empty.
  std::string output;

  static ToolError finding(std::string message);
  static ToolError usage(std::string message, std::string_view command);
  static ToolError trouble(std::string message);
  static ToolError shown_as(Kind kind, std::string rendered_text);
  // `message`, with the source lines of `place` (when there is one) rendered
  // now, in colour or not: the texts a place points into may not outlive it.
  static ToolError at(Kind kind, std::string message, const std::optional<Place>& place,
                      bool color);
  // The library's error, with the source lines it blames (rendered in
  // colour when `color`; `lines` the index of their source, when the caller
  // keeps one): the one place the tool turns the macros' errors into its
  // own. The library's out-of-memory error is thrown as std::bad_alloc
  // (memory.hpp), as the tool's own are.
  static ToolError from(const local::Session& session, const Error& error);
  static ToolError from(const local::Session& session, const Error& error, bool color,
                        const text::LineIndex* lines);

  // `what: message`: the context of a caller. A rendered text keeps its own.
  ToolError within(std::string_view what) &&;
};

// The exit status of a failure.
int status(const ToolError& failure);

// What standard error shows for it: `error: MESSAGE`, its place, and for a
// usage error where the help is.
std::string shown(const ToolError& failure, bool color);

// Shows `failure` on standard error, then its output on standard output;
// returns its status. For the edges only.
int show(const ToolError& failure);

// The status of a command's work, or its failure shown and the status of that.
int status_of(Result<int, ToolError>&& outcome);

}  // namespace toolgate::cli
