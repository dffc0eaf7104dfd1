// The JSON writer's forms for the values a scene can hold: shortest round-trip floats, infinities, escapes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "report/json_writer.h"
#include "support/json_value.h"

namespace quelvar {
namespace {

// Each text is parsed back with strtof and must give the same float. The values span the range:
// 3.4028235e38 is the largest finite float and 1.17549435e-38 the smallest normal one.
TEST(JsonWriter, WritesFloatsThatReadBackExactly) {
  const float values[] = {0.0f, -0.0f, 1.0f, 0.1f, -2.5f, 1e-7f, 3.4028235e38f, 1.17549435e-38f, 123456.789f};
  for (const float value : values) {
    std::string text;
    AppendFloat(text, value);
    EXPECT_EQ(value, std::strtof(text.c_str(), nullptr)) << text;
  }
  std::string infinite;
  AppendFloat(infinite, std::numeric_limits<float>::infinity());
  AppendFloat(infinite, -std::numeric_limits<float>::infinity());
  AppendFloat(infinite, std::numeric_limits<float>::quiet_NaN());
  // The three calls append to one string with no separator between them. JSON has no word for
  // infinity, so it is written as 1e999, a valid number that overflows a double to infinity when
  // read; NaN has no such number and becomes null.
  EXPECT_EQ("1e999-1e999null", infinite);
}

TEST(JsonWriter, EscapesStringsAndNestsValues) {
  JsonWriter json;
  json.BeginObject();
  json.Key("name");
  json.String("tab\there \"quoted\" back\\slash\nline\x01");
  json.Key("list");
  // Passing true keeps the array on one line, which the last check of this test relies on; the
  // default in the next test breaks lines.
  json.BeginArray(true);
  json.Int(-3);
  json.Float(0.5f);
  json.Bool(false);
  json.Null();
  json.EndArray();
  json.Key("empty");
  json.BeginObject();
  json.EndObject();
  json.EndObject();
  testing::JsonValue value;
  std::string error;
  ASSERT_TRUE(testing::JsonValue::Parse(json.Text(), value, error)) << error << "\n" << json.Text();
  EXPECT_EQ("tab\there \"quoted\" back\\slash\nline\x01", value["name"].string());
  EXPECT_EQ(4u, value["list"].size());
  EXPECT_EQ(-3, value["list"][0].number());
  EXPECT_TRUE(value["list"][3].IsNull());
  EXPECT_NE(std::string::npos, json.Text().find("[-3, 0.5, false, null]"));
}

// Levels past kMaxIndentLevels are indented as that level; the levels above it as always. Written to a
// FILE as it goes, the text is the same as kept whole.
TEST(JsonWriter, IndentsDeepLevelsNoFurtherAndWritesAsItGoes) {
  const auto write = [](JsonWriter& json) {
    for (int level = 0; level < 100; ++level) {
      json.BeginArray();
    }
    json.Int(7);
    for (int level = 0; level < 100; ++level) {
      json.EndArray();
    }
  };
  JsonWriter kept;
  write(kept);
  const std::string& text = kept.Text();
  EXPECT_EQ(text.substr(0, 6), "[\n  [\n");
  // The 64th bracket sits at level 63 behind 126 spaces and the 65th at level 64 behind 128. From
  // there the indent stays at 128, so no run of 129 spaces may occur.
  EXPECT_NE(text.find("\n" + std::string(2 * 63, ' ') + "[\n" + std::string(2 * 64, ' ') + "["),
            std::string::npos);
  EXPECT_EQ(text.find(std::string(2 * 64 + 1, ' ')), std::string::npos);
  testing::JsonValue value;
  std::string error;
  ASSERT_TRUE(testing::JsonValue::Parse(text, value, error)) << error;

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  JsonWriter streamed(file);
  write(streamed);
  EXPECT_TRUE(streamed.Flush());
  EXPECT_TRUE(streamed.Text().empty());
  std::rewind(file);
  // One byte more than expected is asked for, so a file with extra text at its end fails the
  // comparison instead of being cut to fit.
  std::string read(text.size() + 1, '\0');
  read.resize(std::fread(read.data(), 1, read.size(), file));
  std::fclose(file);
  EXPECT_EQ(read, text);
}

}  // namespace
}  // namespace quelvar
