#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "bot/PlayerBot.h"
#include "community/CommunityMapsManager.h"
#include "community/DownloadMapPopup.h"
#include "community/RecordPopup.h"
#include "community/RecordsPopup.h"
#include "community/UploadMapPopup.h"
#include "maps/LevelSelect.h"
#include "maps/ReplayStore.h"
#include "match/Node.h"
#include "menus/Popup.h"
#include "menus/ReplaysScreen.h"
#include "platform/Http.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"
#include "support/AppFixture.h"
#include "support/LocalMapServer.h"

// A map's records as a player sees them: from level select and from the community browser's
// map popup, in English and Arabic, at the smallest and a large screen.
class RecordsE2ETest : public AppTest {
protected:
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

// Where a record is sent from: the win popup grown by its record button, the popup that sends
// it, and the replays screen's best-win row, in both languages and sizes.
TEST_F(RecordsE2ETest, SendingPlacesFitInTwoLanguagesAndSizes) {
    setenv("MARCHLANDS_MAP_SERVER", "127.0.0.1", 1);
    setenv("MARCHLANDS_MAP_SERVER_PORT", "1", 1);
    GameScenes::CreateRunLongObjects();
    MyPlayerPrefs::SetString(PrefKeys::kAuthor, "Tester");
    PlayerBot::Options options;
    options.seed = 11;
    ASSERT_EQ(PlayerBot::PlayLevel(0, 3, options).result, PlayerBot::Result::Win);
    Frames(2);
    auto popupOf = [] {
        ml::GameObject* canvas = ml::GameObject::Find("Canvas");
        return canvas ? canvas->GetComponentInChildren<GameOverPopup>() : nullptr;
    };
    ASSERT_TRUE(popupOf() && popupOf()->recordButton);
    // Offline, the win popup offers no record: its look for the map's records found no server.
    ASSERT_TRUE(FramesUntil([] { return ml::Http::InFlight() == 0; }));
    Frames(1);
    EXPECT_FALSE(popupOf()->recordButton->gameObject()->activeSelf());
    const uint64_t hash = MapDocumentHash(MapManager::systemMaps[0][3]);

    struct Size {
        int w, h;
    } sizes[] = {{800, 480}, {1920, 1080}};
    for (const char* language : {"English", "Arabic"}) {
        SCOPED_TRACE(language);
        // The same win's popup, told in this language.
        MyPlayerPrefs::SetString(PrefKeys::kLanguage, language);
        ml::Destroy(popupOf()->gameObject());
        Frames(1);
        const MatchExits& exits = Node::instance->exits;
        exits.showGameOver(Tools::TranslateText("You Won!"), Tools::TranslateText("Next Level"), true);
        exits.showCoinsWon(5);
        exits.showNewBest();
        GameOverPopup* gameOver = popupOf();
        ASSERT_TRUE(gameOver);
        gameOver->ShowRecordButton([hash] { RecordPopup::Open(hash); });
        for (const Size& size : sizes) {
            SCOPED_TRACE(size.w);
            sdl_->SetWindowSize(size.w, size.h);
            const std::string tag =
                std::string(language) + "-" + std::to_string(size.w) + "x" + std::to_string(size.h) + ".png";
            Frames(2);
            ExpectOnScreen(gameOver->recordButton->transform()
                               ->GetParent()
                               ->GetGameObject()
                               ->GetComponent<ml::RectTransform>(),
                           size.w, size.h);
            EXPECT_TRUE(Screenshot("e2e-records-win-" + tag));
            Click(CentreOf(gameOver->recordButton.Get()));
            Frames(2);
            auto* send = ml::GameObject::Find("Canvas")->GetComponentInChildren<RecordPopup>();
            ASSERT_TRUE(send) << "the record button opens the popup that sends the record";
            EXPECT_EQ(send->mapKey, "b0.3");
            EXPECT_TRUE(send->sendButton->interactable);
            EXPECT_TRUE(Screenshot("e2e-records-send-" + tag));
            send->Dismiss();
            Frames(1);
        }
    }
    ml::Engine::Get().LoadSceneNow(GameScenes::kReplays);
    for (const char* language : {"English", "Arabic"})
        for (const Size& size : sizes) {
            MyPlayerPrefs::SetString(PrefKeys::kLanguage, language);
            sdl_->SetWindowSize(size.w, size.h);
            ml::Engine::Get().LoadSceneNow(GameScenes::kReplays);
            Frames(3);
            auto* replays = ml::GameObject::Find("Canvas")->GetComponent<ReplaysScreen>();
            ASSERT_TRUE(replays && !replays->rows.empty());
            ASSERT_TRUE(replays->rows[0].record && replays->rows[0].record->gameObject()->ActiveInHierarchy())
                << "a best win can be sent";
            EXPECT_TRUE(Screenshot("e2e-records-replays-" + std::string(language) + "-" +
                                   std::to_string(size.w) + "x" + std::to_string(size.h) + ".png"));
        }
    unsetenv("MARCHLANDS_MAP_SERVER_PORT");
}

// The game against the real map server on loopback, which plays every record back in its
// checker before it keeps it.
class RecordsServerE2ETest : public RecordsE2ETest {
protected:
    void SetUp() override {
        RecordsE2ETest::SetUp();
        if (IsSkipped()) return;
        server_ = std::make_unique<LocalMapServer>("marchlands-records-e2e");
        std::string why;
        ASSERT_TRUE(server_->Start(
            {"--game-resources", MARCHLANDS_RESOURCES_DIR, "--replay-checker", MARCHLANDS_REPLAY_CHECK}, why))
            << why;
    }
    void TearDown() override {
        server_.reset();
        RecordsE2ETest::TearDown();
    }
    static std::string Fixture(const std::string& name) {
        std::ifstream in(std::string(MARCHLANDS_TEST_DATA) + "/replays/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Sends the open record popup's record under `author` and waits for its verdict.
    bool SendAndWait(RecordPopup* p, const std::string& author) {
        p->pollSeconds = 0.25;
        p->authorNameInput->SetText(author);
        Frames(1);
        if (!p->sendButton->interactable) return false;
        Click(CentreOf(p->sendButton.Get()));
        Frames(1);
        return FramesUntil([&] { return !p->sending; }, 6000);
    }
    // The rows a records popup shows, as "place author time".
    static std::vector<std::string> Rows(const RecordsPopup* p) {
        std::vector<std::string> out;
        for (const auto& r : p->rows)
            if (r.root && r.root->activeSelf())
                out.push_back(r.rank->text + " " + r.author->text + " " + r.time->text);
        return out;
    }

    std::unique_ptr<LocalMapServer> server_;
};

// A bot's win of a campaign level: the win popup offers the record once the server has answered
// the level's records; sent, it is checked and accepted first, shows in the level's records
// with the player's place, from the popup and from level select; a spoiled copy is refused with
// the server's reason.
TEST_F(RecordsServerE2ETest, ACampaignWinIsSentCheckedAndListed) {
    GameScenes::CreateRunLongObjects();
    MyPlayerPrefs::SetString(PrefKeys::kAuthor, "Tester");
    PlayerBot::Options options;
    options.seed = 11;
    ASSERT_EQ(PlayerBot::PlayLevel(0, 3, options).result, PlayerBot::Result::Win);
    auto gameOver = [] { return ml::GameObject::Find("Canvas")->GetComponentInChildren<GameOverPopup>(); };
    ASSERT_TRUE(gameOver());
    ASSERT_TRUE(FramesUntil([&] { return gameOver()->recordButton->gameObject()->activeSelf(); }))
        << "the win popup offers the record when the server answers";
    EXPECT_TRUE(Screenshot("e2e-records-server-win.png"));
    Click(CentreOf(gameOver()->recordButton.Get()));
    Frames(2);
    auto* send = ml::GameObject::Find("Canvas")->GetComponentInChildren<RecordPopup>();
    ASSERT_TRUE(send);
    EXPECT_EQ(send->authorNameInput->GetText(), "Tester") << "the name the player uploads maps under";
    const std::string file = send->replayFile;
    const double seconds = Replay::Decode(file)->gameSeconds;
    ASSERT_TRUE(SendAndWait(send, "Tester"));
    ASSERT_EQ(send->status.state, RecordStatus::State::Accepted)
        << send->statusText->text << server_->process.Log();
    EXPECT_EQ(send->statusText->text, "Record accepted: place 1 (" + MapServer::RecordTime(seconds) + ")");
    EXPECT_TRUE(Screenshot("e2e-records-server-accepted.png"));

    // The accepted popup's button shows the level's records.
    Click(CentreOf(send->sendButton.Get()));
    Frames(2);
    RecordsPopup* board = OpenRecords();
    ASSERT_TRUE(board);
    ASSERT_TRUE(FramesUntil([&] { return !board->loading; }));
    EXPECT_EQ(Rows(board), std::vector<std::string>{"1 Tester " + MapServer::RecordTime(seconds)});
    EXPECT_EQ(board->ownText->text, "Your place: 1 · " + MapServer::RecordTime(seconds));
    board->Dismiss();

    // A spoiled copy of the same file is refused, with the server's reason shown.
    send = RecordPopup::Open(MapDocumentHash(MapManager::systemMaps[0][3]));
    ASSERT_TRUE(send);
    Frames(1);
    send->replayFile[send->replayFile.size() / 2] ^= 0x5A;
    ASSERT_TRUE(SendAndWait(send, "Cheater"));
    EXPECT_EQ(send->status.state, RecordStatus::State::Refused) << send->statusText->text;
    EXPECT_EQ(send->statusText->text.rfind("The map server refused the record: ", 0), 0u)
        << send->statusText->text;
    EXPECT_TRUE(send->authorNameInput->interactable);

    // Level select shows the same list for the level.
    MyPlayerPrefs::SetInt(PrefKeys::kDeltaCategory, 0);
    ml::Engine::Get().LoadSceneNow(GameScenes::kLevelSelect);
    Frames(3);
    auto* select = ml::GameObject::Find("Canvas")->GetComponentInChildren<LevelSelect>();
    ASSERT_TRUE(select);
    select->levelSelectDropdown->SetValue(3);
    Frames(2);
    Click(CentreOf(ButtonWithText("Records")));
    Frames(2);
    board = OpenRecords();
    ASSERT_TRUE(board);
    ASSERT_TRUE(FramesUntil([&] { return !board->loading; }));
    EXPECT_EQ(Rows(board), std::vector<std::string>{"1 Tester " + MapServer::RecordTime(seconds)});
    EXPECT_TRUE(Screenshot("e2e-records-server-level-select.png"));
}

// A community map: uploaded, found in the browser and downloaded, its win sent (the replay names
// the map by its document; the server finds which of its maps that is), and the browser's map
// popup then lists the record.
TEST_F(RecordsServerE2ETest, ACommunityMapWinIsListedInTheBrowser) {
    const std::string document = Fixture("big-sky-win.json");
    std::optional<Replay> won = Replay::Decode(Fixture("big-sky-win.replay"));
    ASSERT_TRUE(won && won->playerMap) << "the recorded win of a community map in tests/data/replays";
    GameScenes::Boot();
    Frames(3);
    MyPlayerPrefs::SetInt(PrefKeys::LevelsUnlocked(0), 1);
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, 30);
    MyPlayerPrefs::SetString(PrefKeys::kAuthor, "Mapper");
    MapManager::playerMaps.push_back(document);

    ml::Engine::Get().LoadSceneNow(GameScenes::kCommunity);
    auto browser = [] { return CommunityMapsManager::instance.Get(); };
    ASSERT_TRUE(FramesUntil([&] { return browser() && !browser()->searching; }));
    UploadMapPopup* up = UploadMapPopup::Open(document);
    ASSERT_TRUE(up);
    Frames(1);
    up->UploadMap();
    ASSERT_TRUE(FramesUntil([&] { return up->uploaded; })) << up->uploadText->text;
    browser()->GetData(DataType::most_recent);
    ASSERT_TRUE(FramesUntil([&] { return !browser()->searching; }));
    MapEntry* row = browser()->queryObjects[0].Get();
    ASSERT_TRUE(row && row->gameObject()->activeSelf());
    browser()->SelectMapEntry(*row);
    Frames(2);
    auto* download = ml::GameObject::Find("Canvas")->GetComponentInChildren<DownloadMapPopup>();
    ASSERT_TRUE(download);
    download->DownloadMap();
    ASSERT_TRUE(FramesUntil([&] { return download->readyToPlay; })) << download->downloadText->text;

    // The win, kept as the map's best, goes to the server from the replays' own store.
    ASSERT_TRUE(ReplayStore::Keep(*won));
    RecordPopup* send = RecordPopup::Open(won->mapHash);
    ASSERT_TRUE(send) << "a downloaded map's win may be sent";
    EXPECT_EQ(send->mapKey, "c" + std::to_string(row->mapId));
    Frames(1);
    ASSERT_TRUE(SendAndWait(send, "Tester"));
    ASSERT_EQ(send->status.state, RecordStatus::State::Accepted)
        << send->statusText->text << server_->process.Log();
    send->Dismiss();

    Click(CentreOf(download->recordsButton.Get()));
    Frames(2);
    RecordsPopup* board = OpenRecords();
    ASSERT_TRUE(board);
    ASSERT_TRUE(FramesUntil([&] { return !board->loading; }));
    EXPECT_EQ(Rows(board), std::vector<std::string>{"1 Tester " + MapServer::RecordTime(won->gameSeconds)});
    EXPECT_EQ(board->ownText->text, "Your place: 1 · " + MapServer::RecordTime(won->gameSeconds))
        << "the name the record went under is the player's name now";
    EXPECT_TRUE(Screenshot("e2e-records-server-community.png"));
}
