// Conversions of number texts, with the results of the C library's atoi and atof but independent of the
// process locale (a viewer's GUI toolkit may switch LC_NUMERIC to a locale whose decimal mark is a comma).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelvar {

// An optional minus sign and the digits after it, up to the first other character; 0 when there are no digits
// ("3.0" gives 3, "-" gives 0). A value beyond the 32-bit range saturates, so that a count like 4294967299
// fails its range check instead of reading as 3.
int32_t ParseInteger(const char* text);

// The longest leading part of the text that forms a decimal number, rounded to a 32-bit float; 0 when there
// is none ("1.2.3" gives 1.2, "-" gives 0). Too large a magnitude gives an infinity of its sign, too small a
// zero.
float ParseDecimal(const char* text);

// The same conversions of the `length` characters at `text`, which need no NUL after them: what the readers
// use on a number read straight from the file's text.
int32_t ParseInteger(const char* text, size_t length);
float ParseDecimal(const char* text, size_t length);

// Rounds a double to float as a store into a float does, to nearest, without the undefined conversion of an
// out-of-range double: magnitudes from the midpoint between the largest float and 2^128 upwards round to an
// infinity of their sign. The text's decimals and a binary file's doubles are rounded so alike.
float RoundToFloat(double value);

}  // namespace quelvar
