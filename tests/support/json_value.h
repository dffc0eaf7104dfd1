// A minimal JSON reader for tests of the tools' machine-readable output: parses a document into a tree of
// values that tests query by key and position. Malformed input fails the parse, so a test also checks that
// the output is well-formed JSON.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quelvar::testing {

class JsonValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  // Parses `text`; on malformed input returns false and sets `error`.
  static bool Parse(const std::string& text, JsonValue& value, std::string& error);

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  double number() const { return number_; }
  bool boolean() const { return boolean_; }
  const std::string& string() const { return string_; }
  size_t size() const { return kind_ == Kind::Array ? items_.size() : members_.size(); }
  bool Has(const std::string& key) const { return members_.count(key) != 0; }

  // Missing members and positions give a shared null value.
  const JsonValue& operator[](const std::string& key) const;
  const JsonValue& operator[](size_t index) const;

 private:
  friend class JsonParser;
  Kind kind_ = Kind::Null;
  bool boolean_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<JsonValue> items_;
  std::map<std::string, JsonValue> members_;
};

}  // namespace quelvar::testing
