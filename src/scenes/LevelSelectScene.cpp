// Level select: category and level, the place, the colour the player commands or the watching
// indicator, the reward, and the buttons to play or to copy the level into the player's maps.

#include "community/MapServer.h"
#include "community/RecordsPopup.h"
#include "maps/LevelSelect.h"
#include "maps/MapManager.h"
#include "match/SafeArea.h"
#include "menus/LockedHint.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/ScaleToFit.h"
#include "platform/ui/UIFactory.h"
#include "playerdata/Tools.h"
#include "playerdata/Translator.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneKit.h"

using namespace ml;

namespace GameScenes {

void BuildLevelSelectScene() {
    Canvas* canvas = kit::CreateScreen();
    Transform* root = kit::SafeAreaOf(canvas);
    auto* screen = canvas->gameObject()->AddComponent<LevelSelect>();
    Handle<LevelSelect> h(screen);

    Button* back = kit::IconButton(root, "BackButton", "Images/Home", {104, 104});
    ui::Place(back, {0, 1}, {24, -24});
    back->onClick.AddListener([h] {
        if (h) h->ToScene(kMainMenu);
    });

    Label* title = ui::CreateLabel(root, Tools::TranslateText("Level Select"), {900, 110}, 72);
    title->bold = true;
    ui::Place(title, {0.5f, 1}, {0, -30});

    Image* card = ui::CreatePanel(root, "Card", {1200, 760});
    ui::Place(card, {0.5f, 0.5f}, {0, -50});
    card->gameObject()->AddComponent<ScaleToFit>()->SetMargins(24, 24, 150, 24);
    Transform* c = card->transform();

    Dropdown* category =
        ui::CreateDropdown(c,
                           {Tools::TranslateText("Campaign"), Tools::TranslateText("Elections"),
                            Tools::TranslateText("AI Battles")},
                           {520, 96});
    ui::Place(category, {0, 1}, {50, -50});
    Dropdown* level = ui::CreateDropdown(c, {}, {520, 96});
    ui::Place(level, {1, 1}, {-50, -50});
    level->maxVisibleItems = 6;
    category->onValueChanged.AddListener([h](int) {
        if (h) h->OnCategoryChanged();
    });
    level->onValueChanged.AddListener([h](int) {
        if (h) h->OnDropdownChanged();
    });
    screen->categoryDropdown = category;
    screen->levelSelectDropdown = level;

    Label* place = ui::CreateLabel(c, "", {1100, 100}, 76);
    place->bold = true;
    place->shrinkToFit = true;
    ui::Place(place, {0.5f, 1}, {0, -175});
    screen->mapNameText = place;
    // The level's description: up to two lines between the name and the colour row.
    Label* about =
        ui::CreateLabel(c, "", {1100, 70}, 30, TextAnchor::MiddleCenter, ui::Theme::Current().textMuted);
    about->shrinkToFit = true;
    ui::Place(about, {0.5f, 1}, {0, -265});
    screen->mapDescriptionText = about;

    // Child 0 of "Player" is the colour swatch (shown when the player commands a team), child 1
    // the line saying the level is only watched.
    RectTransform* who = ui::CreateRect(c, "Player", {1100, 90});
    ui::Place(who, {0.5f, 1}, {0, -350});
    Image* swatch = ui::CreateImage(who->transform(), "Colour", {150, 70}, Color::White(), 16);
    ui::Place(swatch, {0.5f, 0.5f}, {90, 0});
    Label* youPlay = ui::CreateLabel(swatch->transform(), Tools::TranslateText("Your colour"), {520, 90}, 40,
                                     TextAnchor::MiddleRight, ui::Theme::Current().textMuted);
    ui::Place(youPlay, {0, 0.5f}, {-560, 0});
    Label* watching =
        ui::CreateLabel(who->transform(), Tools::TranslateText("You watch this battle"), {1100, 90}, 40,
                        TextAnchor::MiddleCenter, ui::Theme::Current().textMuted);
    ui::Fill(watching);
    screen->playerColor = swatch;

    Image* coin = ui::CreateImage(c, "Coin", {72, 72}, Color::White());
    coin->sprite = "Images/Coin";
    ui::Place(coin, {0.5f, 1}, {-70, -470});
    Label* reward = ui::CreateLabel(c, "", {300, 80}, 56, TextAnchor::MiddleLeft);
    reward->bold = true;
    ui::Place(reward, {0.5f, 1}, {0, -466});
    ui::RectOf(reward)->pivot = {0, 1};  // the number starts right of the coin
    ui::RectOf(reward)->anchoredPosition = {-20, -466};
    screen->rewardText = reward;
    // The level's records on the map server, right of the reward.
    Button* records =
        ui::CreateButton(c, Tools::TranslateText("Records"), {280, 84}, ui::ButtonStyle::Secondary);
    ui::Place(records, {0.5f, 1}, {420, -460});
    records->onClick.AddListener([h] {
        Dropdown* levels = h ? h->levelSelectDropdown.Get() : nullptr;
        if (!levels) return;
        const int level = levels->GetValue();
        const bool listed = level >= 0 && level < static_cast<int>(levels->options.size());
        RecordsPopup::Open(MapServer::BuiltInRecordKey(MapManager::mapCategory, level),
                           listed ? levels->options[static_cast<size_t>(level)].text : std::string());
    });
    Label* best = ui::CreateLabel(c, "", {1100, 60}, 36, TextAnchor::MiddleCenter, {1, 0.84f, 0.3f, 1});
    best->shrinkToFit = true;
    ui::Place(best, {0.5f, 1}, {0, -585});
    screen->bestTimeText = best;

    Button* play = ui::CreateButton(c, Tools::TranslateText("Play"), {460, 118});
    ui::Place(play, {0.5f, 0}, {250, 50});
    play->onClick.AddListener([h] {
        if (h) h->StartGame();
    });
    Button* copy =
        ui::CreateButton(c, Tools::TranslateText("Copy to My Maps"), {460, 118}, ui::ButtonStyle::Secondary);
    ui::Place(copy, {0.5f, 0}, {-250, 50});
    copy->onClick.AddListener([h] {
        if (h) h->DownloadMap();
    });
    screen->playButton = play;
    screen->downloadButton = copy;
    // Both are greyed for a level not open yet.
    LockedHint::Attach(play, TR("Win the level before it first"));
    LockedHint::Attach(copy, TR("Win the level before it first"));

    for (Button* b : canvas->gameObject()->GetComponentsInChildren<Button>(true)) kit::AddFeedback(b);
    canvas->gameObject()->SetActive(true);
}

}  // namespace GameScenes
