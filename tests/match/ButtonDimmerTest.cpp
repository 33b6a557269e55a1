#include <gtest/gtest.h>

#include "match/ButtonDimmer.h"
#include "support/UIFixture.h"

using namespace ml;

namespace {

class ButtonDimmerTest : public UITest {
protected:
    // A themed button (background image, label child) with an extra icon image.
    void Build(bool interactable) {
        button = ui::CreateButton(canvas->transform(), "Play");
        button->interactable = interactable;
        icon = ui::CreateImage(button->transform(), "Icon", {40, 40}, Color{1, 0.5f, 0});
        dimmer = button->gameObject()->AddComponent<ButtonDimmer>();
        dimmer->includeAllChildren = true;
        label = button->transform()->GetChild(0)->GetGameObject()->GetComponent<Label>();
        background = button->GetComponent<Image>();
    }
    void ExpectAlphas(float text, float image) {
        EXPECT_FLOAT_EQ(label->color.a, text);
        EXPECT_FLOAT_EQ(icon->color.a, image);
        EXPECT_FLOAT_EQ(background->color.a, image);
    }
    Button* button = nullptr;
    ButtonDimmer* dimmer = nullptr;
    Label* label = nullptr;
    Image* icon = nullptr;
    Image* background = nullptr;
};

TEST_F(ButtonDimmerTest, PressedAndDisabledAlphas) {
    Build(true);
    Step();
    EXPECT_EQ(dimmer->dimImages.size(), 2u);  // background and icon
    EXPECT_EQ(dimmer->dimTexts.size(), 1u);
    Color iconColour = icon->color;

    Press(Centre(button));
    ExpectAlphas(0.7f, 0.7f);
    EXPECT_EQ(icon->color.WithAlpha(1), iconColour);  // only alpha changes
    Release(Centre(button));
    ExpectAlphas(1, 1);

    button->interactable = false;
    Step();
    ExpectAlphas(0.55f, 0.5f);
    // Pressing a disabled button changes nothing ...
    Press(Centre(button));
    Release(Centre(button));
    ExpectAlphas(0.55f, 0.5f);
    // ... and enabling it again brings everything back.
    button->interactable = true;
    Step();
    ExpectAlphas(1, 1);
}

TEST_F(ButtonDimmerTest, StartsDimmedWhenCreatedDisabled) {
    Build(false);
    Step();
    ExpectAlphas(0.55f, 0.5f);
}

TEST_F(ButtonDimmerTest, ListedEntriesStayAndDestroyedOnesAreSkipped) {
    Build(true);
    dimmer->dimImages.emplace_back(icon);  // listed by the scene as well
    Label* other = ui::CreateLabel(canvas->transform(), "Elsewhere", {100, 40});
    dimmer->dimTexts.emplace_back(other);
    Step();
    EXPECT_EQ(dimmer->dimImages.size(), 3u);  // icon twice
    Destroy(icon->gameObject());
    button->interactable = false;
    Step();
    EXPECT_FLOAT_EQ(other->color.a, 0.55f);
    EXPECT_FLOAT_EQ(background->color.a, 0.5f);
}

}  // namespace
