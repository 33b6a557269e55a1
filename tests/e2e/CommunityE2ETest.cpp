#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "community/CommunityMapsManager.h"
#include "community/DownloadMapPopup.h"
#include "community/UploadMapPopup.h"
#include "maps/MapData.h"
#include "maps/MapManager.h"
#include "match/Node.h"
#include "menus/MenuManager.h"
#include "menus/Popup.h"
#include "platform/Canvas.h"
#include "platform/Http.h"
#include "platform/System.h"
#include "platform/ui/InputField.h"
#include "playerdata/PrefKeys.h"
#include "simulation/GameMap.h"
#include "support/AppFixture.h"
#include "support/LocalMapServer.h"

// The game against the real map server on loopback: the browser lists the team's maps, a row is
// downloaded and played, rated, a player map is uploaded and found again, and the news message
// set with the server's admin command reaches the main menu.
class CommunityE2ETest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        if (IsSkipped()) return;
        server_ = std::make_unique<LocalMapServer>("marchlands-community-e2e");
        std::string why;
        ASSERT_TRUE(server_->Start({}, why)) << why;
    }
    void TearDown() override {
        server_.reset();
        AppTest::TearDown();
    }
    int Admin(const std::vector<std::string>& command) {
        std::vector<std::string> a = {MARCHLANDS_SERVER_BINARY, "--database", server_->Database(), "admin"};
        a.insert(a.end(), command.begin(), command.end());
        std::string out;
        return RunToEnd(a, out);
    }

    std::unique_ptr<LocalMapServer> server_;
};

TEST_F(CommunityE2ETest, BrowseDownloadPlayRateUploadAndReadTheNews) {
    ml::Engine::Get().LoadSceneNow(GameScenes::kMainMenu);  // creates the run-long objects
    Frames(2);
    MyPlayerPrefs::SetInt(PrefKeys::LevelsUnlocked(0), 1);  // the tutorial is behind us
    MyPlayerPrefs::SetInt(PrefKeys::kPlayedBefore, 1);
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, 30);
    ml::Engine::Get().LoadSceneNow(GameScenes::kCommunity);
    auto browser = [] { return CommunityMapsManager::instance.Get(); };
    ASSERT_TRUE(browser());
    ASSERT_TRUE(FramesUntil([&] { return browser()->hasRecentInformation && !browser()->searching; }));
    ASSERT_FALSE(browser()->recentInformation.strData.empty()) << "the team's maps are listed";
    EXPECT_TRUE(Screenshot("e2e-community-browser.png"));

    // Open the first row and download it.
    MapEntry* first = browser()->queryObjects[0].Get();
    ASSERT_TRUE(first && first->gameObject()->activeSelf());
    const std::string listedName = first->mapName;
    Click(CentreOf(first));
    Frames(2);
    auto* popup = ml::GameObject::Find("Canvas")->GetComponentInChildren<DownloadMapPopup>();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->mapName, listedName);
    Click(CentreOf(popup->downloadButton.Get()));
    ASSERT_TRUE(FramesUntil([&] { return popup->readyToPlay; })) << popup->downloadText->text;
    EXPECT_TRUE(Screenshot("e2e-community-downloaded.png"));
    ASSERT_EQ(MapManager::playerMaps.size(), 1u);

    // Play it and like it.
    Click(CentreOf(popup->downloadButton.Get()));
    Frames(4);
    ASSERT_TRUE(Node::instance && Node::instance->map);
    ASSERT_TRUE(Node::instance->likeButton) << "a downloaded map offers the rating buttons";
    EXPECT_TRUE(Screenshot("e2e-community-rating.png"));
    Click(CentreOf(Node::instance->likeButton.Get()));
    EXPECT_FALSE(Node::instance->likeButton->interactable);
    EXPECT_FALSE(Node::instance->dislikeButton->interactable);
    FramesUntil([] { return ml::Http::InFlight() == 0; });
    // The like shows in the listing's score.
    ml::Engine::Get().LoadSceneNow(GameScenes::kCommunity);
    ASSERT_TRUE(
        FramesUntil([&] { return browser() && browser()->hasRecentInformation && !browser()->searching; }));
    bool scored = false;
    for (const auto& r : browser()->recentInformation.strData)
        if (r.map_name == listedName) scored = r.likes == 1;
    EXPECT_TRUE(scored) << "the liked map lists one like";

    // Upload a player map of our own, then find it among the most recent.
    MapData own("USA");
    own.mapName = "E2E Upload";
    MapManager::playerMaps.push_back(own.ToText());
    ml::Engine::Get().LoadSceneNow(GameScenes::kCommunity);
    FramesUntil([&] { return browser() && browser()->hasRecentInformation; });
    UploadMapPopup* up = UploadMapPopup::Open(MapManager::playerMaps.back());
    ASSERT_TRUE(up);
    Frames(1);
    up->authorNameInput->SetText("Tester");
    Frames(1);
    EXPECT_TRUE(Screenshot("e2e-community-upload.png"));
    up->UploadMap();
    ASSERT_TRUE(FramesUntil([&] { return up->uploaded || up->uploadText->text == "Error"; }));
    EXPECT_TRUE(up->uploaded) << up->uploadText->text;
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::kMoney), 20) << "ten coins for an accepted upload";
    browser()->GetData(DataType::most_recent);
    ASSERT_TRUE(FramesUntil([&] { return !browser()->searching; }));
    ASSERT_FALSE(browser()->recentInformation.strData.empty());
    EXPECT_EQ(browser()->recentInformation.strData[0].map_name, "E2E Upload");
    EXPECT_EQ(browser()->recentInformation.strData[0].author, "Tester");

    // The news message set by the operator reaches the menu with its dot, and its link opens.
    ASSERT_EQ(Admin({"message", "English", "New maps are in! https://example.org/news<endlink>"}), 0);
    ml::System::Reset();
    ml::Engine::Get().LoadSceneNow(GameScenes::kMainMenu);
    MenuManager* menu = ml::GameObject::Find("Canvas")->GetComponent<MenuManager>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(FramesUntil([&] { return !menu->msg.empty(); })) << "the news message arrives";
    EXPECT_TRUE(menu->messagesDot->gameObject()->activeSelf());
    menu->OpenMessage();
    Frames(2);
    EXPECT_FALSE(menu->messagesDot->gameObject()->activeSelf());
    auto* message = ml::GameObject::Find("Canvas")->GetComponentInChildren<MessagePopup>();
    ASSERT_TRUE(message);
    EXPECT_TRUE(Screenshot("e2e-community-news.png"));
    message->GoToLink();
    ASSERT_EQ(ml::System::OpenedURLs().size(), 1u);
    EXPECT_EQ(ml::System::OpenedURLs()[0], "https://example.org/news");
}
