#include "community/OneLine.h"

#include <vector>

#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/Text.h"

namespace {

// Byte offsets where each code point starts, and the text's end.
std::vector<size_t> CodePointStarts(const std::string& text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

}  // namespace

std::string OneLine(const std::string& text, float fontSize, bool bold, float width) {
    std::string line = text;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    auto fits = [&](const std::string& t) { return ml::Text::Measure(t, fontSize, bold).x <= width; };
    if (width <= 0 || fits(line)) return line;
    static const std::string kEllipsis = "\xE2\x80\xA6";
    const std::vector<size_t> starts = CodePointStarts(line);
    // The longest start of the text that fits with the ellipsis after it.
    size_t low = 0, high = starts.size() - 1;
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (fits(line.substr(0, starts[mid]) + kEllipsis))
            low = mid;
        else
            high = mid - 1;
    }
    std::string cut = line.substr(0, starts[low]);
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    return cut + kEllipsis;
}

std::string OneLine(const std::string& text, const ml::Label& label) {
    const auto* rt = label.GetComponent<ml::RectTransform>();
    return OneLine(text, label.fontSize, label.bold, rt ? rt->GetSize().x : 0);
}
