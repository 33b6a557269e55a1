#include "match/PopulationBoxes.h"

#include <gtest/gtest.h>

#include <limits>

using ml::Rect;

// Boxes a damaged layout puts absurdly far away or makes absurdly big are not placed, even the
// ones that must show, and they take no room from the readable ones.
TEST(PopulationBoxesTest, AbsurdBoxesAreNotPlaced) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Rect> boxes = {
        {1.1e19f, 10, 40, 20},  // a quintillion pixels to the right
        {10, -7.2e20f, 40, 20}, {nan, 10, 40, 20},
        {0, 0, inf, 20},        {-1e9f, -1e9f, 2e9f, 2e9f},  // covers the screen, and every other box
        {10, 10, 40, 20},                                    // readable
        {100, 10, 40, 20},
    };
    const std::vector<Rect> tiles(boxes.size(), Rect{0, 0, 4e9f, 4e9f});
    const std::vector<bool> always = {true, true, true, true, true, false, false};
    const std::vector<bool> shown = PopulationBoxes::Place(boxes, tiles, always, 18, 1.1f);
    EXPECT_EQ(shown, (std::vector<bool>{false, false, false, false, false, true, true}));
}
