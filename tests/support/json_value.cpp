/*
 * Reads JSON text by recursive descent into a tree of JsonValue nodes, which Parse starts and the
 * two subscript operators then query. One cursor, pos_, moves forward over the text, and each step
 * that succeeds leaves it just behind what it consumed, where the next step continues. A step that
 * fails records a message and returns false, its callers pass the false straight up, and Document
 * adds the offset at which the cursor stopped.
 */
#include "support/json_value.h"

#include <cstdlib>

namespace quelvar::testing {

// Writes JsonValue's private fields directly, as its friend. An instance reads one document,
// because pos_ and error_ are not reset.
class JsonParser {
 public:
  explicit JsonParser(const std::string& text) : text_(text) {}

  // Only whitespace may follow the root value: "{} x" reads the object, skips the space and fails
  // with "trailing text at offset 3".
  bool Document(JsonValue& value, std::string& error) {
    if (!Value(value, 0)) {
      error = error_ + " at offset " + std::to_string(pos_);
      return false;
    }
    SkipSpace();
    if (pos_ != text_.size()) {
      error = "trailing text at offset " + std::to_string(pos_);
      return false;
    }
    return true;
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\t' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool Fail(const char* what) {
    error_ = what;
    return false;
  }
  // The comparison is clipped at the end of the text, so a cut-off "tru" is unequal instead of
  // read past the end. What follows the word is left to the caller: in "truex" the literal matches
  // and the "x" then fails as trailing text.
  bool Literal(const char* word) {
    const std::string w(word);
    if (text_.compare(pos_, w.size(), w) != 0) {
      return Fail("bad literal");
    }
    pos_ += w.size();
    return true;
  }
  // Expects pos_ on the opening quote and leaves it behind the closing one. The unescaped bytes
  // are appended to `out`, so it must come in empty.
  bool String(std::string& out) {
    ++pos_;  // opening quote
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      // Without the cast, bytes from 0x80 up, as in UTF-8 text, would be negative where char is
      // signed and be rejected as control characters.
      if (static_cast<unsigned char>(c) < 0x20) {
        return Fail("control character in string");
      }
      if (c == '\\') {
        if (pos_ >= text_.size()) {
          return Fail("bad escape");
        }
        const char e = text_[pos_++];
        switch (e) {
          case 'n':
            c = '\n';
            break;
          case 'r':
            c = '\r';
            break;
          case 't':
            c = '\t';
            break;
          case '"':
          case '\\':
          case '/':
            c = e;
            break;
          case 'u':
            if (pos_ + 4 > text_.size()) {
              return Fail("bad unicode escape");
            }
            c = static_cast<char>(std::strtol(text_.substr(pos_, 4).c_str(), nullptr, 16));
            pos_ += 4;
            break;
          default:
            return Fail("bad escape");
        }
      }
      out += c;
    }
    // The loop stops at a closing quote or at the end of the text, and only the latter is an
    // error.
    if (pos_ >= text_.size()) {
      return Fail("unterminated string");
    }
    ++pos_;
    return true;
  }
  bool Value(JsonValue& value, int depth) {
    // Each nesting level is a further recursive call, so the limit bounds the stack that an input
    // can use. The root has depth 0: 1001 nested arrays still parse, and one more fails.
    if (depth > 1000) {
      return Fail("too deep");
    }
    SkipSpace();
    if (pos_ >= text_.size()) {
      return Fail("unexpected end");
    }
    const char c = text_[pos_];
    if (c == '{') {
      value.kind_ = JsonValue::Kind::Object;
      ++pos_;
      SkipSpace();
      // The empty object is handled before the loop, because the loop demands a key on every
      // round. That also makes the trailing comma in {"a":1,} an error.
      if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      for (;;) {
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != '"') {
          return Fail("expected a key");
        }
        std::string key;
        if (!String(key)) {
          return false;
        }
        SkipSpace();
        if (pos_ >= text_.size() || text_[pos_] != ':') {
          return Fail("expected ':'");
        }
        ++pos_;
        if (!Value(value.members_[key], depth + 1)) {
          return false;
        }
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == ',') {
          ++pos_;
          continue;
        }
        if (pos_ < text_.size() && text_[pos_] == '}') {
          ++pos_;
          return true;
        }
        return Fail("expected ',' or '}'");
      }
    }
    if (c == '[') {
      value.kind_ = JsonValue::Kind::Array;
      ++pos_;
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        return true;
      }
      for (;;) {
        // The element is added first and then filled in place. The reference stays valid because
        // the nested call adds only to the element's own children.
        value.items_.emplace_back();
        if (!Value(value.items_.back(), depth + 1)) {
          return false;
        }
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == ',') {
          ++pos_;
          continue;
        }
        if (pos_ < text_.size() && text_[pos_] == ']') {
          ++pos_;
          return true;
        }
        return Fail("expected ',' or ']'");
      }
    }
    if (c == '"') {
      value.kind_ = JsonValue::Kind::String;
      return String(value.string_);
    }
    if (c == 't' || c == 'f') {
      value.kind_ = JsonValue::Kind::Bool;
      value.boolean_ = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      value.kind_ = JsonValue::Kind::Null;
      return Literal("null");
    }
    // Whatever matched no case above is tried as a number. strtod needs the terminating NUL that
    // c_str() supplies, and the distance it moved is the length consumed: 6 for "-2.5e3,".
    const char* start = text_.c_str() + pos_;
    char* end = nullptr;
    value.number_ = std::strtod(start, &end);
    if (end == start) {
      return Fail("expected a value");
    }
    value.kind_ = JsonValue::Kind::Number;
    pos_ += static_cast<size_t>(end - start);
    return true;
  }

  // Held by reference, so the text must outlive the parser.
  const std::string& text_;
  size_t pos_ = 0;
  std::string error_;
};

// The reset matters because parsing adds to the items and members already there. After a failure
// `value` keeps whatever was read before the error.
bool JsonValue::Parse(const std::string& text, JsonValue& value, std::string& error) {
  value = JsonValue();
  return JsonParser(text).Document(value, error);
}

// The null value is static, so the returned reference stays valid and lookups can be chained:
// v["a"]["b"] is null when "a" is missing. A value that is not an object has no members and gives
// null too.
const JsonValue& JsonValue::operator[](const std::string& key) const {
  static const JsonValue kNull;
  const auto found = members_.find(key);
  return found == members_.end() ? kNull : found->second;
}

const JsonValue& JsonValue::operator[](size_t index) const {
  static const JsonValue kNull;
  return index < items_.size() ? items_[index] : kNull;
}

}  // namespace quelvar::testing
