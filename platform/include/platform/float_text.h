// Text of a float in the shortest form that reads back as the same 32-bit float ("0.1", "1", "-2.5e-07");
// infinities and NaN as "inf", "-inf" and "nan".
#pragma once

#include <string>

namespace quelvar {

void AppendShortestFloat(std::string& out, float value);
std::string ShortestFloat(float value);

}  // namespace quelvar
