// A small JSON writer for the scene reports: records break lines and indent, small ones stay on
// one line. A level nested deeper than kMaxIndentLevels is indented as that level, so that a deep file's
// JSON grows with its records and not with the square of its depth. Given a FILE, the writer writes its
// text out as it goes, a block at a time, so that what it holds stays small whatever it writes.
// Floats are written in the shortest form that reads back as the same 32-bit float; infinities as 1e999 and
// -1e999 (which JSON readers take as infinite) and NaN as null, since JSON has no words for them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quelvar {

// The levels that indent further; no file of the third-party corpus nests as deep.
inline constexpr size_t kMaxIndentLevels = 64;

class JsonWriter {
 public:
  // Without a FILE the text is kept whole, for Text(); with one it is written to it as it is made.
  explicit JsonWriter(std::FILE* out = nullptr) : file_(out) {}
  // The text made so far (without a FILE), or since the last write to the FILE.
  std::string& Text() { return out_; }
  // Writes what is held to the FILE. False when the FILE refuses it (a full disk, a closed pipe); the text
  // is dropped either way.
  bool Flush();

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

  std::FILE* file_ = nullptr;
  std::string out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

// Appends the shortest text that reads back as the same float.
void AppendFloat(std::string& out, float value);

}  // namespace quelvar
