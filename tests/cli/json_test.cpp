// The JSON reader for what cargo prints, and what the tool takes from
// `cargo metadata`: every kind of value, the strictness that keeps two
// readers of the same text from seeing different things, and the bound on
// nesting.
#include "json.hpp"

#include <gtest/gtest.h>

#include <string>

#include "metadata.hpp"

namespace toolgate::cli::test {
namespace {

using json::Value;
using Kind = json::Value::Kind;

// A value written back compactly, strings with their bytes as they are:
// what the reader understood, for comparing in a table.
std::string dump(const Value& v) {
  // There is no default case, so a compiler that warns of unhandled enumerators points here when a
  // Kind is added without a way to write it.
  switch (v.kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return v.boolean ? "true" : "false";
    // The `#` keeps the number 1 apart from the string "1", which comes out as '1'. The digits are
    // the reader's own text, so 1E9 is expected back as #1E9 and not as a computed value.
    case Kind::Number: return "#" + v.text;
    case Kind::String: return "'" + v.text + "'";
    case Kind::Array: {
      std::string s = "[";
      // The separator goes before each item but the first, so [1,2] becomes [#1,#2] and an empty
      // array stays [].
      for (std::size_t i = 0; i < v.items.size(); ++i) s += (i ? "," : "") + dump(v.items[i]);
      return s + "]";
    }
    case Kind::Object: {
      std::string s = "{";
      // Members are written in the order they are stored. The last row of WhatItReads has "b"
      // before "a", so a reader that sorted its keys would fail there.
      for (std::size_t i = 0; i < v.members.size(); ++i) {
        s += (i ? "," : "") + v.members[i].first + ":" + dump(v.members[i].second);
      }
      return s + "}";
    }
  }
  // Reached only if kind holds a value that none of the cases names; no row expects a "?".
  return "?";
}

TEST(Json, WhatItReads) {
  const struct {
    const char* text;
    const char* read;
  } cases[] = {
      {"null", "null"},
      {" true ", "true"},
      {"false", "false"},
      {"0", "#0"},
      {"-12.5e+3", "#-12.5e+3"},
      {"1E9", "#1E9"},
      {"\"\"", "''"},
      {"\"a\\\"b\\\\c\\/d\"", "'a\"b\\c/d'"},
      {"\"\\b\\f\\n\\r\\t\"", "'\b\f\n\r\t'"},
      {"\"\\u0041\\u00e9\\u20AC\"", "'A\xC3\xA9\xE2\x82\xAC'"},
      {"\"\\ud83d\\ude00\"", "'\xF0\x9F\x98\x80'"},                    // a surrogate pair
      {"\"\xC3\xA9\xF0\x9F\x98\x80\"", "'\xC3\xA9\xF0\x9F\x98\x80'"},  // UTF-8 as it is
      {"[]", "[]"},
      {"{}", "{}"},
      {"[1,[2,[3]],{}]", "[#1,[#2,[#3]],{}]"},
      {"\r\n\t{ \"b\" : [ true , null ] , \"a\" : \"x\" }\n", "{b:[true,null],a:'x'}"},
  };
  // A row passes when the dump of the parsed value equals its `read` column, so kinds, nesting and
  // decoded bytes are compared in one string.
  for (const auto& c : cases) {
    Result<Value, json::ParseError> r = json::parse(c.text);
    // The streamed message is evaluated only when the check fails, so error() is not asked of a
    // result that holds a value. A failure ends the whole test, leaving the later rows unrun.
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().why;
    EXPECT_EQ(dump(r.value()), c.read) << c.text;
  }
}

TEST(Json, WhatItRefuses) {
  const struct {
    // A std::string and not a const char*, because one row holds a NUL byte: built with its length
    // of 5, it reaches the parser whole instead of ending at the NUL.
    std::string text;
    std::size_t offset;  // where it stops
    const char* why;
  } cases[] = {
      {"", 0, "expected a value, found the end"},
      {"   ", 3, "expected a value, found the end"},
      {"nul", 0, "expected a value"},
      {"True", 0, "expected a value"},
      {"01", 1, "text after the value"},
      {"1.", 2, "expected a digit after the decimal point"},
      {".5", 0, "expected a value"},
      {"+1", 0, "expected a value"},
      {"1e", 2, "expected a digit in the exponent"},
      {"-", 0, "expected a value"},
      {"NaN", 0, "expected a value"},
      {"\"abc", 4, "unterminated string"},
      {"\"a\nb\"", 2, "a control character in a string"},
      {std::string("\"a\0b\"", 5), 2, "a control character in a string"},
      {"\"\\x\"", 2, "unknown escape"},
      {"\"\\u12g4\"", 5, "expected four hexadecimal digits after \\u"},
      {"\"\\u12\"", 3, "expected four hexadecimal digits after \\u"},
      {"\"\\ude00\"", 7, "a low surrogate without a high one"},
      {"\"\\ud83dx\"", 7, "a high surrogate without a low one"},
      {"\"\\ud83d\\u0041\"", 13, "a high surrogate without a low one"},
      {"\"\xFF\"", 1, "a string that is not UTF-8"},
      {"\"\xC0\xAF\"", 1, "a string that is not UTF-8"},          // overlong
      {"\"\xED\xA0\x80\"", 1, "a string that is not UTF-8"},      // a surrogate
      {"\"\xF4\x90\x80\x80\"", 1, "a string that is not UTF-8"},  // past U+10FFFF
      {"\"\xE2\x82\"", 1, "a string that is not UTF-8"},          // cut short
      {"[1,]", 3, "expected a value"},
      {"[1 2]", 3, "expected `,` or `]`"},
      {"[", 1, "expected a value, found the end"},
      {"{\"a\":1,}", 7, "expected a key in quotes"},
      {"{a:1}", 1, "expected a key in quotes"},
      {"{\"a\" 1}", 5, "expected `:`"},
      {"{\"a\":1 \"b\":2}", 7, "expected `,` or `}`"},
      {"{\"a\":1,\"b\":2,\"a\":3}", 0, "an object with a key twice"},
      {"[{\"k\":[],\"k\":{}}]", 1, "an object with a key twice"},
      {"{} {}", 3, "text after the value"},
      {"[] // a comment", 3, "text after the value"},
  };
  for (const auto& c : cases) {
    Result<Value, json::ParseError> r = json::parse(c.text);
    // Stops before error() is asked of a result that succeeded.
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().why, c.why) << c.text;
    EXPECT_EQ(r.error().offset, c.offset) << c.text;
  }
}

TEST(Json, NestingIsBounded) {
  const struct {
    std::size_t depth;
    // The limit itself is still read and one level more is refused, which pins the boundary from
    // both sides. The depth of 100000 has to come back as the same ordinary error, however far
    // past the limit it is.
    bool read;
  } cases[] = {{1, true}, {json::kMaxDepth, true}, {json::kMaxDepth + 1, false}, {100000, false}};
  for (const auto& c : cases) {
    // Arrays and objects are held to the same limit.
    for (const char* pair : {"[]", "{}"}) {
      std::string text;
      for (std::size_t i = 0; i < c.depth; ++i) {
        text += pair[0];
        // An object needs a key before the object inside it, but the innermost stays empty, since
        // a key without a value would be refused for another reason. Depth 2 gives {"k":{}}, where
        // the arrays give [[]].
        if (pair[0] == '{' && i + 1 < c.depth) text += "\"k\":";
      }
      text.append(c.depth, pair[1]);
      Result<Value, json::ParseError> r = json::parse(text);
      EXPECT_EQ(r.ok(), c.read) << c.depth << " " << pair;
      // The reason is compared too, so that a slip in building the text cannot pass for the
      // nesting limit.
      if (!r.ok()) {
        EXPECT_EQ(r.error().why, "nested too deep");
      }
    }
  }
}

// Lookups answer with pointers, and null stands both for a missing member and for one of the wrong
// kind.
TEST(Json, MembersByName) {
  Result<Value, json::ParseError> r = json::parse("{\"s\":\"x\",\"n\":1,\"o\":{\"s\":\"in\"}}");
  ASSERT_TRUE(r.ok());
  // A reference into the result, so `r` has to outlive `v`.
  const Value& v = r.value();
  ASSERT_NE(v.string_at("s"), nullptr);
  EXPECT_EQ(*v.string_at("s"), "x");
  EXPECT_EQ(v.string_at("n"), nullptr);  // no string
  EXPECT_EQ(v.string_at("none"), nullptr);
  ASSERT_NE(v.find("o"), nullptr);
  // Both levels have an "s": the inner lookup has to give "in", not the outer "x".
  EXPECT_EQ(*v.find("o")->string_at("s"), "in");
  EXPECT_EQ(v.find("n")->find("s"), nullptr);  // no object
}

// ---- what the tool takes from `cargo metadata --format-version 1` ---------

std::string metadata(const std::string& packages, const std::string& members) {
  // Both arguments are pasted in as raw JSON, so callers bring the quotes and commas themselves.
  // An empty string gives an empty array.
  return "{\"packages\":[" + packages + "],\"workspace_members\":[" + members +
         "],\"workspace_root\":\"/w\",\"version\":1,\"metadata\":null}";
}

// The id serves as name and as folder under /w, so "a" has its manifest at /w/a/Cargo.toml. `rest`
// follows a comma and so must not be empty.
std::string package(const std::string& id, const std::string& rest) {
  return "{\"name\":\"" + id + "\",\"id\":\"" + id + "\",\"manifest_path\":\"/w/" + id +
         "/Cargo.toml\"," + rest + "}";
}

TEST(Metadata, ThePackagesOfAWorkspace) {
  // Of the five dependencies, three are toolgate: one under its own name and two renamed to
  // tg-dev, which must be listed once, and with an underscore, as Rust code spells it. serde and
  // the renamed `other` add nothing.
  const std::string deps =
      "\"dependencies\":[{\"name\":\"serde\",\"rename\":null},{\"name\":\"toolgate\",\"rename\":"
      "null},{\"name\":\"toolgate\",\"rename\":\"tg-dev\",\"kind\":\"dev\"},{\"name\":\"other\","
      "\"rename\":\"toolgate\"},{\"name\":\"toolgate\",\"rename\":\"tg-dev\",\"target\":\"cfg(unix)"
      "\"}]";
  Result<CargoWorkspace, std::string> r = read_metadata(metadata(
      package("a", "\"edition\":\"2021\",\"rust_version\":\"1.70\"," + deps) + "," +
          package("b", "\"edition\":\"2015\",\"rust_version\":null,\"dependencies\":[]") + "," +
          // cargo before 1.58 printed no rust_version
          package("c", "\"edition\":\"2024\",\"dependencies\":[]") + "," +
          package("not-a-member", "\"edition\":\"2018\",\"dependencies\":[]"),
      "\"a\",\"b\",\"c\""));
  ASSERT_TRUE(r.ok()) << r.error();
  const CargoWorkspace& w = r.value();
  EXPECT_EQ(w.root, "/w");
  // Four packages go in and three are members, so not-a-member has to be left out. The size is
  // asserted before anything is indexed.
  ASSERT_EQ(w.packages.size(), 3u);
  const CargoPackage& a = w.packages[0];
  EXPECT_EQ(a.manifest, "/w/a/Cargo.toml");
  EXPECT_EQ(a.folder, "/w/a");
  ASSERT_TRUE(a.rust_version);
  EXPECT_EQ(release_text(*a.rust_version), "1.70");
  EXPECT_EQ(a.edition, local::Edition::E2021);
  // Each name once; `other` renamed to `toolgate` is no toolgate.
  EXPECT_EQ(a.names, (std::vector<std::string>{"toolgate", "tg_dev"}));
  // A null rust_version and one that is absent both leave the field empty.
  EXPECT_FALSE(w.packages[1].rust_version);
  EXPECT_EQ(w.packages[1].edition, local::Edition::E2015);
  EXPECT_FALSE(w.packages[2].rust_version);
  EXPECT_EQ(w.packages[2].edition, local::Edition::E2024);
}

// On Windows `\` separates the parts of cargo's paths (tests/windows); here
// it is part of a name, and kept.
TEST(Metadata, PathsAsTheWalkWritesThem) {
  // Four backslashes in the C++ source are two in the JSON and one in the path read from it. In
  // the third row the last `/` comes before `x\Cargo.toml`, so that whole part is the file's name
  // and the folder is /w.
  const struct {
    const char* manifest;  // as in the JSON
    const char* want_manifest;
    const char* want_folder;
  } cases[] = {
      {"/w/a/Cargo.toml", "/w/a/Cargo.toml", "/w/a"},
      {"/w/a\\\\b/Cargo.toml", "/w/a\\b/Cargo.toml", "/w/a\\b"},
      {"/w/x\\\\Cargo.toml", "/w/x\\Cargo.toml", "/w"},
      {"/w/./a//Cargo.toml", "/w/a/Cargo.toml", "/w/a"},
  };
  for (const auto& c : cases) {
    // Written out here because package() derives the manifest path from the id. The root is given
    // as "/w/" and expected back without its last slash.
    const std::string json =
        "{\"packages\":[{\"name\":\"a\",\"id\":\"a\",\"manifest_path\":\"" +
        std::string(c.manifest) +
        "\",\"edition\":\"2021\",\"dependencies\":[]}],\"workspace_members\":[\"a\"],"
        "\"workspace_root\":\"/w/\",\"version\":1}";
    Result<CargoWorkspace, std::string> r = read_metadata(json);
    ASSERT_TRUE(r.ok()) << json << "\n" << r.error();
    EXPECT_EQ(r.value().root, "/w") << json;
    ASSERT_EQ(r.value().packages.size(), 1u) << json;
    EXPECT_EQ(r.value().packages[0].manifest, c.want_manifest) << json;
    EXPECT_EQ(r.value().packages[0].folder, c.want_folder) << json;
  }
}

TEST(Metadata, WhatIsNotAsCargoPrintsIt) {
  // The fields that a readable package needs besides those package() writes, so that the
  // rust_version added to it is the one thing wrong in its row.
  const std::string ok = "\"edition\":\"2021\",\"dependencies\":[]";
  // The first row is 13 bytes long and breaks off after the `[`, hence byte 13. The number 1.6 is
  // refused although its digits would make a release, because rust_version has to be a string.
  const struct {
    std::string text;
    const char* error;  // the start of it
  } cases[] = {
      {"{\"packages\":[", "not JSON at byte 13: "},
      {"{\"packages\":[],\"workspace_members\":[],\"workspace_root\":\"/w\",\"version\":2}",
       "not format version 1"},
      {"{\"packages\":[],\"workspace_members\":[],\"version\":1}",
       "no workspace_root, packages or workspace_members"},
      {metadata("", "1"), "a workspace member that is no id"},
      {metadata("{\"name\":\"a\"}", "\"a\""), "a package without an id"},
      {metadata(package("a", "\"edition\":\"2021\""), "\"a\""),
       "a package without name, manifest_path, edition or dependencies"},
      {metadata(package("a", "\"edition\":\"2027\",\"dependencies\":[]"), "\"a\""),
       "edition `2027` of `a`, which this toolgate does not know"},
      {metadata(package("a", ok + ",\"rust_version\":\"latest\""), "\"a\""),
       "rust_version `latest` of `a`: expected a release like 1.56"},
      {metadata(package("a", ok + ",\"rust_version\":1.6"), "\"a\""), "rust_version `1.6` of `a`"},
      {metadata(package("a", "\"edition\":\"2021\",\"dependencies\":[{}]"), "\"a\""),
       "a dependency of `a` without a name"},
  };
  for (const auto& c : cases) {
    Result<CargoWorkspace, std::string> r = read_metadata(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    // rfind with position 0 can match only at the very start, so this asks whether the error
    // begins with the expected text.
    EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << c.text << "\n" << r.error();
  }
}

}  // namespace
}  // namespace toolgate::cli::test
