#include <gtest/gtest.h>

#include "community/CommunityMapsManager.h"
#include "community/DownloadMapPopup.h"
#include "community/OneLine.h"
#include "community/UploadMapPopup.h"
#include "maps/MapManager.h"
#include "maps/MapTemplates.h"
#include "menus/MenuManager.h"
#include "menus/Popup.h"
#include "platform/Canvas.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "playerdata/PrefKeys.h"
#include "support/EngineFixture.h"
#include "support/ScopedPlayerPrefs.h"

namespace {

// A list reply body as the server writes it, with `n` records named M0, M1, ...
std::string ListBody(int n) {
    std::string s = "\"{'strData':[";
    for (int i = 0; i < n; ++i) {
        if (i) s += ',';
        s += "{'map_name':'M" + std::to_string(i) +
             "','author':'A','description':'','views':" + std::to_string(10 + i) +
             ",'likes':1,'dislikes':4,'map_id':" + std::to_string(100 + i) + "}";
    }
    return s + "]}\"";
}

class CommunityBrowserTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        prefs_ = std::make_unique<ScopedPlayerPrefs>();
        auto* g = ml::GameObject::Create("Browser");
        screen = g->AddComponent<CommunityMapsManager>();
        for (int i = 0; i < 5; ++i) {
            auto* row = ml::GameObject::Create("Row" + std::to_string(i), &g->transform());
            ml::GameObject::Create("Name", &row->transform())->AddComponent<ml::Label>();
            ml::GameObject::Create("Score", &row->transform())->AddComponent<ml::Label>();
            screen->queryObjects.push_back(row->AddComponent<MapEntry>());
        }
        screen->authorInput = ml::GameObject::Create("Author")->AddComponent<ml::InputField>();
        screen->mapInput = ml::GameObject::Create("Map")->AddComponent<ml::InputField>();
    }
    void TearDown() override {
        ml::Engine::Get().Reset();
        prefs_.reset();
        EngineTest::TearDown();
    }
    std::string RowText(int i, int child) {
        return screen->queryObjects[static_cast<size_t>(i)]
            ->transform()
            ->GetChild(child)
            ->GetGameObject()
            ->GetComponent<ml::Label>()
            ->text;
    }
    int ShownRows() {
        int n = 0;
        for (auto& r : screen->queryObjects) n += r->gameObject()->activeSelf() ? 1 : 0;
        return n;
    }
    CommunityMapsManager* screen = nullptr;
    std::unique_ptr<ScopedPlayerPrefs> prefs_;
};

TEST_F(CommunityBrowserTest, RowsAndPagingFollowTheReply) {
    ASSERT_TRUE(screen->UpdateMaps(ListBody(6)));
    EXPECT_EQ(ShownRows(), 5) << "records past the fifth only tell that a next page exists";
    EXPECT_EQ(RowText(0, 0), "M0\nA");
    EXPECT_EQ(RowText(0, 1), "Views: 10\nScore: -3") << "views over likes minus dislikes, each labelled";
    EXPECT_EQ(screen->queryObjects[4]->mapId, 104);

    ASSERT_TRUE(screen->UpdateMaps(ListBody(2)));
    EXPECT_EQ(ShownRows(), 2);
    // An unreadable reply keeps the rows.
    EXPECT_FALSE(screen->UpdateMaps("<html>502</html>"));
    EXPECT_EQ(ShownRows(), 2);
    EXPECT_EQ(screen->recentInformation.strData.size(), 2u);
}

TEST_F(CommunityBrowserTest, NextPageNeedsASixthRecordAndNoRequestInFlight) {
    screen->UpdateMaps(ListBody(5));
    screen->NextPage();
    EXPECT_EQ(screen->pageIndex, 0) << "five records: there is no next page";
    screen->UpdateMaps(ListBody(6));
    screen->searching = true;
    screen->NextPage();
    EXPECT_EQ(screen->pageIndex, 0) << "one request at a time";
    screen->PreviousPage();
    EXPECT_EQ(screen->pageIndex, 0);
}

TEST_F(CommunityBrowserTest, SearchAddressesUseTheFieldThatHasText) {
    setenv("MARCHLANDS_MAP_SERVER", "m.test", 1);
    screen->pageIndex = 1;
    EXPECT_EQ(screen->RequestAddress(DataType::author, true),
              "https://m.test:8964/map_name?map_name=&item_index=5&count=7")
        << "both fields empty: a map-name search for nothing";
    screen->mapInput->SetText("Big Texas");
    EXPECT_EQ(screen->RequestAddress(DataType::author, true),
              "https://m.test:8964/map_name?map_name=Big%20Texas&item_index=5&count=7");
    screen->authorInput->SetText("Zoë");
    EXPECT_EQ(screen->RequestAddress(DataType::author, true),
              "https://m.test:8964/author?author=Zo%C3%AB&item_index=5&count=6");
    EXPECT_EQ(screen->RequestAddress(DataType::most_recent, false),
              "https://m.test:8964/most_recent?item_index=5&count=6");
    unsetenv("MARCHLANDS_MAP_SERVER");
}

class DownloadPopupTest : public CommunityBrowserTest {
protected:
    void SetUp() override {
        CommunityBrowserTest::SetUp();
        ml::Destroy(screen->gameObject());  // its start would ask the map server for a list
        MapTemplates::UseFolder("Templates");
        MapManager::playerMaps.clear();
        auto* g = ml::GameObject::Create("Popup");
        popup = g->AddComponent<DownloadMapPopup>();
        popup->downloadText = ml::GameObject::Create("Status")->AddComponent<ml::Label>();
        popup->descriptionText = ml::GameObject::Create("Description")->AddComponent<ml::Label>();
        auto* button = ml::GameObject::Create("Button");
        ml::GameObject::Create("Caption", &button->transform())->AddComponent<ml::Label>();
        popup->downloadButton = button->AddComponent<ml::Button>();
        popup->mapName = "Listed";
        popup->author = "Someone";
        popup->mapId = 77;
        Step(1);
    }
    void TearDown() override {
        MapManager::playerMaps.clear();
        CommunityBrowserTest::TearDown();
    }
    DownloadMapPopup* popup = nullptr;
};

TEST_F(DownloadPopupTest, AStoredDownloadCarriesItsListingAndStartsTheMatch) {
    EXPECT_EQ(popup->descriptionText->text, "Description: none");
    const std::string body =
        R"("{\"tiles\":[],\"templateName\":\"USA\",\"mapName\":\"Say \\\"hi\\\"\",\"mapId\":\"55\",\"playerTeam\":\"Blue\"}")";
    ASSERT_TRUE(popup->StoreDownload(body));
    ASSERT_EQ(MapManager::playerMaps.size(), 1u);
    EXPECT_NE(MapManager::playerMaps[0].find("Say 'hi'"), std::string::npos);
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::IsOnlineMap("55")), 1);
    EXPECT_EQ(MyPlayerPrefs::GetString(PrefKeys::NameOfMap("55")), "Listed");
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::MapIdOfMap("55")), 77);
    EXPECT_TRUE(MapManager::isPlayerMap);
    EXPECT_EQ(MapManager::mapIndex, 0);
    EXPECT_TRUE(popup->readyToPlay);
    EXPECT_EQ(popup->descriptionText->text, "Player: Blue");
    EXPECT_EQ(popup->downloadText->text, "Downloaded");
}

TEST_F(DownloadPopupTest, ABodyThatIsNoUsableMapStoresNothing) {
    ml::LogCapture quiet;
    for (const std::string bad :
         {"", "x", "\"not json\"", "\"[1,2]\"", R"("{\"templateName\":\"Atlantis\"}")",
          R"("{\"templateName\":5}")", "\"\xFF\xFE\""}) {
        EXPECT_FALSE(popup->StoreDownload(bad)) << bad;
        EXPECT_EQ(popup->downloadText->text, "Download Error") << bad;
    }
    EXPECT_TRUE(MapManager::playerMaps.empty());
    EXPECT_FALSE(popup->readyToPlay);
}

class UploadPopupTest : public CommunityBrowserTest {
protected:
    void SetUp() override {
        CommunityBrowserTest::SetUp();
        ml::Destroy(screen->gameObject());
        auto* g = ml::GameObject::Create("Popup");
        popup = g->AddComponent<UploadMapPopup>();
        popup->uploadText = ml::GameObject::Create("Status")->AddComponent<ml::Label>();
        auto* button = ml::GameObject::Create("Upload");
        ml::GameObject::Create("Caption", &button->transform())->AddComponent<ml::Label>();
        ml::GameObject::Create("Price", &button->transform());
        popup->uploadButton = button->AddComponent<ml::Button>();
        popup->cancelButton = ml::GameObject::Create("Cancel")->AddComponent<ml::Button>();
        popup->authorNameInput = ml::GameObject::Create("Author")->AddComponent<ml::InputField>();
        popup->mapName = "Mine";
        popup->data = "{}";
    }
    UploadMapPopup* popup = nullptr;
};

TEST_F(UploadPopupTest, TheButtonNeedsAnAuthorAndTenCoins) {
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, 10);
    MyPlayerPrefs::SetString(PrefKeys::kAuthor, "");
    Step(1);
    EXPECT_FALSE(popup->uploadButton->interactable) << "no author yet";
    popup->authorNameInput->SetText("Ann \"the\" Great\\");
    Step(1);
    EXPECT_EQ(popup->authorNameInput->GetText(), "Ann 'the' Great/") << "quotes and backslashes are cleaned";
    EXPECT_EQ(MyPlayerPrefs::GetString(PrefKeys::kAuthor), "Ann \"the\" Great\\");
    EXPECT_TRUE(popup->uploadButton->interactable) << "exactly ten coins are enough";
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, 9);
    Step(1);
    EXPECT_FALSE(popup->uploadButton->interactable);
}

TEST_F(UploadPopupTest, OnlyASuccessfulUploadCosts) {
    ml::LogCapture quiet;
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, 25);
    Step(1);
    popup->HandleReply("duplicate");
    EXPECT_EQ(popup->uploadText->text, "Duplicate Name/Author");
    popup->HandleReply("<html>500</html>");
    EXPECT_EQ(popup->uploadText->text, "The map server answered with an error.");
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::kMoney), 25);
    EXPECT_FALSE(popup->uploaded);
    popup->HandleReply("upload successful");
    EXPECT_EQ(popup->uploadText->text, "Success");
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::kMoney), 15);
    EXPECT_TRUE(popup->uploaded);
    EXPECT_TRUE(popup->uploadButton->interactable);
    Step(1);
    EXPECT_FALSE(popup->cancelButton) << "an accepted map leaves only OK";
    EXPECT_EQ(popup->uploadButton->transform()->GetChildCount(), 1);
}

TEST_F(UploadPopupTest, ARefusalSaysWhyAndLeavesTheAuthorEditable) {
    ml::LogCapture quiet;
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, 25);
    MyPlayerPrefs::SetString(PrefKeys::kAuthor, "Ann");
    Step(1);
    popup->authorNameInput->interactable = false;  // as while sending
    ml::HttpReply refused;
    refused.ok = true;
    refused.status = 400;
    refused.body = "author length";
    popup->HandleReply(refused);
    EXPECT_EQ(popup->uploadText->text, "The map server refused the map: author length");
    EXPECT_TRUE(popup->authorNameInput->interactable) << "the author can be changed and the map sent again";
    Step(1);
    EXPECT_TRUE(popup->uploadButton->interactable);
    ml::HttpReply unreachable;
    popup->HandleReply(unreachable);
    EXPECT_EQ(popup->uploadText->text, "Cannot reach the map server.");
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::kMoney), 25);
}

TEST_F(UploadPopupTest, TextsTheServerWouldRefuseAreCaughtBeforeSending) {
    struct Case {
        std::string author, name, description;
        bool sendable;
    } cases[] = {
        {"Ann", "Mine", "", true},
        {"   ", "Mine", "", false},
        {"Ann", "   ", "", false},
        {std::string(50, 'a'), std::string(100, 'n'), std::string(1000, 'd'), true},
        {std::string(51, 'a'), "Mine", "", false},
        {"Ann", std::string(101, 'n'), "", false},
        {"Ann", "Mine", std::string(1001, 'd'), false},
        {"Ann", "Two\nlines", "", false},
        {"Ann", "Mine", std::string("nul\0inside", 10), false},
        {"Zoë", "Ürümqi Überall 東京", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapServer::UploadProblem(c.author, c.name, c.description).empty(), c.sendable)
            << c.author.substr(0, 10) << " / " << c.name.substr(0, 10);
    auto form = MapServer::UploadForm("  Ann  ", "  Mine ", "", "{}");
    EXPECT_EQ(form[0].second, "Ann");
    EXPECT_EQ(form[1].second, "Mine");

    MyPlayerPrefs::SetInt(PrefKeys::kMoney, 25);
    Step(1);
    popup->authorNameInput->SetText("   ");
    Step(1);
    EXPECT_FALSE(popup->uploadButton->interactable) << "an author of spaces only";
    popup->authorNameInput->SetText(std::string(51, 'a'));
    Step(1);
    EXPECT_FALSE(popup->uploadButton->interactable);
    EXPECT_NE(popup->uploadText->text.find("too long"), std::string::npos) << popup->uploadText->text;
    popup->authorNameInput->SetText("Ann");
    Step(1);
    EXPECT_TRUE(popup->uploadButton->interactable);
    EXPECT_EQ(popup->uploadText->text, "") << "the problem is gone";
}

TEST_F(UploadPopupTest, TooFewCoinsSaysWhatUploadingCosts) {
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, 9);
    popup->mapNameText = ml::GameObject::Create("Name")->AddComponent<ml::Label>();
    Step(1);
    EXPECT_EQ(popup->uploadText->text, "Uploading a map costs 10 coins.");
    EXPECT_EQ(popup->mapNameText->text, "Mine") << "the popup names the map";
    EXPECT_FALSE(popup->uploadButton->interactable);
}

TEST_F(UploadPopupTest, OkIsCentredOnItsButtonAfterASuccess) {
    ml::LogCapture quiet;
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, 25);
    ml::GameObject* caption = popup->uploadButton->transform()->GetChild(0)->GetGameObject();
    auto* rt = caption->AddComponent<ml::RectTransform>();
    rt->anchoredPosition = {-70, 0};
    rt->sizeDelta = {-140, 0};
    Step(1);
    popup->HandleReply("upload successful");
    EXPECT_EQ(rt->anchoredPosition.x, 0);
    EXPECT_EQ(rt->sizeDelta.x, 0);
}

TEST(MessagePopupTest, TheLinkIsFoundAndTheMarkerHidden) {
    ml::Engine::Get().Reset();
    auto* g = ml::GameObject::Create("Popup");
    auto* p = g->AddComponent<MessagePopup>();
    p->contentText = ml::GameObject::Create("Text")->AddComponent<ml::Label>();
    struct Case {
        std::string message, shown, link;
    } cases[] = {
        {"New maps! https://example.org/maps<endlink> Have fun.",
         "New maps! https://example.org/maps Have fun.", "https://example.org/maps"},
        {"See http://a.b", "See http://a.b", "http://a.b"},
        {"No link here<endlink>", "No link here", ""},
    };
    for (const Case& c : cases) {
        p->SetMessage(c.message);
        EXPECT_EQ(p->contentText->text, c.shown);
        EXPECT_EQ(p->linkURL, c.link);
    }
    ml::System::Reset();
    p->SetMessage("Go http://x.y<endlink>");
    p->GoToLink();
    ASSERT_EQ(ml::System::OpenedURLs().size(), 1u);
    EXPECT_EQ(ml::System::OpenedURLs()[0], "http://x.y");
    ml::System::Reset();
    ml::Engine::Get().Reset();
}

TEST_F(CommunityBrowserTest, TheNewsDotStaysUntilTheMessageIsOpened) {
    MyPlayerPrefs::SetInt(PrefKeys::LevelsUnlocked(0), 1);
    MyPlayerPrefs::SetString(PrefKeys::kLanguage, "English");
    auto* menu = ml::GameObject::Create("Menu")->AddComponent<MenuManager>();
    auto* dot = ml::GameObject::Create("Dot")->AddComponent<ml::Image>();
    auto* news = ml::GameObject::Create("News")->AddComponent<ml::Button>();
    dot->gameObject()->SetActive(false);
    menu->messagesDot = dot;
    menu->newsButton = news;
    Step(1);
    EXPECT_FALSE(news->interactable) << "no message, no news to open";
    menu->SetMessage("Hello");
    EXPECT_TRUE(dot->gameObject()->activeSelf());
    EXPECT_TRUE(news->interactable);
    menu->SetMessage("Hello");
    EXPECT_TRUE(dot->gameObject()->activeSelf()) << "fetched again but never opened: still new";
    ml::LogCapture quiet;  // no popup template here
    menu->OpenMessage();
    EXPECT_FALSE(dot->gameObject()->activeSelf());
    EXPECT_EQ(MyPlayerPrefs::LoadData().stringDict[PrefKeys::LastMessage("English")], "Hello")
        << "seen, and saved";
    menu->SetMessage("Hello");
    EXPECT_FALSE(dot->gameObject()->activeSelf()) << "the message opened before is not new";
}

// Long names, names with line breaks: every field stays on one line of its row.
TEST(OneLineTest, CutsToTheWidthWithAnEllipsis) {
    const bool approximate = ml::Text::UsingApproximateMetrics();
    ml::Text::SetApproximateMetrics(true);
    const std::string longName(100, 'W');
    const std::string cut = OneLine(longName, 30, false, 600);
    EXPECT_LE(ml::Text::Measure(cut, 30, false).x, 600);
    EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
    EXPECT_EQ(cut.substr(0, 10), "WWWWWWWWWW");
    EXPECT_EQ(OneLine("two\nlines\tand tab", 30, false, 2000), "two lines and tab");
    EXPECT_EQ(OneLine("Short", 30, false, 600), "Short");
    const std::string arabic = "خريطة الشرق الأوسط الكبيرة جدا جدا جدا جدا جدا جدا جدا";
    const std::string arabicCut = OneLine(arabic, 30, false, 300);
    EXPECT_LE(ml::Text::Measure(arabicCut, 30, false).x, 300);
    EXPECT_EQ(arabicCut.find('\n'), std::string::npos);
    ml::Text::SetApproximateMetrics(approximate);
}

}  // namespace
