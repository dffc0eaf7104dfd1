// Counts take the integer value of a number's text, values its decimal value rounded to float, whatever the
// process locale.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "parser/number_conversion.h"

namespace quelvar {
namespace {

TEST(ParseInteger, ReadsTheLeadingIntegerAndSaturates) {
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"-7", -7},
      {"3.0", 3},
      {"0032", 32},
      {"-", 0},
      {".5", 0},
      {"--5", 0},
      {"12-3", 12},
      {"1.2.3", 1},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"4294967299", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"-99999999999", std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, ParseInteger(c.text)) << c.text;
  }
}

TEST(ParseDecimal, ReadsTheLongestDecimalPrefixRoundedToFloat) {
  const struct {
    const char* text;
    float expected;
  } cases[] = {
      {"1.0", 1.0f},    {"-2.5", -2.5f}, {"1.2.3", 1.2f}, {"-", 0.0f},   {".", 0.0f},     {".5", 0.5f},
      {"-.25", -0.25f}, {"5.", 5.0f},    {"--5", 0.0f},   {"0.1", 0.1f}, {"12-3", 12.0f}, {"0.000001", 1e-6f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, ParseDecimal(c.text)) << c.text;
  }
}

// Whatever path a text takes (digits one at a time or eight at once, the exact quotient or the general
// conversion), the value is from_chars' double rounded to float: decimals of every length of whole part and
// fraction, digits of every kind, around the point where the digits stop fitting 53 bits.
TEST(ParseDecimal, AgreesWithFromCharsOnDecimalsOfEveryLength) {
  std::mt19937 random(16);
  const auto digitString = [&](int count) {
    std::string digits;
    for (int k = 0; k < count; ++k) {
      const uint32_t kind = random() % 4;
      digits += static_cast<char>(kind == 0 ? '0' : kind == 1 ? '9' : '0' + random() % 10);
    }
    return digits;
  };
  for (int whole = 0; whole <= 18; ++whole) {
    for (int fraction = 0; fraction <= 30; ++fraction) {
      for (int sample = 0; sample < 40; ++sample) {
        std::string text = sample % 2 == 0 ? "-" : "";
        text += digitString(whole);
        text += fraction > 0 || sample % 3 == 0 ? "." : "";
        text += digitString(fraction);
        double reference = 0.0;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), reference);
        const float expected = error == std::errc() ? static_cast<float>(reference) : 0.0f;
        (void)stop;
        EXPECT_EQ(expected, ParseDecimal(text.data(), text.size())) << text;
      }
    }
  }
}

TEST(ParseDecimal, RoundsThroughDoubleAsAStoreIntoAFloatDoes) {
  // 0.50000002980232238769531250000000001 lies just above the midpoint between two floats: read into a double
  // first it rounds down to that midpoint's double, which ties to even (0.5); read straight into a float, it
  // would round up.
  EXPECT_EQ(static_cast<float>(0.50000002980232238769531250000000001),
            ParseDecimal("0.50000002980232238769531250000000001"));
}

TEST(ParseDecimal, GivesInfinityOrZeroOutOfRange) {
  const std::string huge = "1" + std::string(400, '0');
  const std::string tiny = "0." + std::string(400, '0') + "1";
  EXPECT_EQ(std::numeric_limits<float>::infinity(), ParseDecimal(huge.c_str()));
  EXPECT_EQ(-std::numeric_limits<float>::infinity(), ParseDecimal(("-" + huge).c_str()));
  EXPECT_EQ(std::numeric_limits<float>::infinity(), ParseDecimal(("1" + std::string(40, '0')).c_str()));
  EXPECT_EQ(0.0f, ParseDecimal(tiny.c_str()));
}

TEST(ParseDecimal, IgnoresTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  // Any installed locale with a decimal comma will do; when none is installed the test still checks "C".
  for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "C"}) {
    if (std::setlocale(LC_NUMERIC, locale) != nullptr) {
      EXPECT_EQ(1.5f, ParseDecimal("1.5")) << locale;
    }
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace quelvar
