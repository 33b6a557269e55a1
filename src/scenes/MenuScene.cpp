// The main menu: the demo map playing behind, the title, a grid of entries (play, the AI battles,
// the elections, the editor, the shops), the language choice, at the top left the coin
// balance, coins for a rewarded advertisement and the news.

#include "community/NewsMessage.h"
#include "maps/MapTemplates.h"
#include "match/SafeArea.h"
#include "menus/DesktopControls.h"
#include "menus/MenuDemo.h"
#include "menus/MenuManager.h"
#include "menus/RewardedAdButton.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/ScaleToFit.h"
#include "platform/ui/SharedTextSize.h"
#include "platform/ui/UIFactory.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"
#include "playerdata/Translator.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneKit.h"
#include "simulation/Team.h"

using namespace ml;

namespace GameScenes {

void BuildMenuScene() {
    CreateRunLongObjects();

    GameObject* world = GameObject::Create("Menu");
    world->SetActive(false);
    GameObject* camObject = GameObject::Create("Main Camera", &world->transform());
    camObject->transform().SetLocalPosition({3.6f, 0, -10});
    auto* cam = camObject->AddComponent<Camera>();
    cam->orthographicSize = 5.4f;
    cam->backgroundColor = {0.055f, 0.09f, 0.15f, 1};
    GameObject* demoObject = GameObject::Create("MenuDemo", &world->transform());
    demoObject->AddComponent<MenuDemo>()->templateName = "Menu Demo";
    auto* framing = camObject->AddComponent<kit::DemoFraming>();
    framing->demo = demoObject;

    Canvas* canvas = ui::CreateCanvas("Canvas");
    canvas->gameObject()->SetActive(false);
    RectTransform* hud = ui::CreateRect(canvas->transform(), "SafeArea", {0, 0});
    hud->Stretch();
    hud->gameObject()->AddComponent<SafeArea>();
    auto* menu = canvas->gameObject()->AddComponent<MenuManager>();
    Handle<MenuManager> h(menu);

    Image* panel = ui::CreatePanel(hud->transform(), "MenuPanel", {660, 920});
    panel->color = {0.09f, 0.105f, 0.14f, 1};  // opaque: the demo map's labels never show through
    ui::Place(panel, {1, 0.5f}, {-70, 0});
    Transform* p = panel->transform();

    Image* logo = ui::CreateImage(p, "Logo", {580, 145}, {1, 1, 1, 0.45f});  // faint, so the title reads
    logo->sprite = "Images/Logo";
    logo->raycastTarget = false;
    ui::Place(logo, {0.5f, 1}, {0, -46});
    Label* title = ui::CreateLabel(logo->transform(), "Marchlands", {580, 145}, 92);
    title->bold = true;
    ui::Fill(title);

    auto translated = [](Label* l) {
        auto* t = l->gameObject()->AddComponent<Translator>();
        t->constantUpdate = true;  // follows a language change at once
    };

    // The entries, two to a row below the wide play button; a new entry takes the next cell and
    // the panel grows to fit.
    constexpr float kGridTop = -230;
    RectTransform* entries = ui::CreateRect(p, "Entries", {620, 0});
    ui::Place(entries, {0.5f, 1}, {0, kGridTop});
    entries->gameObject()->AddComponent<SharedTextSize>();  // one text size for every entry
    kit::ButtonGrid grid(entries->transform(), 2, {301, 96}, 18);
    auto toLevels = [h](int category) {
        return [h, category] {
            if (!h) return;
            MyPlayerPrefs::SetInt(PrefKeys::kDeltaCategory, category);
            h->ToScene(kLevelSelect);
        };
    };
    Button* play = grid.Add(TR("Play"), true);
    play->onClick.AddListener([h] {
        if (h) h->ToScene(kLevelSelect);
    });
    Button* battles = grid.Add(TR("AI Battles"), false, 1);
    battles->onClick.AddListener(toLevels(2));
    Button* elections = grid.Add(TR("Elections"), false, 1);
    elections->onClick.AddListener(toLevels(1));
    Button* perkShop = grid.Add(TR("Perk Shop"), false, 1);
    perkShop->onClick.AddListener([h] {
        if (h) h->ToScene(kPerkShop);
    });
    Button* skillShop = grid.Add(TR("Skill Shop"), false, 1);
    skillShop->onClick.AddListener([h] {
        if (h) h->ToScene(kSkillShop);
    });
    // A screen not built into this game has no entry; the community browser sits beside
    // the editor.
    Button* editor = nullptr;
    if (Engine::Get().HasScene(kMapEditor)) {
        editor = grid.Add(TR("Map Editor"), false, 1);
        editor->onClick.AddListener([h] {
            if (h) h->ToScene(kMapEditor);
        });
    }
    Button* community = nullptr;
    if (Engine::Get().HasScene(kCommunity)) {
        community = grid.Add(TR("Community Maps"), false, 1);
        community->onClick.AddListener([h] {
            if (h) h->ToScene(kCommunity);
        });
    }
    Button* replays = grid.Add(TR("Replays"), false, 1);
    replays->gameObject()->name = "ReplaysButton";
    replays->onClick.AddListener([h] {
        if (h) h->ToScene(kReplays);
    });
    // Sound on or off, and leaving the game: the desktop's own habits.
    Button* sound = grid.Add(DesktopControls::SoundOn() ? TR("Sound: On") : TR("Sound: Off"), false, 1);
    sound->gameObject()->name = "SoundButton";
    if (Label* soundLabel = sound->gameObject()->GetComponentInChildren<Label>(true)) {
        Handle<Translator> soundText(soundLabel->GetComponent<Translator>());
        sound->onClick.AddListener([soundText] {
            bool on = !DesktopControls::SoundOn();
            DesktopControls::SetSoundOn(on);
            if (soundText) soundText->englishTranslation = on ? "Sound: On" : "Sound: Off";
        });
    }
    // The team colours: the game's own, or colours a colour-blind eye tells apart.
    Button* colours =
        grid.Add(CurrentTeamPalette() == TeamPalette::ColourBlindSafe ? TR("Colours: Colour-blind")
                                                                      : TR("Colours: Standard"),
                 false, 1);
    colours->gameObject()->name = "ColoursButton";
    if (Label* coloursLabel = colours->gameObject()->GetComponentInChildren<Label>(true)) {
        Handle<Translator> coloursText(coloursLabel->GetComponent<Translator>());
        colours->onClick.AddListener([coloursText] {
            const bool safe = CurrentTeamPalette() != TeamPalette::ColourBlindSafe;
            MyPlayerPrefs::SetInt(PrefKeys::kColourBlindTeams, safe ? 1 : 0);
            ApplyTeamPalette();
            if (coloursText)
                coloursText->englishTranslation = safe ? "Colours: Colour-blind" : "Colours: Standard";
        });
    }
    Button* quit = grid.Add(TR("Quit"), false, 1);
    quit->gameObject()->name = "QuitButton";
    quit->onClick.AddListener([] { Engine::Get().Quit(); });
    // Everything that builds on the game opens with the tutorial won; the editor is open from
    // the start, for players who come to make maps.
    menu->initiallyDisabledButtons = {battles, elections, perkShop, skillShop};
    if (community) menu->initiallyDisabledButtons.emplace_back(community);

    const float gridBottom = kGridTop - grid.Height();
    // The caption sits beside the dropdown: a list opening upward must not hide what it is.
    Label* languageCaption = ui::CreateLabel(p, TR("Language"), {200, 96}, 30, TextAnchor::MiddleLeft,
                                             ui::Theme::Current().textMuted);
    languageCaption->shrinkToFit = true;
    ui::Place(languageCaption, {0.5f, 1}, {-210, gridBottom - 30});
    translated(languageCaption);
    std::vector<std::string> languages = {"English", "中文",       "Français", "Español", "Deutsch", "Polski",
                                          "Русский", "Українська", "日本語",   "العربية", "हिन्दी"};
    Dropdown* language = ui::CreateDropdown(p, languages, {400, 96});
    ui::Place(language, {0.5f, 1}, {110, gridBottom - 30});
    language->maxVisibleItems = 6;
    language->onValueChanged.AddListener([h](int) {
        if (h) h->OnDropdownChanged();
    });
    menu->languageDropdown = language;
    // The panel grows with its entries and shrinks as a whole to fit the screen.
    ui::RectOf(panel)->sizeDelta = {660, -(gridBottom - 30 - 96 - 40)};
    panel->gameObject()->AddComponent<ScaleToFit>()->SetMargins(24, 24, 24, 24);

    // The news message, top left below the free coins (the panel may grow to the top right):
    // the dot marks a message not seen yet.
    // The two corner buttons share one text size.
    RectTransform* corner = ui::CreateRect(hud->transform(), "CornerButtons", {0, 0});
    corner->Stretch();
    corner->gameObject()->AddComponent<SharedTextSize>();
    Button* news = ui::CreateButton(corner->transform(), TR("News"), {330, 88}, ui::ButtonStyle::Secondary);
    news->gameObject()->name = "News";
    ui::Place(news, {0, 1}, {30, -224});
    news->onClick.AddListener([h] {
        if (h) h->OpenMessage();
    });
    translated(news->gameObject()->GetComponentInChildren<Label>(true));
    Image* dot = ui::CreateImage(news->transform(), "Dot", {30, 30}, {0.95f, 0.25f, 0.2f, 1}, 15);
    dot->raycastTarget = false;
    ui::Place(dot, {1, 1}, {8, 8});
    dot->gameObject()->SetActive(false);
    menu->messagesDot = dot;
    menu->newsButton = news;  // usable with the tutorial won and a message to show
    canvas->gameObject()->AddComponent<NewsMessage>()->menu = menu;
    framing->panel = ui::RectOf(panel);

    // Coins, top left of the screen, with the rewarded advertisement below.
    Image* coin = ui::CreateImage(hud->transform(), "Coin", {64, 64}, Color::White());
    coin->sprite = "Images/Coin";
    ui::Place(coin, {0, 1}, {36, -30});
    Label* money = ui::CreateLabel(hud->transform(), "", {300, 64}, 44, TextAnchor::MiddleLeft);
    money->bold = true;
    ui::Place(money, {0, 1}, {112, -30});
    money->gameObject()->AddComponent<kit::PreferenceLabel>()->key = PrefKeys::kMoney;
    framing->corner = {ui::RectOf(coin), ui::RectOf(money), ui::RectOf(news)};

    Button* freeCoins = ui::CreateButton(corner->transform(), "", {330, 88}, ui::ButtonStyle::Primary);
    freeCoins->gameObject()->name = "FreeCoins";
    framing->corner.emplace_back(ui::RectOf(freeCoins));
    ui::Place(freeCoins, {0, 1}, {30, -120});
    if (auto* caption = freeCoins->gameObject()->GetComponentInChildren<Label>(true)) {
        caption->text = TR("Free Coins");
        caption->shrinkToFit = true;  // on two lines where a language needs them
        ui::RectOf(caption)->anchorMin = {0.26f, 0};
        translated(caption);
    }
    Image* adCoin = ui::CreateImage(freeCoins->transform(), "Coin", {56, 56}, Color::White());
    adCoin->sprite = "Images/Coin";
    adCoin->raycastTarget = false;
    ui::Place(adCoin, {0, 0.5f}, {22, 0});
    auto* rewarded = freeCoins->gameObject()->AddComponent<RewardedAdButton>();
    Handle<RewardedAdButton> rh(rewarded);
    freeCoins->onClick.AddListener([rh] {
        if (rh) rh->SpawnPopup();
    });

    // The save notice, bottom left beside the menu panel; it takes no clicks.
    Image* notice = ui::CreatePanel(hud->transform(), "SaveNotice", {1000, 150});
    notice->color = {0.42f, 0.13f, 0.1f, 0.9f};
    notice->raycastTarget = false;
    ui::Place(notice, {0, 0}, {40, 40});
    Label* noticeText = ui::CreateLabel(notice->transform(), "", {960, 134}, 28, TextAnchor::MiddleLeft);
    noticeText->shrinkToFit = true;
    ui::Fill(noticeText, 20);
    notice->gameObject()->SetActive(false);
    menu->saveNotice = noticeText;
    menu->saveNoticePanel = notice;

    for (Button* b : canvas->gameObject()->GetComponentsInChildren<Button>(true)) kit::AddFeedback(b);
    world->SetActive(true);
    canvas->gameObject()->SetActive(true);
}

}  // namespace GameScenes
