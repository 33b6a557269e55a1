#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/EventSystem.h"
#include "platform/Input.h"
#include "platform/Screen.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UIFactory.h"
#include "support/EngineFixture.h"
#include "support/OffscreenBackend.h"

using namespace ml;
using ui::Theme;

namespace {

// Every control in its looks, laid out in cards that wrap into as many columns as fit, so the
// same gallery shows a landscape and a portrait phone screen.
struct Gallery {
    Button* primary = nullptr;
    Button* pressed = nullptr;
    Button* disabled = nullptr;
    InputField* focused = nullptr;
    Dropdown* open = nullptr;
};

class Cards {
public:
    explicit Cards(Canvas* canvas) : canvas_(canvas) {
        Rect root = canvas->RootRect();
        columns_ = std::max(1, int((root.width - kMargin) / (kCardWidth + kMargin)));
        float used = columns_ * kCardWidth + (columns_ - 1) * kMargin;
        left_ = (root.width - used) / 2;
        top_ = root.height - 130;
    }
    // A new card with a heading; controls go in rows from the top.
    Transform* Card(const std::string& heading, int rows) {
        float height = 80 + rows * kRow;
        int column = count_ % columns_;
        if (column == 0 && count_ > 0) {
            top_ -= rowHeight_ + kMargin;
            rowHeight_ = 0;
        }
        rowHeight_ = std::max(rowHeight_, height);
        ++count_;
        Image* card = ui::CreatePanel(canvas_->transform(), heading, {kCardWidth, height});
        ui::Place(card, {0, 0}, {left_ + column * (kCardWidth + kMargin), top_ - height});
        ui::RectOf(card)->pivot = {0, 0};
        Label* title =
            ui::CreateLabel(card->transform(), heading, {kCardWidth - 60, 50}, Theme::Current().fontSmall,
                            TextAnchor::MiddleLeft, Theme::Current().textMuted);
        title->bold = true;
        ui::Place(title, {0, 1}, {30, -14});
        return card->transform();
    }
    // Places a control in row `row` of a card, `x` units from its left edge.
    static void At(Component* c, int row, float x = 30) { ui::Place(c, {0, 1}, {x, -(80 + row * kRow)}); }

    static constexpr float kCardWidth = 480, kMargin = 30, kRow = 100;

private:
    Canvas* canvas_;
    int columns_ = 1, count_ = 0;
    float left_ = 0, top_ = 0, rowHeight_ = 0;
};

Gallery BuildGallery() {
    Gallery g;
    Canvas* canvas = ui::CreateCanvas("Canvas");
    Image* bg = ui::CreateImage(canvas->transform(), "Background", {0, 0}, Theme::Current().background);
    ui::Fill(bg);
    Label* title =
        ui::CreateLabel(canvas->transform(), "Marchlands controls", {900, 90}, Theme::Current().fontTitle);
    title->bold = true;
    ui::Place(title, {0.5f, 1}, {0, -20});
    Cards cards(canvas);

    Transform* buttons = cards.Card("BUTTONS", 4);
    g.primary = ui::CreateButton(buttons, "Play", {195, 84});
    Cards::At(g.primary, 0);
    g.pressed = ui::CreateButton(buttons, "Pressed", {195, 84});
    Cards::At(g.pressed, 0, 255);
    Cards::At(ui::CreateButton(buttons, "Settings", {195, 84}, ui::ButtonStyle::Secondary), 1);
    Cards::At(ui::CreateButton(buttons, "Delete", {195, 84}, ui::ButtonStyle::Danger), 1, 255);
    g.disabled = ui::CreateButton(buttons, "Locked", {195, 84});
    g.disabled->interactable = false;
    Cards::At(g.disabled, 2);
    Button* disabledSecondary = ui::CreateButton(buttons, "Upload", {195, 84}, ui::ButtonStyle::Secondary);
    disabledSecondary->interactable = false;
    Cards::At(disabledSecondary, 2, 255);
    Cards::At(ui::CreateButton(buttons, "A very long button caption", {420, 84}, ui::ButtonStyle::Secondary),
              3);

    Transform* toggles = cards.Card("TOGGLES AND SLIDERS", 5);
    Cards::At(ui::CreateToggle(toggles, "Hide scroll bar", true, {420, 56}), 0);
    Cards::At(ui::CreateToggle(toggles, "Uncensored search", false, {420, 56}), 1);
    Toggle* lockedToggle = ui::CreateToggle(toggles, "Locked option", true, {420, 56});
    lockedToggle->interactable = false;
    Cards::At(lockedToggle, 2);
    Slider* s1 = ui::CreateSlider(toggles, 0, 1, false, {420, 56});
    s1->SetValue(0.35f);
    Cards::At(s1, 3);
    Slider* s2 = ui::CreateSlider(toggles, 0, 10, true, {420, 56});
    s2->SetValue(8);
    s2->interactable = false;
    Cards::At(s2, 4);

    Transform* inputs = cards.Card("INPUT FIELDS", 3);
    Cards::At(ui::CreateInputField(inputs, "Author name", {420, 84}), 0);
    g.focused = ui::CreateInputField(inputs, "Map name", {420, 84});
    g.focused->SetTextWithoutNotify("Marchlands 你好 مرحبا");
    Cards::At(g.focused, 1);
    InputField* lockedInput = ui::CreateInputField(inputs, "Disabled field", {420, 84});
    lockedInput->interactable = false;
    Cards::At(lockedInput, 2);

    Transform* dropdowns = cards.Card("DROPDOWNS, SCROLL BAR", 3);
    Cards::At(ui::CreateDropdown(dropdowns, {"Campaign", "US elections", "AI battles"}, {420, 84}), 0);
    std::vector<std::string> teams{"Red",    "Blue", "Green", "Yellow",   "Purple",
                                   "Orange", "Cyan", "Pink",  "Spectator"};
    g.open = ui::CreateDropdown(dropdowns, teams, {420, 84});
    g.open->SetValueWithoutNotify(1);
    Cards::At(g.open, 1);
    Scrollbar* h =
        ui::CreateScrollbar(dropdowns, SlideDirection::LeftToRight, {420, Theme::Current().scrollbarWidth});
    h->SetSize(0.3f);
    h->SetValue(0.4f);
    Cards::At(h, 2);
    return g;
}

class GalleryTest : public EngineTest, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        EventSystem::Reset();
        auto backend = OffscreenBackend(GetParam().first, GetParam().second);
        if (!backend) GTEST_SKIP() << "the offscreen video driver cannot start";
        Engine::Get().SetBackend(std::move(backend));
        GameObject::Create("Camera")->AddComponent<Camera>()->backgroundColor = Theme::Current().background;
    }
    void TearDown() override {
        if (image_) SDL_FreeSurface(image_);
        EventSystem::Reset();
        EngineTest::TearDown();
        Screen::SetSize(1280, 720);
    }
    void Shoot(const std::string& name) {
        std::string path = std::string(MARCHLANDS_BINARY_DIR) + "/" + name + "_" +
                           std::to_string(Screen::width) + "x" + std::to_string(Screen::height) + ".png";
        ASSERT_TRUE(Engine::Get().GetBackend().SaveScreenshot(path));
        if (image_) SDL_FreeSurface(image_);
        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr);
        image_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
    }
    int Brightness(Vector2 screen) const {
        int x = std::clamp(int(screen.x), 0, image_->w - 1),
            y = std::clamp(image_->h - 1 - int(screen.y), 0, image_->h - 1);
        const Uint8* p = static_cast<const Uint8*>(image_->pixels) + y * image_->pitch + x * 4;
        return p[0] + p[1] + p[2];
    }
    // A point inside a button's body but off its caption.
    static Vector2 Body(const Component* c) {
        Rect r = ui::RectOf(c)->GetScreenRect();
        return {r.x + r.width * 0.06f, r.Center().y};
    }
    SDL_Surface* image_ = nullptr;
};

TEST_P(GalleryTest, EveryControlInEveryLook) {
    Gallery g = BuildGallery();
    Step(2);
    // A held press on one button, the focus in one field.
    Input::SimulatePointerDown(ui::RectOf(g.pressed)->GetScreenRect().Center());
    Step();
    g.focused->ActivateInputField();  // after the press, which took the focus away
    Step();
    Shoot("ui_gallery");
    EXPECT_LT(Brightness(Body(g.pressed)), Brightness(Body(g.primary)) - 30) << "pressed look";
    EXPECT_LT(Brightness(Body(g.disabled)), Brightness(Body(g.primary)) - 60) << "disabled look";
    EXPECT_TRUE(g.focused->IsFocused());

    // The same screen with a long dropdown list open over it.
    Input::SimulatePointerUp(ui::RectOf(g.pressed)->GetScreenRect().Center());
    Step();
    g.open->Show();
    Step(2);
    Shoot("ui_gallery_dropdown");
    ASSERT_TRUE(g.open->GetListScrollbar());
    EXPECT_TRUE(g.open->GetListScrollbar()->gameObject()->activeSelf());
    // The list is drawn over the dimmed screen: its panel is lighter than the dimmed background.
    Rect list =
        ui::RectOf(g.open->GetList()->transform().Find("Panel")->GetGameObject()->GetComponent<Image>())
            ->GetScreenRect();
    Vector2 inList{list.x + list.width * 0.9f, list.y + 4};
    EXPECT_GT(Brightness(inList), Brightness({2, 2}));
}

INSTANTIATE_TEST_SUITE_P(Screens, GalleryTest,
                         ::testing::Values(std::pair{2400, 1080}, std::pair{1080, 2400},
                                           std::pair{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
