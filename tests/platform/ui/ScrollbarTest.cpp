#include <gtest/gtest.h>

#include "platform/ui/Scrollbar.h"
#include "support/UIFixture.h"

using namespace ml;

namespace {

class ScrollbarTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        bar = ui::CreateScrollbar(canvas->transform(), SlideDirection::LeftToRight, {1000, 40});
        bar->SetSize(0.25f);
        bar->onValueChanged.AddListener([this](float v) { changes.push_back(v); });
        Step();
        track = ScreenRect(bar);
    }
    // Screen point at a fraction of the track's length.
    Vector2 At(float t) const { return {track.x + t * track.width, track.Center().y}; }

    Scrollbar* bar = nullptr;
    Rect track;
    std::vector<float> changes;
};

TEST_F(ScrollbarTest, HandleRectFollowsValueAndSize) {
    bar->SetValue(1);
    Rect h = ScreenRect(bar->handleRect.Get());
    EXPECT_NEAR(h.x, track.x + 0.75f * track.width, 0.5f);
    EXPECT_NEAR(h.width, 0.25f * track.width, 0.5f);
    bar->SetValue(3);
    bar->SetValue(-1);
    bar->SetValueWithoutNotify(0.5f);
    EXPECT_EQ(changes, (std::vector<float>{1, 0}));
    EXPECT_TRUE(bar->handleRect->ContainsScreenPoint(At(0.5f)));
}

TEST_F(ScrollbarTest, TrackPressPagesTowardThePress) {
    // Handle over 0..0.25 of the track; a press at 0.9 pages by one handle length per step.
    Press(At(0.9f));
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.25f);
    Step(1);  // held, before the repeat delay
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.25f);
    Step(60);  // held a second: pages on until the handle covers the pointer
    Release(At(0.9f));
    EXPECT_FLOAT_EQ(bar->GetValue(), 1.f);
    EXPECT_TRUE(bar->handleRect->ContainsScreenPoint(At(0.9f)));

    // A short press moves one page only, the other way too.
    changes.clear();
    Tap(At(0.1f));
    EXPECT_EQ(changes, std::vector<float>{0.75f});
}

TEST_F(ScrollbarTest, HandleDragMovesByThePointerTravel) {
    // Grab the handle off-centre and move by 3/8 of the track: the value moves by
    // (3/8) / (1 - size) = 0.5, the handle does not jump under the pointer.
    Drag(At(0.05f), At(0.05f + 0.375f));
    EXPECT_NEAR(bar->GetValue(), 0.5f, 1e-4f);
    // A jitter after a track press is not a drag: the value keeps its one page.
    bar->SetValueWithoutNotify(0);
    Press(At(0.8f));
    Move(At(0.8f) + Vector2{3, 0});
    Release(At(0.8f) + Vector2{3, 0});
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.25f);
}

}  // namespace
