// The tokenizer: token kinds and texts, comments, quoted strings, the end of the input, length limits and the
// positions tokens report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_context.h"
#include "parser/tokenizer.h"
#include "text/text_tokens.h"

namespace quelvar {
namespace {

// Runs short texts through NextToken and compares the result as plain strings, so that one table
// row can state a whole token stream. Scan sets up the token source and parser for a text,
// Describe turns each token into a string as it is read, and Scanned gathers the strings with the
// report, the abort flag and the end position. The last test steps the parser by hand instead,
// because the strings leave out where each token starts.
struct Scanned {
  std::vector<std::string> tokens;  // "kind:text", e.g. "name:xof", "number:0032", "{"
  LoadReport report;
  bool aborted = false;
  SourcePosition endPosition;
};

// Words keep their kind in front, so a quoted "12" (name:12) and a bare 12 (number:12) compare as
// different.
std::string Describe(const stXToken& token) {
  switch (token.kind) {
    case TOKEN_NAME:
      return std::string("name:") + token.text;
    case TOKEN_NUMBER:
      return std::string("number:") + token.text;
    case TOKEN_OPEN_BRACE:
      return "{";
    case TOKEN_CLOSE_BRACE:
      return "}";
    case TOKEN_COMMA:
      return ",";
    case TOKEN_SEMICOLON:
      return ";";
    case TOKEN_COLON:
      return ":";
    default:
      return "none";
  }
}

// Tokenizes `text` (which may hold NUL bytes) the way the loader sets the tokenizer up.
Scanned Scan(const std::string& text) {
  Scanned scanned;
  // The length stops at the first NUL: the 7 bytes of "a b\0c d" give 3, so the tokenizer is
  // handed "a b" alone.
  TextTokens tokens(text.c_str(), static_cast<int32_t>(strnlen(text.c_str(), text.size())));
  stXParser parser;
  parser.tokens = &tokens;
  parser.report = &scanned.report;
  try {
    while (const stXToken* token = NextToken(parser)) {
      scanned.tokens.push_back(Describe(*token));
    }
    // Reached only when NextToken returns null; after an abort the position keeps its initial
    // value.
    scanned.endPosition = parser.endPosition;
  } catch (const ParseAbort&) {
    // Tokens read before the abort stay in the list, and the diagnostics are already in
    // scanned.report, which the parser writes to through its pointer.
    scanned.aborted = true;
  }
  return scanned;
}

using Tokens = std::vector<std::string>;

TEST(Tokenizer, CutsTextIntoTokens) {
  const struct {
    const char* name;
    // A std::string rather than a char pointer, because two rows hold a NUL and give their length
    // of 7 explicitly.
    std::string text;
    Tokens expected;
  } cases[] = {
      {"file header", "xof 0303txt 0032", {"name:xof", "name:0303txt", "number:0032"}},
      {"tab-separated header", "xof\t0303txt\t0032\n", {"name:xof", "name:0303txt", "number:0032"}},
      {"punctuation ends a word", "Frame{", {"name:Frame", "{"}},
      {"numbers and separators", "1.0,2.0;", {"number:1.0", ",", "number:2.0", ";"}},
      {"all punctuation", "{},;:", {"{", "}", ",", ";", ":"}},
      {"numbers by their characters alone",
       "- . 1.2.3 --5 1e-006",
       {"number:-", "number:.", "number:1.2.3", "number:--5", "name:1e-006"}},
      {"guid and array size are words",
       "<3D82AB44-62DA-11CF-AB39-0020AF71E433> [nVertices]",
       {"name:<3D82AB44-62DA-11CF-AB39-0020AF71E433>", "name:[nVertices]"}},
      {"slash inside a word", "tex/wood.bmp", {"name:tex/wood.bmp"}},
      {"comment right after a word is part of it", "a//b\nc", {"name:a//b", "name:c"}},
      {"comment line leaves no trace", "a\n// note { } ;\nb", {"name:a", "name:b"}},
      {"comment at the end without a line end", "a // the end", {"name:a"}},
      {"quoted string", "\"tex.bmp\";", {"name:tex.bmp", ";"}},
      {"quoted string keeps separators", "\"a;b {c}\\d e\"", {"name:a;b {c}\\d e"}},
      {"quoted number is a name", "\"12\"", {"name:12"}},
      {"empty quoted string", "\"\" x", {"name:", "name:x"}},
      {"unclosed string runs to the end", "\"abc def", {"name:abc def"}},
      {"quote inside a word", "ab\"cd", {"name:ab\"cd"}},
      {"CR LF is white space", "a\r\nb\r\n", {"name:a", "name:b"}},
      {"NUL ends the input", std::string("a b\0c d", 7), {"name:a", "name:b"}},
      {"unclosed string stops at a NUL", std::string("\"ab\0c d", 7), {"name:ab"}},
      {"white space only", " \t\r\n ", {}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    const Scanned scanned = Scan(c.text);
    // An abort after the last expected token would leave a matching list, so it is checked
    // separately.
    EXPECT_FALSE(scanned.aborted) << c.name;
    EXPECT_EQ(c.expected, scanned.tokens) << c.name;
  }
}

TEST(Tokenizer, LimitsWordsAndStringsTo126Characters) {
  const std::string longest(126, 'w');
  EXPECT_EQ(Tokens{"name:" + longest}, Scan(longest + " ").tokens);
  // The quotes don't count towards the limit: 128 characters of input make a string of 126.
  EXPECT_EQ(Tokens{"name:" + longest}, Scan("\"" + longest + "\"").tokens);

  // Each refused item follows "x ", so it starts at column 3. The error must point there, not at
  // the character that passes the limit.
  const struct {
    const char* name;
    std::string text;
    const char* fragment;
  } refused[] = {
      {"word", "x " + std::string(127, 'w'), "at most 126 characters"},
      {"number", "x " + std::string(127, '9'), "at most 126 characters"},
      {"quoted string", "x \"" + std::string(127, 's') + "\"", "quoted string may hold at most 126"},
      {"lone slash", "x /y", "found a single '/'"},
  };
  for (const auto& c : refused) {
    const Scanned scanned = Scan(c.text);
    ASSERT_TRUE(scanned.aborted) << c.name;
    // Stops the test before diagnostics[0] is read from an empty list.
    ASSERT_EQ(1u, scanned.report.diagnostics.size()) << c.name;
    const Diagnostic& error = scanned.report.diagnostics[0];
    EXPECT_EQ(1, error.line) << c.name;
    EXPECT_EQ(3, error.column) << c.name;
    EXPECT_NE(std::string::npos, error.message.find(c.fragment)) << c.name << ": " << error.message;
  }
}

TEST(Tokenizer, ReportsWhereTokensStartAndWhereTheInputEnds) {
  Scanned scanned;
  const std::string text = "xof\r\n  Frame \"a\nb\" {\r\r}\n";
  TextTokens tokens(text.c_str(), static_cast<int32_t>(text.size()));
  stXParser parser;
  parser.tokens = &tokens;
  parser.report = &scanned.report;
  const struct {
    int line;
    int column;
  } expected[] = {{1, 1}, {2, 3}, {2, 9}, {3, 4}, {5, 1}};
  for (const auto& position : expected) {
    const stXToken* token = NextToken(parser);
    ASSERT_NE(nullptr, token);
    EXPECT_EQ(position.line, token->position.line);
    EXPECT_EQ(position.column, token->position.column);
  }
  EXPECT_EQ(nullptr, NextToken(parser));
  // The last token stays current after the end.
  EXPECT_EQ(TOKEN_CLOSE_BRACE, parser.token.kind);
  EXPECT_EQ(6, parser.endPosition.line);
  EXPECT_EQ(1, parser.endPosition.column);
  // Asking again after the end must give null again.
  EXPECT_EQ(nullptr, NextToken(parser));
}

}  // namespace
}  // namespace quelvar
