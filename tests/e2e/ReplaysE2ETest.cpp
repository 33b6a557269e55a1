#include <gtest/gtest.h>

#include "bot/PlayerBot.h"
#include "maps/LevelSelect.h"
#include "maps/ReplayStore.h"
#include "match/MatchReplay.h"
#include "match/Node.h"
#include "menus/Popup.h"
#include "menus/ReplaysScreen.h"
#include "platform/SpriteRenderer.h"
#include "platform/ui/Dropdown.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"
#include "simulation/GameMap.h"
#include "support/AppFixture.h"

class ReplaysE2ETest : public AppTest {
protected:
    void TearDown() override {
        MatchReplay::Stop();
        AppTest::TearDown();
    }
    static ml::GameObject* Active(const std::string& name) {
        ml::GameObject* g = ml::GameObject::Find(name);
        return g && g->ActiveInHierarchy() ? g : nullptr;
    }
    static std::string LabelText(const ml::Handle<ml::Label>& h) { return h ? h->text : std::string(); }
    void OpenReplaysFromMenu() {
        GameScenes::Boot();
        Frames(3);
        ml::Button* entry = ButtonWithText("Replays");
        ASSERT_TRUE(entry) << "the main menu has a Replays entry";
        Click(CentreOf(entry));
        Frames(3);
        ASSERT_EQ(ml::Engine::Get().ActiveSceneIndex(), GameScenes::kReplays);
    }
    ReplaysScreen* Screen() {
        ml::GameObject* canvas = ml::GameObject::Find("Canvas");
        return canvas ? canvas->GetComponent<ReplaysScreen>() : nullptr;
    }
};

// The Replays entry of the main menu opens an empty list that says so; a won match is then
// listed with its map, result and time and marked as the map's best, the win popup said it was
// a new best and level select shows the time. Pressing the row watches it: the banner names the
// map, perks and rating are gone, the speed button names the replay's speed, the player's sends
// flash, and the minute jumps move the replay's clock both ways.
TEST_F(ReplaysE2ETest, AWinIsListedWatchedAndSoughtThrough) {
    ASSERT_NO_FATAL_FAILURE(OpenReplaysFromMenu());
    ReplaysScreen* screen = Screen();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->emptyText && screen->emptyText->gameObject()->ActiveInHierarchy());
    EXPECT_EQ(screen->emptyText->text, "No match has been recorded yet. Every match you play is kept here.");
    EXPECT_FALSE(Active("Replay0"));
    EXPECT_TRUE(Screenshot("e2e-replays-empty.png"));

    PlayerBot::Options options;
    options.seed = 11;
    ASSERT_EQ(PlayerBot::PlayLevel(0, 3, options).result, PlayerBot::Result::Win);
    Frames(2);
    ml::GameObject* newBest = Active("NewBest");
    ASSERT_TRUE(newBest) << "the win popup says the first win of a map is its best";
    EXPECT_EQ(newBest->GetComponent<ml::Label>()->text, "New best time!");
    EXPECT_TRUE(Screenshot("e2e-replays-new-best.png"));
    const float won = ReplayStore::List().at(0).replay.gameSeconds;

    MyPlayerPrefs::SetInt(PrefKeys::kDeltaCategory, 0);
    ml::Engine::Get().LoadSceneNow(GameScenes::kLevelSelect);
    Frames(3);
    auto* select = ml::GameObject::Find("Canvas")->GetComponentInChildren<LevelSelect>();
    ASSERT_TRUE(select && select->levelSelectDropdown);
    select->levelSelectDropdown->SetValue(3);
    Frames(2);
    EXPECT_EQ(LabelText(select->bestTimeText), "Best time: " + ReplayStore::Clock(won));
    select->levelSelectDropdown->SetValue(2);
    Frames(2);
    EXPECT_EQ(LabelText(select->bestTimeText), "") << "a level never won shows no time";

    ASSERT_NO_FATAL_FAILURE(OpenReplaysFromMenu());
    screen = Screen();
    ASSERT_TRUE(screen && !screen->rows.empty());
    ASSERT_TRUE(Active("Replay0"));
    EXPECT_FALSE(Active("Replay1"));
    EXPECT_EQ(LabelText(screen->rows[0].map), "Big Sky");
    EXPECT_NE(LabelText(screen->rows[0].details).find("Won · " + ReplayStore::Clock(won)), std::string::npos)
        << LabelText(screen->rows[0].details);
    EXPECT_TRUE(screen->rows[0].best && screen->rows[0].best->gameObject()->ActiveInHierarchy());
    EXPECT_TRUE(Screenshot("e2e-replays-list.png"));

    Click(CentreOf(screen->rows[0].button.Get()));
    Frames(3);
    ASSERT_TRUE(MatchReplay::Watching());
    ASSERT_TRUE(Node::instance && Node::instance->map);
    EXPECT_FALSE(Node::instance->perksButton) << "a watcher has no perks to drop";
    EXPECT_FALSE(Node::instance->likeButton);
    ml::GameObject* panel = Active("ReplayPanel");
    ASSERT_TRUE(panel);
    bool bannerShown = false;
    for (ml::Label* l : panel->GetComponentsInChildren<ml::Label>())
        bannerShown |= l->text == "Replay: Big Sky";
    EXPECT_TRUE(bannerShown);

    ml::GameObject* speed = Active("SpeedButton");
    ASSERT_TRUE(speed);
    for (int i = 0; i < 3; ++i) Click(CentreOf(speed->GetComponent<ml::Button>()));
    Frames(2);
    EXPECT_EQ(MatchReplay::Speed(), 8);
    EXPECT_EQ(speed->GetComponentInChildren<ml::Label>()->text, "8x");
    // The bot's first sends come within the first seconds: one of them flashes its arrow.
    bool flashed = false;
    for (int frame = 0; frame < 240 && !flashed; ++frame) {
        Frames(1);
        if (ml::GameObject* arrow = ml::GameObject::Find("ReplaySend"))
            for (ml::SpriteRenderer* s : arrow->GetComponentsInChildren<ml::SpriteRenderer>())
                flashed |= s->enabled;
    }
    EXPECT_TRUE(flashed) << "a replayed send shows its arrow";
    EXPECT_TRUE(Screenshot("e2e-replays-watching.png"));

    // Paused, the jumps still move the clock, by a minute each way (at most a step over).
    MatchReplay::TogglePause();
    const double before = MatchReplay::GameTime();
    ASSERT_GT(MatchReplay::Duration(), before + 61);
    ml::Audio::ClearPlayLog();
    Click(CentreOf(ButtonWithText("+1 min")));
    Frames(3);
    for (const auto& play : ml::Audio::PlayLog())
        EXPECT_NE(play.clip, "hit") << "the jumped steps are not heard";
    EXPECT_GE(MatchReplay::GameTime(), before + 60 - 1e-3);
    EXPECT_LT(MatchReplay::GameTime(), before + 60.5);
    EXPECT_TRUE(MatchReplay::Paused());
    Click(CentreOf(ButtonWithText("-1 min")));
    Frames(3);
    EXPECT_NEAR(MatchReplay::GameTime(), before, 0.5);
    EXPECT_EQ(MatchReplay::Banner(), "Replay: Big Sky") << "jumping back replays the same match";
}

// The replays screen and a replay of the largest map at 8x, in English and Arabic, at the
// smallest and a large screen: saved for a person to look at, and checked that the replay's
// panel lies on the screen.
TEST_F(ReplaysE2ETest, LargestMapAtEightTimesInTwoLanguagesAndSizes) {
    PlayerBot::Options options;
    options.seed = 5;
    options.maxGameSeconds = 30;  // enough for sends to watch; the match is left undecided
    PlayerBot::PlayLevel(0, 39, options);
    ml::Engine::Get().LoadSceneNow(GameScenes::kMainMenu);
    Frames(2);
    auto kept = ReplayStore::List();
    ASSERT_FALSE(kept.empty());
    ASSERT_EQ(kept[0].replay.mapName, "Every County");

    struct Size {
        int w, h;
    } sizes[] = {{800, 480}, {1920, 1080}};
    for (const char* language : {"English", "Arabic"})
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.w));
            sdl_->SetWindowSize(size.w, size.h);
            MyPlayerPrefs::SetString(PrefKeys::kLanguage, language);
            const std::string tag =
                std::string(language) + "-" + std::to_string(size.w) + "x" + std::to_string(size.h) + ".png";
            ml::Engine::Get().LoadSceneNow(GameScenes::kReplays);
            Frames(3);
            EXPECT_TRUE(Screenshot("e2e-replays-list-" + tag));
            ASSERT_EQ(MatchReplay::Watch(kept[0].replay), "");
            Frames(2);
            for (int i = 0; i < 3; ++i) MatchReplay::NextSpeed();
            Frames(20);
            ml::GameObject* panel = Active("ReplayPanel");
            ASSERT_TRUE(panel);
            const ml::Rect r = panel->GetComponent<ml::RectTransform>()->GetScreenRect();
            EXPECT_GE(r.x, 0);
            EXPECT_LE(r.x + r.width, static_cast<float>(size.w) + 0.5f);
            EXPECT_LE(r.y + r.height, static_cast<float>(size.h) + 0.5f);
            EXPECT_TRUE(Screenshot("e2e-replays-every-county-" + tag));
            MatchReplay::Stop();
        }
}
