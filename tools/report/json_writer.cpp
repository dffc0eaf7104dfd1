#include "report/json_writer.h"

#include "platform/float_text.h"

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

void JsonWriter::NewLine() {
  out_ += '\n';
  out_.append(levels_.size() * 2, ' ');
}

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
  BeforeValue();
  out_ += bracket;
  // Inside an inline level everything stays inline.
  const bool parentInline = !levels_.empty() && levels_.back().isInline;
  levels_.push_back(Level{isObject, isInline || parentInline});
}

void JsonWriter::Close(char bracket) {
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

void JsonWriter::WriteEscaped(std::string_view value) {
  out_ += '"';
  for (const char c : value) {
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
