/*
 * Builds JSON text in one string buffer as callers announce keys, values and levels. Each key or
 * value first passes through BeforeValue, which uses the stack of open levels and the after-key
 * flag to choose a comma, a line break or nothing. In an object a Key is followed by one value,
 * and each Begin needs its End. With a FILE, line breaks send a full buffer out, and a final Flush
 * by the caller sends the rest.
 */
#include "report/json_writer.h"

#include "platform/float_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quelvar {

void AppendFloat(std::string& out, float value) {
  if (std::isnan(value)) {
    out += "null";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "1e999" : "-1e999";
    return;
  }
  AppendShortestFloat(out, value);
}

namespace {

// What the writer holds before it writes to its FILE.
constexpr size_t kFlushBytes = size_t{1} << 20;

}  // namespace

// Without a FILE the text stays in the buffer and the result is true.
bool JsonWriter::Flush() {
  bool written = true;
  if (file_ != nullptr && !out_.empty()) {
    written = std::fwrite(out_.data(), 1, out_.size(), file_) == out_.size();
    out_.clear();
  }
  return written;
}

// The size is checked only at line breaks, so a long inline run can take the buffer past
// kFlushBytes before it is written.
void JsonWriter::NewLine() {
  if (file_ != nullptr && out_.size() >= kFlushBytes) {
    Flush();
  }
  out_ += '\n';
  out_.append(std::min(levels_.size(), kMaxIndentLevels) * 2, ' ');
}

// A key takes the comma and line break for its pair; the value after it only clears the flag.
// Inline, Key a, Int 1, Key b, Int 2 gives {"a": 1, "b": 2}.
void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) {
    return;
  }
  Level& level = levels_.back();
  if (!level.empty) {
    out_ += level.isInline ? ", " : ",";
  }
  level.empty = false;
  if (!level.isInline) {
    NewLine();
  }
}

void JsonWriter::Open(char bracket, bool isObject, bool isInline) {
  // This must come before the push, so that the separator is chosen by the parent level and not by
  // the new one.
  BeforeValue();
  out_ += bracket;
  // Inside an inline level everything stays inline.
  const bool parentInline = !levels_.empty() && levels_.back().isInline;
  levels_.push_back(Level{isObject, isInline || parentInline});
}

void JsonWriter::Close(char bracket) {
  // Copied, because the pop ends the element's life. The pop comes before NewLine so that the
  // bracket lines up with the line that opened the level. An empty level closes at once, as [] or
  // {}.
  const Level level = levels_.back();
  levels_.pop_back();
  if (!level.empty && !level.isInline) {
    NewLine();
  }
  out_ += bracket;
}

void JsonWriter::BeginObject(bool isInline) {
  Open('{', true, isInline);
}
void JsonWriter::EndObject() {
  Close('}');
}
void JsonWriter::BeginArray(bool isInline) {
  Open('[', false, isInline);
}
void JsonWriter::EndArray() {
  Close(']');
}

void JsonWriter::Key(std::string_view key) {
  BeforeValue();
  WriteEscaped(key);
  out_ += ": ";
  afterKey_ = true;
}

void JsonWriter::String(std::string_view value) {
  BeforeValue();
  WriteEscaped(value);
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads the first byte unchecked, so `text` must not be empty.
  const unsigned char lead = byte(0);
  size_t length = 0;
  uint32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) {
      return 0;
    }
    point = (point << 6) | (byte(i) & 0x3Fu);
  }
  // E0 80 80 decodes to 0 and is refused as overlong; ED A0 80 decodes to D800, a surrogate, and
  // is refused too.
  const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
  const bool outside = point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF);
  return overlong || outside ? 0 : length;
}

}  // namespace

// Names may hold bytes of other encodings (Shift-JIS, Latin-1): a byte that is not part of well-formed UTF-8
// is written as the code point of its value, \u0080 to \u00ff, so the output stays valid JSON.
void JsonWriter::WriteEscaped(std::string_view value) {
  out_ += '"';
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      const size_t length = Utf8SequenceLength(value.substr(i));
      // Only this one byte is consumed, so decoding resumes at the very next byte.
      if (length == 0) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x",
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        out_ += escaped;
      } else {
        out_.append(value.substr(i, length));
        // The loop's own increment steps over the last byte of the sequence.
        i += length - 1;
      }
      continue;
    }
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out_ += escaped;
        } else {
          out_ += c;
        }
    }
  }
  out_ += '"';
}

void JsonWriter::Int(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Float(float value) {
  BeforeValue();
  AppendFloat(out_, value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
}

}  // namespace quelvar
