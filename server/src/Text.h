#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mapserver {

// Parameters of one request: a query string or a form-encoded body, decoded. A name given twice
// makes the whole text unreadable, so a client cannot smuggle a second value past a check.
using Params = std::map<std::string, std::string, std::less<>>;

// Undoes percent-encoding and turns '+' into a space; nothing for a broken escape.
std::optional<std::string> PercentDecode(std::string_view text);

// Reads "a=1&b=x+y" into names and values. Empty pieces ("a=1&&b=2") are skipped; a piece
// without '=' is a name with an empty value. Nothing when an escape is broken, a name or value
// is not UTF-8 or a name repeats.
std::optional<Params> ParseForm(std::string_view text);

bool IsValidUtf8(std::string_view text);
// Whether valid UTF-8 holds a control character (U+0000-U+001F, U+007F-U+009F): line breaks and
// tabs included, which would break a list row in every player's game.
bool HasControlCharacter(std::string_view text);
// Number of code points of valid UTF-8.
size_t CodePointCount(std::string_view text);

// Lower case for matching searches: Unicode's simple lower-case mapping of every code point.
// Input must be valid UTF-8.
std::string FoldCase(std::string_view text);

// A non-negative decimal integer of at most `maxValue`; no sign, no spaces.
std::optional<long long> ParseCount(std::string_view text, long long maxValue);

}  // namespace mapserver
