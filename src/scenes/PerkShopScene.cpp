// The perk shop: a card per perk with its picture, what it does, how many the player owns and
// the buttons for one and for ten; buying ads off below; the way home and to the skill shop.

#include "match/Perks.h"
#include "match/SafeArea.h"
#include "match/Shop1.h"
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

struct PerkCard {
    const char* name;
    const char* description;
    const char* icon;
};

constexpr PerkCard kCards[Perks::kCount] = {
    {TR("Bomb"), TR("Blows up 25 people on any tile and hurts units nearby"), "Images/PerkBomb"},
    {TR("Reinforcements"), TR("Adds 20 people to one of your tiles"), "Images/PerkReinforce"},
    {TR("Capacity"), TR("Raises the maximum of any tile by 10"), "Images/PerkCapacity"},
};

// A buy button: the amount on the left, the coin and the price on the right; returns the price
// label.
Label* BuyButton(Transform* card, const std::string& amount, Vector2 at, const std::function<void()>& onBuy,
                 ui::ButtonStyle style) {
    Button* b = ui::CreateButton(card, amount, {220, 96}, style);
    b->gameObject()->name = "Buy" + amount;
    ui::Place(b, {0.5f, 0}, at);
    if (auto* caption = b->gameObject()->GetComponentInChildren<Label>(true)) {
        ui::RectOf(caption)->anchorMax = {0.42f, 1};
        caption->bold = true;
        caption->wrap = false;
        caption->fontSize = 30;
    }
    RectTransform* price = ui::CreateRect(b->transform(), "Price", {132, 96});
    ui::Place(price, {1, 0.5f}, {-6, 0});
    b->onClick.AddListener(onBuy);
    return kit::CoinAmount(price->transform(), {132, 80}, 32);
}

}  // namespace

void BuildPerkShopScene() {
    Canvas* canvas = kit::CreateScreen();
    Transform* root = kit::SafeAreaOf(canvas);
    auto* shop = canvas->gameObject()->AddComponent<Shop1>();
    Handle<Shop1> h(shop);

    shop->coinText = kit::ScreenHeader(root, "Perk Shop", [h] {
        if (h) h->ToScene(kMainMenu);
    });

    // Three cards in a row, stacked on a portrait screen.
    kit::ShopLayout* content = kit::CreateShopContent(root, Perks::kCount);
    for (int i = 0; i < Perks::kCount; ++i) {
        Image* card =
            ui::CreatePanel(content->transform(), std::string("Perk") + std::to_string(i), {540, 680});
        content->cards.emplace_back(ui::RectOf(card));
        Transform* c = card->transform();
        Image* icon = ui::CreateImage(c, "Icon", {150, 150}, Color::White());
        icon->sprite = kCards[i].icon;
        icon->preserveAspect = true;
        icon->raycastTarget = false;
        ui::Place(icon, {0.5f, 1}, {0, -36});
        Label* name = ui::CreateLabel(c, Tools::TranslateText(kCards[i].name), {500, 70}, 50);
        name->bold = true;
        name->shrinkToFit = true;
        ui::Place(name, {0.5f, 1}, {0, -200});
        Label* what = ui::CreateLabel(c, Tools::TranslateText(kCards[i].description), {470, 130}, 30,
                                      TextAnchor::UpperCenter, ui::Theme::Current().textMuted);
        what->shrinkToFit = true;
        ui::Place(what, {0.5f, 1}, {0, -280});
        Label* owned = ui::CreateLabel(c, "", {500, 64}, 40);
        owned->bold = true;
        ui::Place(owned, {0.5f, 0}, {0, 160});
        shop->perkOwnedTexts.emplace_back(owned);
        shop->priceTexts.emplace_back(BuyButton(
            c, "+1", {-125, 40},
            [h, i] {
                if (h) h->BuySingle(i);
            },
            ui::ButtonStyle::Secondary));
        shop->bulkPricesTexts.emplace_back(BuyButton(
            c, "+10", {125, 40},
            [h, i] {
                if (h) h->BuyBulk(i);
            },
            ui::ButtonStyle::Primary));
    }

    Button* removeAds = kit::RemoveAdsButton(content->transform());
    removeAds->onClick.AddListener([h] {
        if (h) h->RemoveAds();
    });
    shop->removeAdsButton = removeAds;

    Button* skills = ui::CreateButton(content->transform(), Tools::TranslateText("Skill Shop"), {520, 104});
    skills->gameObject()->name = "ToSkillShop";
    content->footer = {ui::RectOf(removeAds), ui::RectOf(skills)};
    skills->onClick.AddListener([h] {
        if (h) h->ToScene(kSkillShop);
    });

    for (Button* b : canvas->gameObject()->GetComponentsInChildren<Button>(true)) kit::AddFeedback(b);
    canvas->gameObject()->SetActive(true);
}

}  // namespace GameScenes
