// The renderer's record of where the screen is one flat colour: what it answers after pixels
// were drawn over must never claim a colour for a pixel that may have changed.

#include <gtest/gtest.h>

#include <vector>

#include "platform/FlatRegions.h"

using ml::FlatRegions;

namespace {

constexpr uint32_t kBackground = 0x101820ff, kPanel = 0x303840ff;

struct Ask {
    FlatRegions::Box box;
    bool known;
    uint32_t colour;
};

void ExpectAnswers(const FlatRegions& flat, const std::vector<Ask>& asks, const char* what) {
    for (const Ask& a : asks) {
        uint32_t colour = 0;
        bool known = flat.ColourOf(a.box, colour);
        EXPECT_EQ(known, a.known) << what << ": box " << a.box.x0 << "," << a.box.y0 << " - " << a.box.x1
                                  << "," << a.box.y1;
        if (known && a.known) {
            EXPECT_EQ(colour, a.colour) << what;
        }
    }
}

TEST(FlatRegionsTest, WhatIsDrawnOverIsForgottenAndTheWidestPiecesAroundItAreKept) {
    FlatRegions flat;
    flat.Add({0, 0, 400, 300}, kBackground);
    flat.Forget({100, 100, 200, 150});  // something drawn in the middle
    ExpectAnswers(flat,
                  {
                      {{0, 0, 400, 100}, true, kBackground},    // the whole width above it
                      {{0, 150, 400, 300}, true, kBackground},  // below it
                      {{0, 0, 100, 300}, true, kBackground},    // the whole height left of it
                      {{200, 0, 400, 300}, true, kBackground},  // right of it
                      {{150, 120, 160, 130}, false, 0},         // inside it
                      {{90, 90, 110, 110}, false, 0},           // across its corner
                      {{0, 0, 400, 300}, false, 0},             // around it
                      {{50, 50, 250, 99}, true, kBackground},   // just clear of it
                      {{50, 50, 250, 101}, false, 0},           // a row into it
                      {{0, 0, 101, 300}, false, 0},             // a column into it
                      {{199, 0, 400, 300}, false, 0},
                      {{0, 149, 400, 300}, false, 0},
                  },
                  "one box forgotten");

    // A panel drawn around the hole: its inside is its colour, what it covered is forgotten.
    flat.Forget({20, 20, 380, 280});
    flat.Add({30, 30, 370, 270}, kPanel);
    flat.Add({40, 25, 360, 275}, kPanel);  // the arms of a rounded panel overlap
    ExpectAnswers(flat,
                  {
                      {{35, 35, 365, 265}, true, kPanel},
                      {{45, 26, 355, 274}, true, kPanel},
                      {{10, 10, 40, 40}, false, 0},  // across the panel's edge
                      {{0, 0, 400, 19}, true, kBackground},
                      {{0, 281, 400, 300}, true, kBackground},
                      {{0, 0, 0, 0}, false, 0},  // an empty box is nowhere
                  },
                  "a panel over it");
}

TEST(FlatRegionsTest, ThinPiecesAreLetGoAndThereAreNeverTooManyToCheck) {
    FlatRegions flat;
    flat.Add({0, 0, 100, 100}, kBackground);
    flat.Forget({2, 0, 100, 100});  // leaves a strip two pixels wide
    EXPECT_TRUE(flat.Empty());

    flat.Add({0, 0, 1000, 1000}, kBackground);
    for (int i = 0; i < 40; ++i) flat.Forget({20 * i + 10, 20 * i + 10, 20 * i + 15, 20 * i + 15});
    EXPECT_LE(flat.Size(), 32u);
    uint32_t colour = 0;
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(flat.ColourOf({20 * i + 10, 20 * i + 10, 20 * i + 15, 20 * i + 15}, colour)) << i;
}

}  // namespace
