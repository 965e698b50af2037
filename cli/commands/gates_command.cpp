// `toolgate gates`: every gate of a crate (or of each member of a
// workspace), and on which compilers of its supported range it holds; with
// --fix, the stale and dead ones rewritten.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "args.hpp"
#include "audit.hpp"
#include "commands.hpp"
#include "compiler.hpp"
#include "console.hpp"
#include "date.hpp"
#include "diagnostic.hpp"
#include "manifest.hpp"
#include "report.hpp"
#include "tool_error.hpp"
#include "values.hpp"
#include "walk.hpp"
#include "workspace.hpp"

namespace toolgate::cli {
namespace {

// The options as given.
struct GatesArgs {
  // Kept as typed, so that gates_options can quote a bad value in its message. When the option is
  // absent the value stays empty, and so does audit.msrv, which leaves the range to start at the
  // crate's own rust-version.
  std::optional<std::string> msrv;
  std::optional<std::string> until;
  bool deny_stale = false;
  std::optional<std::string> format;
  bool fix = false;
  bool dry_run = false;
};

// The options as read.
struct GatesOptions {
  AuditOptions audit;
  Format format = Format::Text;
  bool deny_stale = false;
};

// The options, or the usage error in them.
Result<GatesOptions, ToolError> gates_options(const GatesArgs& a) {
  // The second argument names the command with a space after it, in the same form that run_command
  // uses for errors of parsing.
  const auto fail = [&](std::string message) {
    return Result<GatesOptions, ToolError>(ToolError::usage(std::move(message), "gates "));
  };
  GatesOptions o;
  o.deny_stale = a.deny_stale;
  o.audit.fix = a.fix;
  o.audit.dry_run = a.dry_run;
  // Checked before any value is read, so this is the error told when several options are wrong at
  // once.
  if (o.audit.dry_run && !o.audit.fix) return fail("--dry-run goes with --fix");
  if (const std::optional<std::string>& f = a.format) {
    if (*f == "json") {
      o.format = Format::Json;
    } else if (*f == "github") {
      // `text` matches none of the three branches and keeps the default that o.format already has.
      o.format = Format::Github;
    } else if (*f != "text") {
      return fail("--format: expected `text`, `json` or `github`, not `" + *f + "`");
    }
    // Needed only when a format was given, since the default is text: `--fix` and `--fix --format
    // text` pass, `--fix --format json` is refused.
    if (o.audit.fix && o.format != Format::Text) return fail("--fix reports as text only");
  }
  if (const std::optional<std::string>& m = a.msrv) {
    o.audit.msrv = parse_release_arg(*m);
    if (!o.audit.msrv) return fail("--msrv: expected a release like 1.56, not `" + *m + "`");
  }
  if (const std::optional<std::string>& u = a.until) {
    const std::optional<ReleaseArg> until = parse_release_arg(*u);
    if (!until) return fail("--until: expected a release like 1.85, not `" + *u + "`");
    o.audit.until = *until;
  } else {
    // The calendar's release number is 64 bits wide and the field has 16. Clamping first keeps the
    // cast from wrapping when the clock is far off: 65536 would become 0, but is held at 65535,
    // and a negative number becomes 0.
    const std::int64_t stable = calendar::stable_on(today());
    o.audit.until = ReleaseArg{
        static_cast<std::uint16_t>(std::clamp<std::int64_t>(stable, 0, 65535)), std::nullopt};
  }
  // Bound only after both branches above have set the release, so the comparison covers a default
  // end of the range as well as a given one.
  const ReleaseArg& until = o.audit.until;
  // A missing patch is read as widely as possible: 0 for the first release, 65535 for the last. So
  // `--msrv 1.56.1 --until 1.56` is a range, since 1.56 reaches to its last patch, while `--msrv
  // 1.57 --until 1.56` is refused. Only an msrv given as an option is compared here, not one from
  // a Cargo.toml.
  if (o.audit.msrv && linear(o.audit.msrv->minor, o.audit.msrv->patch.value_or(0)) >
                          linear(until.minor, until.patch.value_or(65535))) {
    return fail("--msrv " + release_text(*o.audit.msrv) + " is later than --until " +
                release_text(until));
  }
  return o;
}

// Turns the finished audit into the exit status and, with --deny-stale, tells on standard error
// what was denied. Trouble outranks a finding, and a finding outranks success.
int verdict(const GatesOptions& o, const Audit& a) {
  const Tally& t = a.tally();
  // With --fix, what is left of the stale and dead gates is what counts; a
  // gate that names an impossible day is always left.
  const std::size_t left = a.fixes().left;
  // Gates with an impossible day are counted in `left` too and have a message of their own, so
  // they are taken out here. With 3 left and 1 impossible, 2 are stale or dead. The comparison
  // guards the unsigned subtraction, which would wrap to a huge count if `left` were the smaller.
  const std::size_t stale =
      o.audit.fix ? (left > t.impossible ? left - t.impossible : 0) : t.stale + t.dead;
  // Impossible days are denied along with stale gates but kept out of `stale`, so that each kind
  // gets its own message and its own singular or plural.
  const bool denied = o.deny_stale && (stale > 0 || t.impossible > 0);
  // Both messages come before the check for an incomplete audit, so a run that ends in trouble
  // still tells what it found.
  if (o.deny_stale && stale > 0) {
    err(render(stale == 1 ? "1 gate is stale or dead: it holds on every supported compiler or "
                            "on none"
                          : std::to_string(stale) +
                                " gates are stale or dead: each holds on every supported "
                                "compiler or on none",
               std::nullopt, color_err()));
  }
  if (o.deny_stale && t.impossible > 0) {
    err(render(t.impossible == 1 ? "1 gate names a day that the calendar does not have"
                                 : std::to_string(t.impossible) +
                                       " gates name a day that the calendar does not have",
               std::nullopt, color_err()));
  }
  // Must come before the findings: an audit that missed something ends with 2 even when it also
  // found gates to act on.
  if (a.incomplete()) return kTrouble;
  // A malformed gate is a finding under any options. With --fix, so is any gate left in place,
  // even without --deny-stale.
  if (t.malformed > 0 || denied || (o.audit.fix && a.fixes().left > 0)) return kFinding;
  return kOk;
}

// The folders and files to walk: the PATHs given, else what the current
// folder's Cargo.toml holds; or why there is nothing to walk.
Result<Plan, ToolError> what_to_walk(const std::vector<std::string>& paths, Manifests& manifests) {
  // Given PATHs become the roots as they stand, and plan_here is not asked, so a Cargo.toml in the
  // current folder has no say in what is walked.
  if (!paths.empty()) {
    Plan plan;
    plan.roots = paths;
    return plan;
  }
  Plan plan = plan_here(manifests, color_err());
  // A missing Cargo.toml is a usage error, because giving a PATH solves it. An error in the plan
  // itself is trouble instead and carries the text that plan_here made.
  if (plan.no_manifest) {
    return ToolError::usage("no PATH given, and no Cargo.toml in the current folder", "gates ");
  }
  if (plan.error) return ToolError::shown_as(ToolError::Kind::Trouble, std::move(*plan.error));
  return plan;
}

// The order matters: the options are read first, so a usage error ends the command before any
// manifest is read, any folder walked or any source rewritten.
Result<int, ToolError> run(const GatesArgs& args, const std::vector<std::string>& paths) {
  TOOLGATE_TRY(const GatesOptions o, gates_options(args));
  // One object serves both the plan and the audit.
  Manifests manifests(color_err());
  TOOLGATE_TRY(const Plan plan, what_to_walk(paths, manifests));

  // A diff takes standard output; the report then goes to standard error.
  const std::unique_ptr<Report> report = make_report(o.format, o.audit.dry_run);
  // Declared after the report and the manifests it is built with, so it is destroyed before them.
  Audit audit(o.audit, *report, manifests);
  // Errors of single parts of the plan do not end the run. They are handed to the audit, and the
  // roots that could be planned are still walked.
  for (const std::string& e : plan.errors) {
    audit.trouble(ToolError::shown_as(ToolError::Kind::Trouble, e));
  }
  Walker walker(audit);
  // Every fence has to stand before the first walk, since one put up later could not hold back a
  // root already walked.
  for (const std::string& folder : plan.fenced) walker.fence(folder);
  for (const std::string& root : plan.roots) walker.walk(root);
  // Comes after the last root and before the tally and the fixes are read, by the summary here and
  // by verdict below.
  audit.finish();
  // The null pointer tells the report that nothing was to be fixed, as opposed to a fix that
  // changed nothing.
  report->summary(audit.tally(), o.audit.fix ? &audit.fixes() : nullptr);
  return verdict(o, audit);
}

// Each entry ties an option to the GatesArgs field that receives it; the flags have an empty value
// name. The table is a template argument of run_with below, so it must stay a constant with static
// storage. Line breaks in the help need no indentation, because list_entry adds it.
constexpr OptionDef kOptions[] = {
    {"--msrv", '\0', "1.N",
     "first release of the range (default: rust-version of the\n"
     "crate's Cargo.toml, or of its workspace); never before\n" TOOLGATE_MSRV
     ", the first that toolgate builds on",
     into<&GatesArgs::msrv>},
    {"--until", '\0', "1.N",
     "last release of the range (default: the current stable\n"
     "release by the six-week release calendar)",
     into<&GatesArgs::until>},
    {"--deny-stale", '\0', "",
     "exit 1 when a gate is stale or dead or names a day that the\n"
     "calendar does not have, for CI (not when it is live or not\n"
     "yet released)",
     into<&GatesArgs::deny_stale>},
    {"--format", '\0', "FORMAT",
     "text (default); json: one object per line and gate, with\n"
     "file, line, column, selector, node (inside `gated`), holds\n"
     "and status; github: a\n"
     "warning per stale or dead gate and an error per malformed\n"
     "one, as GitHub Actions workflow commands",
     into<&GatesArgs::format>},
    {"--fix", '\0', "",
     "rewrite the sources: a stale gate goes and what it guards\n"
     "stays (its attributes written where the macro puts them,\n"
     "`const` written, cfg! as `true`); a dead one goes with what\n"
     "it guards (the item, the attribute; cfg! as `false`; inside\n"
     "#[toolgate::gated], the field, arm, statement or other node,\n"
     "with its comma). The constant of a cfg! is folded into its\n"
     "expression where that is exact (`true || e` is `true`, `if\n"
     "false` its `else`); an emptied cfg_attr, imports of toolgate\n"
     "left unused and a `gated` whose item holds no gate go. A\n"
     "gate that cannot be rewritten exactly or names an impossible\n"
     "day, and a file that cannot be replaced as it is, are named\n"
     "and left as they were",
     into<&GatesArgs::fix>},
    {"--dry-run", '\0', "", "with --fix: print a unified diff instead of writing",
     into<&GatesArgs::dry_run>},
};

}  // namespace

// The fields are given by position. Unlike the option help, the usage and the description are
// copied as written, so the second usage line carries its own spaces.
const Command kGates{
    "gates",
    "Every gate of a crate, and on which supported compilers it holds",
    "[--msrv 1.N] [--until 1.N] [--deny-stale]\n"
    "         [--format text|json|github] [--fix [--dry-run]] [PATH...]",
    "Finds every use of toolgate in the .rs files under each PATH (skipping target/\n"
    "and hidden folders; links to folders are followed, each folder walked once) and\n"
    "tells on which compilers of the supported range each selector holds, exactly:\n"
    "every stable release from --msrv to --until, and the beta, nightly and dev\n"
    "compilers of those days (beta up to the release after --until, nightly and dev\n"
    "up to the one after that). A gate that holds on every one of them, and on every\n"
    "later compiler too, is stale (it can go); one that holds on none, and on no\n"
    "later compiler either, is dead (it hides dead code); one that holds only on\n"
    "later releases is not yet released. A selector that names a day the calendar\n"
    "does not have (2025-02-30) is told as such.\n"
    "\n"
    "Without PATH, the package whose Cargo.toml is in the current folder, as `.`;\n"
    "when that Cargo.toml has a [workspace], every member of it (workspace.members,\n"
    "less workspace.exclude) and the root package if there is one, each file once\n"
    "and each member against its own rust-version.",
    {},
    kOptions,
    "Exit status: 0 fine; 1 a malformed gate, a stale or dead one or one with an\n"
    "impossible day with --deny-stale, or one that --fix left as it was; 2 a usage\n"
    "error, or something that could not be read or audited (a path, folder, file or\n"
    "Cargo.toml, a .rs that is no regular file).",
    run_with<GatesArgs, kOptions, run>,
};

}  // namespace toolgate::cli
