#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Transform.h"

namespace ml {
class Button;
class Canvas;
class Label;
class RectTransform;
class Slider;
}  // namespace ml

// Small building blocks the game's scenes share on top of the UI builders.
namespace GameScenes::kit {

// A round-cornered button showing a white icon from Resources/Images.
ml::Button* IconButton(ml::Transform* parent, const std::string& name, const std::string& icon,
                       ml::Vector2 size);
// A screen of the menus: a main camera in the theme's background colour and the scene's "Canvas"
// holding a stretched "SafeArea" rectangle. The canvas is built asleep; wake it when the screen is
// complete so that every component starts with its fields set.
ml::Canvas* CreateScreen();
// The safe-area rectangle of a canvas made by CreateScreen, where the screen's controls go.
ml::Transform* SafeAreaOf(ml::Canvas* canvas);
// The pressed and disabled looks and the click sound every button of the game has.
void AddFeedback(ml::Button* button);

// The top of a screen of its own: a home button at the top left calling `home`, the title in
// the middle and the coin balance at the top right. Returns the coin label (filled by the
// screen's own component).
ml::Label* ScreenHeader(ml::Transform* root, const std::string& englishTitle, std::function<void()> home);

// The body of a list screen laid out for a landscape screen of 1080 units: on a narrower or
// shorter one it shrinks as a whole, kept at the top. It holds a home button at the top left
// calling `home` and the title; the screen's controls go in the returned body.
ml::Transform* ListScreenBody(ml::Transform* root, const std::string& englishTitle,
                              std::function<void()> home);

// A coin icon and a number, centred on a rectangle of `size` under `parent`; the number is
// the returned label.
ml::Label* CoinAmount(ml::Transform* parent, ml::Vector2 size, float fontSize);
// The shops' "Remove Ads" button with its price, bottom left of the screen; the caller binds it.
ml::Button* RemoveAdsButton(ml::Transform* parent);

// Lays buttons out in rows of `columns` from the top of a rectangle: a new entry takes the next
// cell, so screens with many entries (the main menu) grow a row at a time. The first entry of a
// row may span the whole row.
class ButtonGrid {
public:
    ButtonGrid(ml::Transform* parent, int columns, ml::Vector2 cell, float gap);
    // The centre of the next cell (its size into `size` when given); `wide` takes a row of its
    // own. Skipping a cell leaves its place free.
    ml::Vector2 Next(bool wide, ml::Vector2* size = nullptr);
    // A button in the next cell with a caption that follows the language at once.
    ml::Button* Add(const std::string& englishCaption, bool wide = false, int style = 0);
    float Height() const;

private:
    ml::Transform* parent_;
    int columns_;
    ml::Vector2 cell_;
    float gap_;
    int row_ = 0, column_ = 0;
};

// Shows an integer preference (the coin balance) on the label of its object, every frame.
class PreferenceLabel : public ml::ComponentT<PreferenceLabel> {
public:
    std::string key;
    void Update() override;
    std::string TypeName() const override { return "PreferenceLabel"; }
};

// Shows a slider's value on the label of its object, every frame (whole numbers without decimals,
// others with two), so values set from code without events show too.
class SliderValueLabel : public ml::ComponentT<SliderValueLabel> {
public:
    ml::Handle<ml::Slider> slider;
    void Update() override;
    std::string TypeName() const override { return "SliderValueLabel"; }
};

// Lays out a shop's cards and the buttons below them on its object (a rectangle under the
// screen's header, scaled to fit by a ScaleToFit), for the shape of the screen: the cards side
// by side up to `columns` in a row, and fewer, stacked, where that lets them be larger (portrait
// phones); the footer buttons in a row, or one above the other when the cards stack. Follows
// every change of the screen's size.
class ShopLayout : public ml::ComponentT<ShopLayout> {
public:
    std::vector<ml::Handle<ml::RectTransform>> cards;   // all of one size
    std::vector<ml::Handle<ml::RectTransform>> footer;  // buttons, left to right
    int columns = 1;
    float gap = 50;
    float headerHeight = 170;  // the screen's header above, kept clear
    float footerHeight = 24;   // kept clear below (a status line)

    void Awake() override { Arrange(); }
    void Update() override { Arrange(); }
    std::string TypeName() const override { return "ShopLayout"; }
    // Places everything now for the current screen (the engine calls it every frame).
    void Arrange();
};

// Frames the main menu's demo map, on the camera it sits on, in the part of the screen the menu
// leaves free: beside or below the panel and clear of the corner buttons, whichever shows the map
// largest. Follows every change of the screen's shape and every new deal of the demo.
class DemoFraming : public ml::ComponentT<DemoFraming> {
public:
    ml::Handle<ml::GameObject> demo;                    // the demo's object; its map is below it
    ml::Handle<ml::RectTransform> panel;                // the menu panel
    std::vector<ml::Handle<ml::RectTransform>> corner;  // the corner buttons and the coin balance
    float margin = 16;                                  // pixels kept around the map

    void Update() override;
    std::string TypeName() const override { return "DemoFraming"; }
};

// Puts a shop's content under a rectangle with a ShopLayout and a ScaleToFit; the caller adds the
// cards and footer buttons to it (as children of the returned rectangle). `footerHeight` is the
// room kept free at the bottom of the screen.
ShopLayout* CreateShopContent(ml::Transform* root, int columns, float footerHeight = 24);

}  // namespace GameScenes::kit
