// The skill shop: a card per skill with what it gives now, its level, a bar with the next
// level's share previewed behind it and the upgrade button with its price; buying ads off and,
// in developer mode, the unlock and coin actions; the way home and to the perk shop.

#include "match/SafeArea.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIFactory.h"
#include "playerdata/Tools.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneKit.h"
#include "simulation/Shop2.h"

using namespace ml;

namespace GameScenes {

namespace {

constexpr const char* kSkillNames[Shop2::kSkillCount] = {TR("Unit Speed"), TR("Production")};
constexpr const char* kSkillIcons[Shop2::kSkillCount] = {"Images/Speed", "Images/Perks"};
constexpr Vector2 kBarSize{900, 44};

// A bar growing from its left end, scaled by the shop.
GameObject* Bar(Transform* track, const std::string& name, Color color) {
    Image* bar = ui::CreateImage(track, name, kBarSize, color, kBarSize.y * 0.5f);
    bar->raycastTarget = false;
    ui::Place(bar, {0, 0.5f});
    return bar->gameObject();
}

}  // namespace

void BuildSkillShopScene() {
    Canvas* canvas = kit::CreateScreen();
    Transform* root = kit::SafeAreaOf(canvas);
    auto* shop = canvas->gameObject()->AddComponent<Shop2>();
    Handle<Shop2> h(shop);

    shop->coinText = kit::ScreenHeader(root, "Skill Shop", [h] {
        if (h) h->ToScene(kMainMenu);
    });

    // One card per skill, one above the other.
    kit::ShopLayout* content = kit::CreateShopContent(root, 1);
    content->gap = 30;
    for (int i = 0; i < Shop2::kSkillCount; ++i) {
        Image* card =
            ui::CreatePanel(content->transform(), std::string("Skill") + std::to_string(i), {1640, 300});
        content->cards.emplace_back(ui::RectOf(card));
        Transform* c = card->transform();
        Image* icon = ui::CreateImage(c, "Icon", {120, 120}, Color::White());
        icon->sprite = kSkillIcons[i];
        icon->preserveAspect = true;
        icon->raycastTarget = false;
        ui::Place(icon, {0, 0.5f}, {40, 0});
        Label* name =
            ui::CreateLabel(c, Tools::TranslateText(kSkillNames[i]), {560, 70}, 48, TextAnchor::MiddleLeft);
        name->bold = true;
        name->shrinkToFit = true;
        ui::Place(name, {0, 1}, {200, -30});
        Label* display =
            ui::CreateLabel(c, "", {600, 64}, 40, TextAnchor::MiddleLeft, ui::Theme::Current().accent);
        display->bold = true;
        display->shrinkToFit = true;
        ui::Place(display, {0, 1}, {200, -110});
        Label* level =
            ui::CreateLabel(c, "", {300, 70}, 40, TextAnchor::MiddleRight, ui::Theme::Current().textMuted);
        level->shrinkToFit = true;
        ui::Place(level, {0, 1}, {800, -30});

        Image* track = ui::CreateImage(c, "Track", kBarSize, ui::Theme::Current().track, kBarSize.y * 0.5f);
        track->raycastTarget = false;
        ui::Place(track, {0, 0}, {200, 56});
        GameObject* preview = Bar(track->transform(), "NextLevel", ui::Theme::Current().accentSoft);
        GameObject* bar = Bar(track->transform(), "Level", ui::Theme::Current().accent);

        // Child 0 is the caption "Max Level" goes to; the price sits beside it.
        Button* upgrade = ui::CreateButton(c, "", {380, 150});
        upgrade->gameObject()->name = "Upgrade";
        ui::Place(upgrade, {1, 0.5f}, {-40, 0});
        // The coin belongs to the price, so it goes with it at the top level.
        Label* price = ui::CreateLabel(upgrade->transform(), "", {200, 100}, 50, TextAnchor::MiddleLeft);
        price->bold = true;
        price->shrinkToFit = true;
        ui::Place(price, {0.5f, 0.5f}, {50, 0});
        Image* coin = ui::CreateImage(price->transform(), "Coin", {64, 64}, Color::White());
        coin->sprite = "Images/Coin";
        coin->raycastTarget = false;
        ui::Place(coin, {0, 0.5f}, {-84, 0});
        upgrade->onClick.AddListener([h, i] {
            if (h) h->UpgradeSkill(i);
        });

        shop->skillDisplayTexts.emplace_back(display);
        shop->skillLevelTexts.emplace_back(level);
        shop->upgradePriceTexts.emplace_back(price);
        shop->skillLevelBars.emplace_back(bar);
        shop->skillLevelUpgradeBars.emplace_back(preview);
    }

    Button* removeAds = kit::RemoveAdsButton(content->transform());
    removeAds->onClick.AddListener([h] {
        if (h) h->RemoveAds();
    });
    shop->removeAdsButton = removeAds;

    Button* perks = ui::CreateButton(content->transform(), Tools::TranslateText("Perk Shop"), {520, 104});
    perks->gameObject()->name = "ToPerkShop";
    content->footer = {ui::RectOf(removeAds), ui::RectOf(perks)};
    perks->onClick.AddListener([h] {
        if (h) h->ToScene(kPerkShop);
    });

    // Developer actions, removed by the shop outside developer mode.
    Button* unlock =
        ui::CreateButton(root, Tools::TranslateText("Unlock All"), {300, 80}, ui::ButtonStyle::Danger);
    ui::Place(unlock, {0, 0}, {30, 200});
    unlock->onClick.AddListener([h] {
        if (h) h->UnlockAll();
    });
    Button* money =
        ui::CreateButton(root, Tools::TranslateText("All Money"), {300, 80}, ui::ButtonStyle::Danger);
    ui::Place(money, {0, 0}, {30, 300});
    money->onClick.AddListener([h] {
        if (h) h->AllMoney();
    });
    shop->developerActions = {unlock->gameObject(), money->gameObject()};

    for (Button* b : canvas->gameObject()->GetComponentsInChildren<Button>(true)) kit::AddFeedback(b);
    canvas->gameObject()->SetActive(true);
}

}  // namespace GameScenes
