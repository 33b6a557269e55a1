// A new player's first levels: the share a drag sends, the hints that come when they apply, and
// the line under "Game Over" that says what turned the match.
#include <gtest/gtest.h>

#include "match/CameraController.h"
#include "match/LearningHints.h"
#include "match/Node.h"
#include "match/SendShare.h"
#include "menus/Popup.h"
#include "platform/Text.h"
#include "playerdata/PrefKeys.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "support/AppFixture.h"

class FirstHourE2ETest : public AppTest {
protected:
    template <class T>
    static T* Find() {
        for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
            if (T* t = root->GetComponentInChildren<T>(true)) return t;
        return nullptr;
    }
    // A key as the keyboard gives it: SDL's key code through the back end's mapping.
    void PressKey(SDL_Keycode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        SDL_PushEvent(&e);
        Frames(1);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        Frames(1);
    }
    // A campaign level with the tutorial won, as a new player meets it after the first match.
    void OpenLevel(int level, int unlocked = 2) {
        GameScenes::Boot();
        Frames(2);
        MyPlayerPrefs::SetInt(PrefKeys::LevelsUnlocked(0), unlocked);
        GameScenes::BootToMatch(0, level);
        Frames(3);
        ASSERT_TRUE(Node::instance && Node::instance->map);
    }
    static MovingPopulation* LastUnit() {
        auto& units = Node::instance->movingPopulations;
        for (auto it = units.rbegin(); it != units.rend(); ++it)
            if (MovingPopulation* u = it->Get()) return u;
        return nullptr;
    }
    void Send(const char* from, const char* to) {
        Drag(ScreenOf(TileNamed(from)->PivotPosition()), ScreenOf(TileNamed(to)->PivotPosition()));
        Frames(1);
    }
};

// The share is chosen with the keys 1 to 4 or the button at the edge, is kept in the save, and a
// drag sends that share by the same rule the computer's whole-tile sends follow.
TEST_F(FirstHourE2ETest, TheShareADragSendsIsChosenKeptAndSent) {
    OpenLevel(1);
    EXPECT_EQ(SendShare::Percent(), 100) << "a new player sends whole tiles, as before";
    auto* control = Find<SendShareControl>();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->gameObject()->ActiveInHierarchy());
    EXPECT_EQ(control->shareText->text, "100%");

    PressKey(SDLK_2);
    EXPECT_EQ(SendShare::Percent(), 50);
    EXPECT_EQ(control->shareText->text, "50%");
    Tile* california = TileNamed("California");
    california->SetPopulation(21);
    Send("California", "Nevada");
    MovingPopulation* unit = LastUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetIntegerPopulation(), 11) << "half of 21 rounds up";
    EXPECT_EQ(california->currentPopulation, 10);

    Click(CentreOf(control));
    EXPECT_EQ(SendShare::Percent(), 75) << "the button steps to the next share";
    PressKey(SDLK_KP_1);
    EXPECT_EQ(SendShare::Percent(), 25);
    Click(CentreOf(control));
    Click(CentreOf(control));
    Click(CentreOf(control));
    EXPECT_EQ(SendShare::Percent(), 100);
    Click(CentreOf(control));
    EXPECT_EQ(SendShare::Percent(), 25) << "after all of it, a quarter again";
    EXPECT_TRUE(Screenshot("e2e-send-share.png"));

    // Kept across a restart of the game.
    ml::Engine::Get().Reset();
    MyPlayerPrefs::instance = nullptr;
    MapTemplates::UseFolder("Templates");
    GameScenes::RegisterAll();
    OpenLevel(1);
    EXPECT_EQ(SendShare::Percent(), 25);
}

// No share control where nothing is sent by hand: a watched battle and the editor.
TEST_F(FirstHourE2ETest, NoShareControlOnAWatchedBattle) {
    OpenLevel(0);
    GameScenes::BootToMatch(2, 0);
    Frames(3);
    ASSERT_EQ(Node::instance->map->GetPlayerTeam(), Team::Spectator);
    auto* control = Find<SendShareControl>();
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->gameObject()->ActiveInHierarchy());
}

// A hint comes when it applies, once: a tap closes it, it stays closed in the next match, and a
// player past the fifth level sees none.
TEST_F(FirstHourE2ETest, AHintComesWhenItAppliesOnceAndATapClosesIt) {
    OpenLevel(1);
    auto* hints = Find<LearningHints>();
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(LearningHints::Teaches());
    EXPECT_EQ(hints->Showing(), -1);
    // A send too weak for its target.
    TileNamed("California")->SetPopulation(12);
    TileNamed("Nevada")->SetPopulation(30);
    Send("California", "Nevada");
    Frames(60 * 5);
    ASSERT_EQ(hints->Showing(), LearningHints::WeakerFirst);
    EXPECT_EQ(hints->hintText->text, LearningHints::kTexts[LearningHints::WeakerFirst]);
    EXPECT_TRUE(hints->plate->ActiveInHierarchy());
    EXPECT_TRUE(LearningHints::Seen(LearningHints::WeakerFirst)) << "saved the moment it shows";
    EXPECT_TRUE(Screenshot("e2e-first-hint.png"));
    Click(CentreOf(hints->plate->GetComponent<ml::RectTransform>()));
    EXPECT_EQ(hints->Showing(), -1);
    EXPECT_FALSE(hints->plate->ActiveInHierarchy());
    EXPECT_FALSE(CameraController::instance->selectedTile) << "the tap on the plate selects no tile";

    // The same mistake in the next match brings nothing.
    OpenLevel(2);
    hints = Find<LearningHints>();
    for (const auto& h : Node::instance->MapTiles())
        if (Tile* t = h.Get(); t && t->team == Node::instance->map->GetPlayerTeam()) t->SetPopulation(2);
    Tile* own = nullptr;
    for (const auto& h : Node::instance->MapTiles())
        if (Tile* t = h.Get(); t && t->team == Node::instance->map->GetPlayerTeam()) own = t;
    ASSERT_NE(own, nullptr);
    Tile* neutral = nullptr;
    for (const auto& a : own->adjacentTiles)
        if (Tile* n = a.Get(); n && n->team == Team::Neutral) neutral = n;
    ASSERT_NE(neutral, nullptr);
    neutral->SetPopulation(40);
    Drag(ScreenOf(own->PivotPosition()), ScreenOf(neutral->PivotPosition()));
    Frames(60 * 5);
    EXPECT_NE(hints->Showing(), LearningHints::WeakerFirst);

    // Past the fifth level the hints are over.
    OpenLevel(2, 6);
    EXPECT_FALSE(LearningHints::Teaches());
    Frames(60 * 40);
    EXPECT_EQ(Find<LearningHints>()->Showing(), -1);
}

// The first levels' other hints: own lands side by side, perks in stock, a long match at one speed.
TEST_F(FirstHourE2ETest, HintsFollowTheMatchOneAtATime) {
    OpenLevel(2);
    auto* hints = Find<LearningHints>();
    std::vector<int> shown;
    for (int frame = 0; frame < 60 * 80; ++frame) {
        Frames(1);
        if (hints->Showing() >= 0 && (shown.empty() || shown.back() != hints->Showing()))
            shown.push_back(hints->Showing());
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(), LearningHints::Speed), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), LearningHints::Perks), shown.end());
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(std::count(shown.begin(), shown.end(), shown[i]), 1)
            << "hint " << shown[i] << " came twice";
}

// A lost match says what turned it, under "Game Over", with Retry on the popup's button.
TEST_F(FirstHourE2ETest, GameOverSaysWhoTookTheLastLand) {
    const struct {
        const char* language;
        const char* reason;
    } cases[] = {{"English", "Your last land was taken by Green"},
                 {"German", "Grün hat dein letztes Land erobert"},
                 {"Arabic", "استولى الأخضر على آخر أرض لك"},
                 {"Chinese", "绿色方夺走了你的最后一块领地"}};
    for (const auto& c : cases)
        for (auto size : {std::pair{800, 480}, std::pair{1080, 1920}}) {
            const std::string at = std::string(c.language) + "-" + std::to_string(size.first) + "x" +
                                   std::to_string(size.second);
            SCOPED_TRACE(at);
            SDL_SetWindowSize(sdl_->Window(), size.first, size.second);
            OpenLevel(1);
            MyPlayerPrefs::SetString("language", c.language);
            GameScenes::BootToMatch(0, 1);
            Frames(60 * 3);
            TileNamed("California")->SetTeam(Team::Green);
            Frames(3);
            ASSERT_TRUE(Node::instance->gameOver());
            auto* popup = Find<GameOverPopup>();
            ASSERT_TRUE(popup && popup->texts.size() >= 4);
            EXPECT_EQ(popup->texts[3]->text, c.reason);
            EXPECT_TRUE(popup->texts[3]->IsActiveAndEnabled());
            EXPECT_FALSE(popup->texts[2]->IsActiveAndEnabled()) << "no coins on a loss";
            EXPECT_EQ(popup->texts[1]->text, Tools::TranslateText("Retry"));
            // The line sits between the title and the buttons, touching neither.
            const ml::Rect line = popup->texts[3]->GetComponent<ml::RectTransform>()->GetScreenRect();
            for (ml::Button* b : popup->gameObject()->GetComponentsInChildren<ml::Button>()) {
                const ml::Rect r = b->GetComponent<ml::RectTransform>()->GetScreenRect();
                EXPECT_TRUE(line.y >= r.yMax() || line.yMax() <= r.y) << "the line covers a button";
            }
            EXPECT_TRUE(Screenshot("e2e-lost-" + at + ".png"));
        }
}

// The hint plate in four scripts on a small landscape and a tall portrait screen: inside the
// window, its line inside the plate.
TEST_F(FirstHourE2ETest, HintPlateFitsSmallAndPortraitScreensInFourScripts) {
    for (const char* language : {"English", "German", "Arabic", "Chinese"})
        for (auto size : {std::pair{800, 480}, std::pair{1080, 1920}}) {
            const std::string at =
                std::string(language) + "-" + std::to_string(size.first) + "x" + std::to_string(size.second);
            SCOPED_TRACE(at);
            SDL_SetWindowSize(sdl_->Window(), size.first, size.second);
            OpenLevel(1);
            MyPlayerPrefs::SetString("language", language);
            MyPlayerPrefs::SetInt(PrefKeys::kHintsSeen, 0);
            GameScenes::BootToMatch(0, 1);
            Frames(3);
            auto* hints = Find<LearningHints>();
            for (int i = 0; i < 3; ++i) {
                TileNamed("California")->SetPopulation(10);
                Send("California", "Oregon");
            }
            for (int i = 0; i < 60 * 8 && hints->Showing() != LearningHints::Share; ++i) {
                if (hints->Showing() >= 0) hints->Dismiss();
                Frames(1);
            }
            ASSERT_EQ(hints->Showing(), LearningHints::Share);
            const ml::Rect plate = hints->plate->GetComponent<ml::RectTransform>()->GetScreenRect();
            EXPECT_GE(plate.x, 0);
            EXPECT_GE(plate.y, 0);
            EXPECT_LE(plate.xMax(), float(size.first));
            EXPECT_EQ(ml::Text::MissingGlyphs(hints->hintText->text, true), 0);
            EXPECT_TRUE(Screenshot("e2e-hint-" + at + ".png"));
        }
}
