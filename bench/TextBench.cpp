// What laying text out costs as it grows: a name or list reply of 10 KB, 100 KB and 1 MB, with
// spaces (wrapped at a label's width), without any (one long word) and in Arabic with digits,
// each against the 10 KB text of its kind as the reference. Linear work gives ratios near 10
// and 100; the old layout, which measured the rest of the text for every line, grew with the
// square. Also the fitting of a label (shrink, then ellipsis) of the 1 MB text.

#include <cstdio>
#include <string>

#include "BenchStats.h"
#include "platform/Text.h"

namespace {

std::string Repeat(const std::string& piece, size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += piece;
    return out;
}

// Each run changes the first byte, so no run finds the last one's layout in the cache.
double Median(std::string text, float width, int repeats) {
    char mark = 'a';
    return bench::Time(repeats,
                       [&] {
                           text[0] = mark = mark == 'z' ? 'a' : char(mark + 1);
                           ml::Text::Layout(text, 20, false, width);
                       })
        .Median();
}

}  // namespace

int main() {
    struct Kind {
        const char* name;
        std::string piece;
    } kinds[] = {
        {"words", "Marchlands community map "},
        {"one word", "Marchlandscommunitymap"},
        {"Arabic with digits", "خريطة المجتمع 25 "},
    };
    std::printf("Text layout, 20 px wrapped at 400 px\n");
    for (const Kind& kind : kinds) {
        const double reference = Median(Repeat(kind.piece, 10'000), 400, 5);
        std::printf("  %-20s 10 KB %8.2f ms\n", kind.name, reference * 1e3);
        for (size_t bytes : {size_t(100'000), size_t(1'000'000)}) {
            const double t = Median(Repeat(kind.piece, bytes), 400, 3);
            std::printf("  %-20s %4zu KB %8.2f ms  ratio to 10 KB %7.1f (linear: %zu)\n", kind.name,
                        bytes / 1000, t * 1e3, t / reference, bytes / 10'000);
        }
    }
    ml::TextFit fit;
    fit.pixelSize = 24;
    fit.boxWidth = 300;
    fit.boxHeight = 40;
    fit.wrap = false;
    const std::string huge = Repeat("Marchlands community map ", 1'000'000);
    const double fitted = bench::Time(1, [&] { ml::Text::Fit(huge, fit); }).Median();
    std::printf("  fitting 1 MB into a one-line label: %.2f ms\n", fitted * 1e3);
    return 0;
}
