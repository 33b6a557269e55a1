#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "community/CommunityMapsManager.h"
#include "community/DownloadMapPopup.h"
#include "community/RecordsPopup.h"
#include "maps/LevelSelect.h"
#include "platform/Http.h"
#include "platform/ui/Dropdown.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"
#include "support/AppFixture.h"

// A map's records as a player sees them: from level select and from the community browser's
// map popup, in English and Arabic, at the smallest and a large screen.
class RecordsE2ETest : public AppTest {
protected:
    template <class F>
    bool FramesUntil(F done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i) {
            Frames(1);
            usleep(2000);
        }
        return done();
    }
    static RecordsPopup* OpenRecords() {
        ml::GameObject* canvas = ml::GameObject::Find("Canvas");
        return canvas ? canvas->GetComponentInChildren<RecordsPopup>() : nullptr;
    }
    static ml::RectTransform* PanelOf(RecordsPopup* popup) {
        ml::Transform* panel = popup->rows[0].root.Get()->transform().GetParent();
        return panel->GetGameObject()->GetComponent<ml::RectTransform>();
    }
    // The whole popup lies on the screen.
    static void ExpectOnScreen(const ml::Component* c, int w, int h) {
        const ml::Rect r = c->GetComponent<ml::RectTransform>()->GetScreenRect();
        EXPECT_GE(r.x, -0.5f);
        EXPECT_GE(r.y, -0.5f);
        EXPECT_LE(r.x + r.width, static_cast<float>(w) + 0.5f);
        EXPECT_LE(r.y + r.height, static_cast<float>(h) + 0.5f);
    }
};

// A full list (ten rows with long names in two scripts, and the player's place under them),
// shown over both screens that open it: saved for a person to look at and checked on screen.
TEST_F(RecordsE2ETest, FullListsFitInTwoLanguagesAndSizes) {
    // Nothing listens there: the popups' own requests fail at once and the list below is shown.
    setenv("MARCHLANDS_MAP_SERVER", "127.0.0.1", 1);
    setenv("MARCHLANDS_MAP_SERVER_PORT", "1", 1);
    std::string body = R"({"records":[)";
    const char* names[] = {"Ann",
                           "محمد الفاتح",
                           "A very long author name that goes on and on for fifty",
                           "Zoë",
                           "李小龙",
                           "Борис",
                           "شجرة الزيتون الخضراء في الصباح",
                           "player-8",
                           "नमस्ते",
                           "W"};
    for (int i = 0; i < 10; ++i)
        body += std::string(i ? "," : "") + R"({"rank":)" + std::to_string(i + 1) + R"(,"author":")" +
                names[i] + R"(","time":)" + std::to_string(61.5 + i * 7.25) + "}";
    body += R"(],"own":{"rank":12,"time":140.3}})";
    const ml::HttpReply reply{true, 200, body, ""};

    GameScenes::Boot();
    Frames(3);
    MyPlayerPrefs::SetInt(PrefKeys::LevelsUnlocked(0), 5);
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

            MyPlayerPrefs::SetInt(PrefKeys::kDeltaCategory, 0);
            ml::Engine::Get().LoadSceneNow(GameScenes::kLevelSelect);
            Frames(3);
            auto* select = ml::GameObject::Find("Canvas")->GetComponentInChildren<LevelSelect>();
            ASSERT_TRUE(select && select->levelSelectDropdown);
            select->levelSelectDropdown->SetValue(3);
            Frames(2);
            EXPECT_TRUE(Screenshot("e2e-records-level-select-" + tag));
            ml::Button* records = ButtonWithText(Tools::TranslateText("Records"));
            ASSERT_TRUE(records) << "level select offers the level's records";
            Click(CentreOf(records));
            Frames(2);
            RecordsPopup* popup = OpenRecords();
            ASSERT_TRUE(popup);
            EXPECT_EQ(popup->mapKey, "b0.3");
            ASSERT_TRUE(FramesUntil([&] { return !popup->loading; }));
            EXPECT_EQ(popup->statusText->text, Tools::TranslateText("Cannot reach the map server."));
            ASSERT_TRUE(popup->ShowReply(reply));
            Frames(2);
            ExpectOnScreen(PanelOf(popup), size.w, size.h);
            EXPECT_TRUE(Screenshot("e2e-records-level-" + tag));

            ml::Engine::Get().LoadSceneNow(GameScenes::kCommunity);
            Frames(3);
            CommunityMapsManager* browser = CommunityMapsManager::instance.Get();
            ASSERT_TRUE(browser);
            MapEntry* entry = browser->queryObjects[0].Get();
            entry->mapName = "Lone Star Wars";
            entry->author = "Tester";
            entry->mapId = 42;
            browser->SelectMapEntry(*entry);
            Frames(2);
            auto* download = ml::GameObject::Find("Canvas")->GetComponentInChildren<DownloadMapPopup>();
            ASSERT_TRUE(download && download->recordsButton);
            EXPECT_TRUE(Screenshot("e2e-records-download-" + tag));
            Click(CentreOf(download->recordsButton.Get()));
            Frames(2);
            popup = OpenRecords();
            ASSERT_TRUE(popup);
            EXPECT_EQ(popup->mapKey, "c42");
            ASSERT_TRUE(FramesUntil([&] { return !popup->loading; }));
            ASSERT_TRUE(popup->ShowReply(reply));
            Frames(2);
            ExpectOnScreen(PanelOf(popup), size.w, size.h);
            EXPECT_TRUE(Screenshot("e2e-records-community-" + tag));
        }
    unsetenv("MARCHLANDS_MAP_SERVER_PORT");
}
