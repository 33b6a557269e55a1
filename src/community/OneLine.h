#pragma once

#include <string>

namespace ml {
class Label;
}

// Texts players wrote (map names, authors, descriptions) shown in a space of one line: line
// breaks and tabs become spaces, and a text wider than the space is cut between characters with
// "…" after it, so no listing spills over its neighbours.
std::string OneLine(const std::string& text, float fontSize, bool bold, float width);
// The same for the width and font of `label`.
std::string OneLine(const std::string& text, const ml::Label& label);
