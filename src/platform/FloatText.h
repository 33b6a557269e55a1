#pragma once

#include <string>

namespace ml {

// Locale-free, exact text for numbers in the game's text formats (map documents, the skill
// table), the same in every build: where the standard library has floating-point to_chars and
// from_chars they are used, elsewhere the portable versions below give the same text.
namespace FloatText {

// The shortest text that reads back as the same float, as std::to_chars(float) writes it: fixed
// or scientific notation, whichever is shorter (fixed on a tie); "-0" for negative zero, "inf",
// "-inf" and "nan" for the rest.
std::string Shortest(float value);
// The same, made from the C library's correctly rounded printf and strtof only.
std::string ShortestPortable(float value);

// Reads the decimal number that fills [first, last) (JSON number syntax: no sign but '-', no
// space, no hexadecimal) as the nearest double; false when the text is not such a number or is
// out of range.
bool ParseDouble(const char* first, const char* last, double& out);

}  // namespace FloatText

}  // namespace ml
