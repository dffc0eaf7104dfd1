// The JSON writer's forms for the values a scene can hold: shortest round-trip floats, infinities, escapes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "report/json_writer.h"
#include "support/json_value.h"

namespace quelvar {
namespace {

TEST(JsonWriter, WritesFloatsThatReadBackExactly) {
  const float values[] = {0.0f, -0.0f, 1.0f, 0.1f, -2.5f, 1e-7f, 3.4028235e38f, 1.17549435e-38f, 123456.789f};
  for (const float value : values) {
    std::string text;
    AppendFloat(text, value);
    // The comparison is exact, with no tolerance: the text must hold enough digits for strtof to
    // arrive at the same float.
    EXPECT_EQ(value, std::strtof(text.c_str(), nullptr)) << text;
  }
  std::string infinite;
  AppendFloat(infinite, std::numeric_limits<float>::infinity());
  AppendFloat(infinite, -std::numeric_limits<float>::infinity());
  AppendFloat(infinite, std::numeric_limits<float>::quiet_NaN());
  // AppendFloat adds to the end of the string, so the three results stand together. 1e999 is
  // beyond a double's range, so a reader that overflows to infinity gets the value back; NaN
  // becomes null.
  EXPECT_EQ("1e999-1e999null", infinite);
}

TEST(JsonWriter, EscapesStringsAndNestsValues) {
  JsonWriter json;
  json.BeginObject();
  json.Key("name");
  // The control byte is last because a hex escape takes every hex digit that follows it.
  json.String("tab\there \"quoted\" back\\slash\nline\x01");
  json.Key("list");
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
  // BeginArray(true) is what keeps this list on one line.
  EXPECT_NE(std::string::npos, json.Text().find("[-3, 0.5, false, null]"));
}

}  // namespace
}  // namespace quelvar
