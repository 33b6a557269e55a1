#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/Screen.h"
#include "support/EngineFixture.h"

namespace {

using namespace ml;

class CanvasTest : public EngineTest {};

void ExpectSame(const Rect& a, const Rect& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
}

// Inside a drawing pass each element's rectangle and matrix are worked out once; they are the
// values worked out afresh, and a change made between passes shows in the next one.
TEST_F(CanvasTest, ADrawingPassKeepsLayoutValuesOnlyUntilItEnds) {
    GameObject* root = GameObject::Create("Canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    GameObject* panel = GameObject::Create("Panel", &root->transform());
    auto* panelRect = panel->AddComponent<RectTransform>();
    panelRect->SetAnchors({0.1f, 0.2f}, {0.7f, 0.9f});
    panelRect->sizeDelta = {-30, 12};
    panel->transform().SetLocalRotation(12);
    GameObject* between = GameObject::Create("NoRect", &panel->transform());  // no rectangle of its own
    GameObject* label = GameObject::Create("Label", &between->transform());
    auto* labelRect = label->AddComponent<RectTransform>();
    labelRect->anchoredPosition = {7, -3};
    labelRect->SetAnchors({0, 0}, {1, 0.5f});

    const Rect rect = labelRect->LocalRect(), screen = labelRect->GetScreenRect();
    RectTransform::BeginDrawingPass();
    ExpectSame(labelRect->LocalRect(), rect);
    ExpectSame(labelRect->GetScreenRect(), screen);
    ExpectSame(labelRect->LocalRect(), rect);  // asked again: the kept value
    RectTransform::EndDrawingPass();

    panelRect->sizeDelta = {40, -8};
    panel->transform().SetLocalRotation(-20);
    const Rect changed = labelRect->GetScreenRect();
    EXPECT_NE(changed.width, screen.width);
    RectTransform::BeginDrawingPass();
    ExpectSame(labelRect->GetScreenRect(), changed);
    RectTransform::EndDrawingPass();
}

}  // namespace
