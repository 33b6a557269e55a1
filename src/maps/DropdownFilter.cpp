#include "maps/DropdownFilter.h"

#include <algorithm>
#include <cstdlib>

#include <utf8proc.h>

#include "platform/GameObject.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Scrollbar.h"

namespace {

// Cleans a text for comparison: Unicode case folding with compatibility normalisation, so that
// "ОКРУГА" finds "округа", "États" finds "états" and a precomposed letter its decomposed spelling.
// Text that is not valid UTF-8 is compared as it is.
std::string Fold(const std::string& s) {
    utf8proc_uint8_t* out = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(s.data()), static_cast<utf8proc_ssize_t>(s.size()), &out,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT |
                                       UTF8PROC_CASEFOLD | UTF8PROC_IGNORE));
    if (n < 0) return s;
    std::string folded(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
    std::free(out);
    return folded;
}

}  // namespace

void DropdownFilter::Start() {
    dropdown = GetComponent<ml::Dropdown>();
}

void DropdownFilter::Update() {
    ml::InputField* in = inputField.Get();
    if (!in) return;
    const bool focused = in->IsFocused();
    if (!focused && !in->GetText().empty() && deltaFocused) FilterDropdown(in->GetText());
    deltaFocused = focused;
}

int DropdownFilter::MatchIndex(const std::vector<std::string>& options, const std::string& input) {
    if (input.empty()) return -1;
    const std::string needle = Fold(input);
    std::vector<std::string> folded;
    folded.reserve(options.size());
    for (const std::string& o : options) folded.push_back(Fold(o));
    for (size_t i = 0; i < folded.size(); ++i)
        if (folded[i].starts_with(needle)) return static_cast<int>(i);
    for (size_t i = 0; i < folded.size(); ++i)
        if (folded[i].find(needle) != std::string::npos) return static_cast<int>(i);
    return -1;
}

float DropdownFilter::ScrollValueFor(int index, int count) {
    // Three options or fewer never need scrolling: stay at the top.
    if (count <= 3) return 1;
    float v = 1.f - static_cast<float>(index) / static_cast<float>(count - 3);
    return std::clamp(v, 0.f, 1.f);
}

void DropdownFilter::FilterDropdown(const std::string& input) {
    ml::Dropdown* d = dropdown.Get();
    if (!d || input.empty()) return;
    std::vector<std::string> texts;
    texts.reserve(d->options.size());
    for (const auto& o : d->options) texts.push_back(o.text);
    const int index = MatchIndex(texts, input);
    if (index < 0) return;
    d->Show();
    if (ml::Scrollbar* s = d->GetListScrollbar(); s && s->gameObject()->ActiveInHierarchy())
        s->SetValue(ScrollValueFor(index, static_cast<int>(texts.size())));
}
