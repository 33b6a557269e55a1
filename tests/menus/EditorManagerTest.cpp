#include "menus/EditorManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "community/UploadMapPopup.h"
#include "match/MapEditing.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "playerdata/PrefKeys.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "support/MatchSceneFixture.h"

// The map editor screen, headless, with the real scenes and map layouts.
class EditorManagerTest : public MatchSceneTest {
protected:
    void SetUp() override {
        MatchSceneTest::SetUp();
        ml::System::Reset();
    }
    void TearDown() override {
        MapManager::isEditor = false;
        MapManager::isPlayerMap = false;
        MapManager::playerMaps.clear();
        ml::System::Reset();
        MatchSceneTest::TearDown();
    }
    EditorManager* Open(std::vector<std::string> maps) {
        MapManager::playerMaps = std::move(maps);
        ml::Engine::Get().LoadSceneNow(GameScenes::kMapEditor);
        Step(2);
        return Screen();
    }
    static EditorManager* Screen() {
        for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
            if (auto* e = root->GetComponentInChildren<EditorManager>()) return e;
        return nullptr;
    }
    static std::string Label(const ml::Button* b) {
        return b->gameObject()->GetComponentInChildren<ml::Label>(true)->text;
    }
    static std::string Doc(const std::string& name, const std::string& id = "5") {
        return R"({"tiles":[],"templateName":"Western US","mapName":")" + name + R"(","mapId":")" + id +
               R"("})";
    }
};

TEST_F(EditorManagerTest, WithoutPlayerMapsOnlyCreateAndImportCanBeUsed) {
    EditorManager* e = Open({});
    ASSERT_NE(e, nullptr);
    for (ml::Button* b : {e->loadMapButton.Get(), e->playMapButton.Get(), e->deleteMapButton.Get(),
                          e->exportButton.Get(), e->uploadMapButton.Get()})
        EXPECT_FALSE(b->interactable) << Label(b);
    EXPECT_TRUE(e->createMapButton->interactable);
    EXPECT_FALSE(e->importButton->interactable) << "an empty clipboard holds no map";
    bool western = false;
    for (const auto& o : e->templateDropdown->options) {
        EXPECT_NE(o.text, "Menu Demo") << "the menu's demo layout is not for play";
        western |= o.text == "Western US";
    }
    EXPECT_TRUE(western);
    EXPECT_EQ(e->templates.size(), e->templateDropdown->options.size());
}

TEST_F(EditorManagerTest, AnUnreadableEntryIsListedAndCanBeDeleted) {
    ml::LogCapture log;
    EditorManager* e = Open({"{broken", Doc("Fine")});
    ASSERT_EQ(e->playerMapsDropdown->options.size(), 2u);
    EXPECT_EQ(e->playerMapsDropdown->options[0].text, "[file error]");
    EXPECT_EQ(e->playerMapsDropdown->options[1].text, "Fine");
    bool warned = false;
    for (const auto& l : log.Lines()) warned |= l.level == ml::Log::Level::Warning;
    EXPECT_TRUE(warned);
    EXPECT_TRUE(e->loadMapButton->interactable);

    e->deleteMapButton->Press();
    e->deleteMapButton->Press();
    Step(2);
    ASSERT_EQ(MapManager::playerMaps.size(), 1u);
    EXPECT_EQ(MapManager::playerMaps[0], Doc("Fine"));
    EXPECT_EQ(MyPlayerPrefs::GetStringList(PrefKeys::kPlayerMaps)->size(), 1u) << "saved at once";
    ASSERT_NE(Screen(), nullptr);
    EXPECT_EQ(Screen()->playerMapsDropdown->options.size(), 1u);
}

TEST_F(EditorManagerTest, DeleteAsksAndWithdrawsAfterTwoSeconds) {
    MyPlayerPrefs::SetInt(PrefKeys::IsOnlineMap("9"), 1);
    EditorManager* e = Open({Doc("A", "8"), Doc("B", "9")});
    e->playerMapsDropdown->SetValue(1);
    e->deleteMapButton->Press();
    EXPECT_EQ(Label(e->deleteMapButton.Get()), "Confirm?");
    Step(125);
    EXPECT_EQ(Label(e->deleteMapButton.Get()), "Delete");
    EXPECT_FALSE(e->confirmDelete);
    EXPECT_EQ(MapManager::playerMaps.size(), 2u);

    e->deleteMapButton->Press();
    Step(60);
    e->deleteMapButton->Press();
    Step(2);
    EXPECT_EQ(MapManager::playerMaps, std::vector<std::string>{Doc("A", "8")});
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::IsOnlineMap("9")), 0);
}

TEST_F(EditorManagerTest, ImportRefusesWhatIsNoPlaceableMapAndSaysWhy) {
    std::string huge =
        R"({"templateName":"Western US","mapDescription":")" + std::string(3 << 20, 'x') + R"("})";
    const std::string twice =
        R"({"tiles":[{"tn":"Utah","p":1},{"tn":"Nevada"},{"tn":"Utah","p":2}],"templateName":"Western US"})";
    struct Case {
        std::string clipboard;
        bool importEnabled;
        const char* reason;
    } cases[] = {{"", false, "The clipboard holds no map"},
                 {"hello", true, "This is not a map"},
                 {"[1,2]", true, "This is not a map"},
                 {"\"text\"", true, "This is not a map"},
                 {R"({"tiles":5})", true, "This map holds numbers or values the game cannot read"},
                 {R"({"tiles":[{"tn":"Utah","p":1e12}],"templateName":"Western US"})", true,
                  "This map holds numbers or values the game cannot read"},
                 {twice, true, "This map lists a tile more than once"},
                 {huge, true, "This map is too big to import"},
                 {"{}", true, "This map uses a layout this game does not have"},
                 {R"({"templateName":"Menu Demo"})", true, "This map uses a layout this game does not have"},
                 {R"({"templateName":"Nowhere"})", true, "This map uses a layout this game does not have"}};
    for (const auto& c : cases) {
        ml::System::SetClipboardText(c.clipboard);
        EditorManager* e = Open({Doc("Mine")});
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->importButton->interactable, c.importEnabled) << c.clipboard.substr(0, 40);
        e->ImportMap();
        Step(2);
        EXPECT_EQ(MapManager::playerMaps.size(), 1u) << c.clipboard.substr(0, 40);
        ASSERT_NE(Screen(), nullptr) << "the screen stays";
        EXPECT_EQ(Screen()->statusText->text, c.reason) << c.clipboard.substr(0, 40);
    }
}

// The clipboard can change while the screen is open (another program, or this one).
TEST_F(EditorManagerTest, TheImportButtonFollowsTheClipboard) {
    EditorManager* e = Open({Doc("Mine")});
    EXPECT_FALSE(e->importButton->interactable);
    ml::System::SetClipboardText(Doc("Other"));
    Step(1);
    EXPECT_TRUE(e->importButton->interactable);
    ml::System::SetClipboardText("");
    ml::System::NoteClipboardMayHaveChanged();
    Step(1);
    EXPECT_FALSE(e->importButton->interactable);
}

TEST_F(EditorManagerTest, MapsGoToFilesAndComeBackFromThem) {
    EditorManager* e = Open({Doc("Coast/West: *best*", "77"), Doc("..", "78")});
    EXPECT_FALSE(e->importFileButton->interactable) << "no files yet";
    e->exportFileButton->Press();
    e->playerMapsDropdown->SetValue(1);
    e->exportFileButton->Press();
    e->playerMapsDropdown->SetValue(0);
    e->exportFileButton->Press();
    const std::string folder = ml::Files::PersistentDataPath() + "/maps";
    EXPECT_EQ(Screen()->statusText->text, "Written to " + folder + "/Coast_West_ _best_ (2).json");
    ASSERT_EQ(e->mapFilesDropdown->options.size(), 3u);
    EXPECT_EQ(e->mapFilesDropdown->options[0].text, "Coast_West_ _best_ (2).json");
    EXPECT_EQ(e->mapFilesDropdown->options[2].text, "map.json");
    EXPECT_TRUE(e->importFileButton->interactable);
    // A file that is no map says so; a good one becomes a new map under a new id.
    ASSERT_TRUE(
        ml::Files::WriteAtomic(folder + "/broken.json", "{\"tiles\":[{\"tn\":\"A\"},{\"tn\":\"A\"}]}"));
    e = Open({Doc("Mine", "5")});
    ASSERT_EQ(e->mapFilesDropdown->options.size(), 4u);
    e->mapFilesDropdown->SetValue(2);
    ASSERT_EQ(e->mapFilesDropdown->options[2].text, "broken.json");
    e->importFileButton->Press();
    Step(2);
    EXPECT_EQ(Screen()->statusText->text, "This map lists a tile more than once");
    Screen()->mapFilesDropdown->SetValue(0);
    Screen()->importFileButton->Press();
    Step(3);
    ASSERT_EQ(MapManager::playerMaps.size(), 2u);
    MapData copy = MapData::Parse(MapManager::playerMaps[1]);
    EXPECT_EQ(copy.mapName, "Coast/West: *best*");
    EXPECT_NE(copy.mapId, "77");
    EXPECT_NE(MapEditing::instance.Get(), nullptr);
}

TEST_F(EditorManagerTest, ExportThenImportAddsACopyUnderANewIdAndOpensItInTheEditor) {
    EditorManager* e = Open({Doc("Mine", "123")});
    e->exportButton->Press();
    EXPECT_EQ(ml::System::GetClipboardText(), Doc("Mine", "123"));
    EXPECT_TRUE(e->importButton->interactable);
    e->importButton->Press();
    Step(3);
    ASSERT_EQ(MapManager::playerMaps.size(), 2u);
    MapData copy = MapData::Parse(MapManager::playerMaps[1]);
    EXPECT_EQ(copy.mapName, "Mine");
    EXPECT_NE(copy.mapId, "123");
    EXPECT_EQ(copy.mapId.size(), 26u);
    EXPECT_TRUE(MapManager::isEditor);
    EXPECT_EQ(MapManager::mapIndex, 1);
    EXPECT_NE(MapEditing::instance.Get(), nullptr);
}

TEST_F(EditorManagerTest, CreateStoresANewMapOnTheChosenLayoutAndOpensIt) {
    EditorManager* e = Open({});
    int western = -1;
    for (size_t i = 0; i < e->templateDropdown->options.size(); ++i)
        if (e->templateDropdown->options[i].text == "Western US") western = static_cast<int>(i);
    ASSERT_GE(western, 0);
    e->templateDropdown->SetValue(western);
    e->createMapButton->Press();
    Step(3);
    ASSERT_EQ(MapManager::playerMaps.size(), 1u);
    EXPECT_EQ(MapData::Parse(MapManager::playerMaps[0]).templateName, "Western US");
    ASSERT_TRUE(Node::instance && Node::instance->map);
    EXPECT_NE(MapEditing::instance.Get(), nullptr);
}

TEST_F(EditorManagerTest, OfficialMapFilesTakePlainNamesOnly) {
    const std::filesystem::path folder = ml::Files::PersistentDataPath() + EditorManager::kOfficialMapsFolder;
    for (const char* bad : {"", ".", "..", "a/b", "..\\x", "../escape"}) {
        EditorManager* e = Open({Doc(bad)});
        EXPECT_FALSE(e->AddToOfficialMapsList()) << bad;
        EXPECT_FALSE(std::filesystem::exists(folder) && !std::filesystem::is_empty(folder)) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(ml::Files::PersistentDataPath() + "/Resources/escape.txt"));
    EditorManager* e = Open({"not a map"});
    ASSERT_TRUE(e->AddToOfficialMapsList() == false);
    EXPECT_EQ(e->statusText->text, "This map cannot be read") << "a failure says so";
    e = Open({Doc("Coast")});
    ASSERT_TRUE(e->AddToOfficialMapsList());
    EXPECT_EQ(ml::Files::ReadAll((folder / "Coast.txt").string(), 1 << 20), Doc("Coast") + "\n");
}

TEST_F(EditorManagerTest, TheOfficialMapsControlShowsOnlyInDeveloperMode) {
    auto shown = [&] {
        Open({Doc("Coast")});
        return ml::GameObject::Find("Canvas")->GetComponentsInChildren<ml::Button>().size();
    };
    unsetenv("MARCHLANDS_DEVELOPER");
    const size_t player = shown();
    setenv("MARCHLANDS_DEVELOPER", "1", 1);
    const size_t developer = shown();
    unsetenv("MARCHLANDS_DEVELOPER");
    EXPECT_EQ(developer, player + 1);
}

TEST_F(EditorManagerTest, UploadOpensThePopupForTheSelectedMap) {
    EditorManager* e = Open({Doc("First", "1"), Doc("Second", "2")});
    ASSERT_TRUE(e->uploadMapButton->interactable);
    e->playerMapsDropdown->SetValue(1);
    e->uploadMapButton->Press();
    Step(2);
    auto* popup = ml::GameObject::Find("Canvas")->GetComponentInChildren<UploadMapPopup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->data, Doc("Second", "2"));
    EXPECT_EQ(popup->mapName, "Second");
}
