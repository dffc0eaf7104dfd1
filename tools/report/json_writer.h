// A small JSON writer for the scene reports: records break lines and indent, small ones stay on
// one line.
// Floats are written in the shortest form that reads back as the same 32-bit float; infinities as 1e999 and
// -1e999 (which JSON readers take as infinite) and NaN as null, since JSON has no words for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quelvar {

class JsonWriter {
 public:
  std::string& Text() { return out_; }

  // Objects and arrays written "inline" stay on one line; others put each member on its own line.
  void BeginObject(bool isInline = false);
  void EndObject();
  void BeginArray(bool isInline = false);
  void EndArray();

  void Key(std::string_view key);
  void String(std::string_view value);
  void Int(int64_t value);
  void Float(float value);
  void Bool(bool value);
  void Null();

 private:
  struct Level {
    bool isObject;
    bool isInline;
    bool empty = true;
  };
  void Open(char bracket, bool isObject, bool isInline);
  void Close(char bracket);
  void BeforeValue();
  void WriteEscaped(std::string_view value);
  void NewLine();

  std::string out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

// Appends the shortest text that reads back as the same float.
void AppendFloat(std::string& out, float value);

}  // namespace quelvar
