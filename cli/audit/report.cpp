/*
 * Turns each finding about a gate, and the closing tally, into one of three outputs: lines of
 * text, JSON objects, or workflow commands. The three classes share one interface and the helpers
 * above them, which build the words; a format with nothing to say for a call overrides it with an
 * empty body. In `gate`, a finding without a status is the malformed case, and it is tested before
 * the status is read.
 */
#include "report.hpp"

#include <cstdio>

#include "console.hpp"

namespace toolgate::cli {
namespace {

std::string json_string(std::string_view s) {
  std::string o = "\"";
  for (const char ch : s) {
    // Where `char` is signed, a byte such as 0xE2 would be negative and fall into the `< 0x20`
    // branch below.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      o += '\\';
      o += ch;
    } else if (c == '\n') {
      o += "\\n";
    } else if (c == '\t') {
      o += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      o += buf;
    } else {
      o += ch;
    }
  }
  return o + "\"";
}

// Zero takes the plural: "0 files", "1 file".
std::string count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Unreleased and impossible gates are named only when there are some; the other counts appear even
// at zero. Four live gates and a stale one in three files give "3 files, 5 gates: 4 live, 1 stale,
// 0 dead, 0 malformed".
std::string tally_line(const Tally& t) {
  return count(t.files, "file", "files") + ", " + count(t.gates(), "gate", "gates") + ": " +
         std::to_string(t.live) + " live, " + std::to_string(t.stale) + " stale, " +
         std::to_string(t.dead) + " dead, " +
         (t.unreleased > 0 ? std::to_string(t.unreleased) + " not yet released, " : "") +
         (t.impossible > 0 ? count(t.impossible, "impossible day", "impossible days") + ", " : "") +
         std::to_string(t.malformed) + " malformed\n";
}

std::string fix_line(const FixTally& f) {
  return std::string(f.dry_run ? "would rewrite " : "rewrote ") +
         count(f.rewritten, "gate", "gates") + " in " + count(f.files, "file", "files") + "; " +
         std::to_string(f.left) + " left as " + (f.left == 1 ? "it was" : "they were") + "\n";
}

// The day of an impossible gate, told: "2025-02-30: February 2025 has 28 days".
std::string slip(const Finding& f) {
  // Empty when the gate did not parse or its day is possible, so callers can append it without a
  // test.
  return f.gate.parsed() ? impossible_day(*f.gate.parsed()).value_or("") : "";
}

// What a gate inside `gated` is on: " on a field".
std::string on(const Finding& f) {
  const Node node = f.gate.site.node;
  return node == Node::Item ? "" : std::string(" on ") + node_words(node);
}

std::string where(const Finding& f) {
  return f.file + ":" + std::to_string(f.gate.line) + ":" + std::to_string(f.gate.column);
}

// Writes to one stream, chosen at construction, and remembers the last range line.
class TextReport : public Report {
 public:
  explicit TextReport(bool to_stderr) : to_stderr_(to_stderr) {}

  void range(const std::string& range, const std::string& origin) override {
    const std::string line = "supported: " + range + " (" + origin + ")\n";
    // Only a repeat in a row is dropped: ranges A, A, B, A print as A, B, A, so each gate still
    // stands below its own range.
    if (line != last_range_) write(line);
    last_range_ = line;
  }

  void gate(const Finding& f) override {
    if (!f.status) {
      // A malformed gate may have no selector; the whole prefix then goes, rather than leaving a
      // stray colon.
      const std::string selector = f.gate.selector.empty() ? "" : f.gate.selector + on(f) + ": ";
      write(where(f) + ": " + selector + "malformed: " + f.gate.malformed().message + "\n");
    } else {
      const bool live = *f.status == Status::Live;
      const std::string why = *f.status == Status::Impossible ? ": " + slip(f) : "";
      write(where(f) + ": " + f.gate.selector + on(f) + ": " + f.holds +
            (live ? "" : std::string(" (") + status_name(*f.status) + why + ")") + "\n");
    }
  }

  void fixed(const Finding& f, const std::string& what, bool done) override {
    // Reads the status without a test, so `f.status` must be set.
    write(where(f) + ": " + f.gate.selector + on(f) + ": " + status_name(*f.status) + ": " +
          (done ? what : "left as it was: " + what) + "\n");
  }

  void summary(const Tally& tally, const FixTally* fixes) override {
    write(tally_line(tally));
    if (fixes != nullptr) write(fix_line(*fixes));
  }

 private:
  void write(const std::string& s) const { to_stderr_ ? err(s) : out(s); }

  bool to_stderr_;
  std::string last_range_;
};

// Writes one object per line for each gate, not one enclosing array, so output can be read line by
// line.
class JsonReport : public Report {
 public:
  void range(const std::string&, const std::string&) override {}
  void gate(const Finding& f) override {
    std::string o = "{\"file\":" + json_string(f.raw) + ",\"line\":" + std::to_string(f.gate.line) +
                    ",\"column\":" + std::to_string(f.gate.column) +
                    ",\"selector\":" + json_string(f.gate.selector);
    // The key is left out for an item, so its absence is what marks the plain case.
    if (f.gate.site.node != Node::Item) {
      o += ",\"node\":" + json_string(node_key(f.gate.site.node));
    }
    if (!f.status) {
      o += ",\"holds\":null,\"status\":\"malformed\",\"error\":" +
           json_string(f.gate.malformed().message);
    } else {
      o += ",\"holds\":" + json_string(f.holds) + ",\"status\":\"" + status_key(*f.status) + "\"";
      if (*f.status == Status::Impossible) o += ",\"error\":" + json_string(slip(f));
    }
    out(o + "}\n");
  }
  void fixed(const Finding&, const std::string&, bool) override {}
  void summary(const Tally&, const FixTally*) override {}
};

// Malformed gates become errors and the other reported ones warnings; the tally follows as an
// ordinary line.
class GithubReport : public Report {
 public:
  void range(const std::string&, const std::string&) override {}
  void gate(const Finding& f) override {
    // These two need no action now, so they get no annotation, though the summary still counts
    // them.
    if (f.status && (*f.status == Status::Live || *f.status == Status::Unreleased)) return;
    const bool malformed = !f.status;
    const char* kind = malformed ? "error" : "warning";
    const std::string title = malformed ? "malformed toolgate gate"
                              : *f.status == Status::Impossible
                                  ? "toolgate gate with an impossible day"
                                  : std::string(status_name(*f.status)) + " toolgate gate";
    std::string message;
    const std::string selector = f.gate.selector.empty() ? "" : f.gate.selector + on(f) + ": ";
    if (malformed) {
      message = selector + f.gate.malformed().message;
    } else if (*f.status == Status::Impossible) {
      message = selector + "names a day that the calendar does not have (" + slip(f) + ")";
    } else if (*f.status == Status::Stale) {
      message =
          selector + "holds on every supported compiler (" + f.range + "), so the gate can go";
    } else {
      message =
          selector + "holds on no supported compiler (" + f.range + "), so what it guards is dead";
    }
    // Values before the second `::` need the stricter property escapes, since a comma or colon
    // there would be read as syntax.
    out(std::string("::") + kind + " file=" + github_property(f.relative) +
        ",line=" + std::to_string(f.gate.line) + ",col=" + std::to_string(f.gate.column) +
        ",title=" + github_property(title) + "::" + github_message(message) + "\n");
  }
  void fixed(const Finding&, const std::string&, bool) override {}
  void summary(const Tally& tally, const FixTally*) override { out(tally_line(tally)); }
};

}  // namespace

// Leaves `files` and `malformed` alone: a malformed gate has no status, so the caller adds to both
// itself.
void Tally::count(Status status) {
  switch (status) {
    case Status::Live: ++live; break;
    case Status::Stale: ++stale; break;
    case Status::Dead: ++dead; break;
    case Status::Unreleased: ++unreleased; break;
    case Status::Impossible: ++impossible; break;
  }
}

// One pass over the input, so the `%` of an inserted escape is not escaped again: "50%" and a line
// feed become "50%25%0A".
std::string github_message(std::string_view s) {
  std::string o;
  for (const char c : s) {
    if (c == '%') {
      o += "%25";
    } else if (c == '\r') {
      o += "%0D";
    } else if (c == '\n') {
      o += "%0A";
    } else {
      o += c;
    }
  }
  return o;
}

// The message escapes must come first: "a:b" becomes "a%3Ab", where the other order would turn it
// into "a%253Ab".
std::string github_property(std::string_view s) {
  std::string o;
  for (const char c : github_message(s)) {
    if (c == ':') {
      o += "%3A";
    } else if (c == ',') {
      o += "%2C";
    } else {
      o += c;
    }
  }
  return o;
}

// Only text heeds `to_stderr`.
std::unique_ptr<Report> make_report(Format format, bool to_stderr) {
  switch (format) {
    case Format::Text: return std::make_unique<TextReport>(to_stderr);
    case Format::Json: return std::make_unique<JsonReport>();
    case Format::Github: return std::make_unique<GithubReport>();
  }
  return nullptr;
}

}  // namespace toolgate::cli
