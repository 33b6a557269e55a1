#include "match/MapEditing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "maps/MapData.h"
#include "menus/EditorManager.h"
#include "platform/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "support/MatchSceneFixture.h"

// The editing panel on the real match scene, headless: the document is opened as player map 0.
class MapEditingTest : public MatchSceneTest {
protected:
    void Edit(const std::string& doc) {
        MapManager::playerMaps = {doc};
        MapManager::isEditor = true;
        MapManager::isPlayerMap = true;
        MapManager::mapIndex = 0;
        ml::Engine::Get().LoadSceneNow(GameScenes::kMatch);
        Step(3);
        ASSERT_TRUE(Node::instance && Node::instance->map) << "the document was placed";
        ASSERT_NE(Panel(), nullptr);
    }
    void TearDown() override {
        MapManager::isEditor = false;
        MapManager::isPlayerMap = false;
        MatchSceneTest::TearDown();
    }
    static MapEditing* Panel() { return MapEditing::instance.Get(); }
    static void Tool(int v) { Panel()->editorDropdown1->SetValue(v); }
    static void Number(const std::string& text) { Panel()->editorPopulationInput->SetText(text); }
    static ml::Label* BulkLabel() {
        return Panel()->setPopulationToMaxButton->gameObject()->GetComponentInChildren<ml::Label>(true);
    }
    static void Bulk() { Panel()->setPopulationToMaxButton->Press(); }
    void Tap(const Tile* t) {
        Press(ScreenOf(t));
        Release(ScreenOf(t));
    }
    // Leaves through the exit and reads back what was stored.
    MapData Leave() {
        Node::instance->ExitToMenu();
        Step(2);
        return MapData::Parse(MapManager::playerMaps.at(0));
    }
    static const TileInfo* Record(const MapData& d, const std::string& name) {
        for (const auto& t : d.tiles)
            if (t.tn == name) return &t;
        return nullptr;
    }
};

TEST_F(MapEditingTest, NumberInputAcceptsOnlyWholeDecimalNumbersInRange) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {{"25", 25},          {"0", 0},    {"100000", 100000}, {"100001", {}}, {"-5", {}},
                 {"2147483647", {}},  {"abc", {}}, {"", {}},           {" 5", {}},     {"5 ", {}},
                 {"99999999999", {}}, {"1e3", {}}, {"+5", {}},         {"5.0", {}}};
    for (const auto& c : cases) EXPECT_EQ(MapEditing::ParsePopulation(c.text), c.value) << c.text;
}

TEST_F(MapEditingTest, ToolsShowTheirControlsAndTheBulkLabelFollowsTheTool) {
    Edit(Western());
    EXPECT_TRUE(Panel()->editorDropdown2->gameObject()->activeSelf());
    ASSERT_EQ(Panel()->editorDropdown2->options.size(), 2u);
    EXPECT_EQ(Panel()->editorDropdown2->options[1].text, "Disable");
    EXPECT_FALSE(Panel()->editorPopulationInput->gameObject()->activeSelf());
    EXPECT_FALSE(Panel()->editModeSettingsUI->gameObject()->activeSelf());
    EXPECT_EQ(Panel()->editorPlayerTeamDropdown->options.size(), 25u);
    EXPECT_EQ(Panel()->editorPlayerTeamDropdown->options.back().text, "Spectator");

    Tool(MapEditing::kTeamTool);
    ASSERT_EQ(Panel()->editorDropdown2->options.size(), 25u);
    EXPECT_EQ(Panel()->editorDropdown2->options[0].text, "Neutral");
    EXPECT_NE(Panel()->editorDropdown2->options.back().text, "Spectator");
    Tool(MapEditing::kPopulationTool);
    EXPECT_FALSE(Panel()->editorDropdown2->gameObject()->activeSelf());
    EXPECT_TRUE(Panel()->setPopulationToMaxButton->gameObject()->activeSelf());
    EXPECT_EQ(BulkLabel()->text, "Set all max to population");
    Tool(MapEditing::kMaxPopulationTool);
    EXPECT_EQ(BulkLabel()->text, "Set all population to max");
    Tool(MapEditing::kSettingsTool);
    EXPECT_TRUE(Panel()->editModeSettingsUI->gameObject()->activeSelf());
    EXPECT_FALSE(Panel()->setPopulationToMaxButton->gameObject()->activeSelf());
}

TEST_F(MapEditingTest, PaintingReachesDisabledTilesAndBadNumbersPaintNothing) {
    Edit(Western("Red", 20, R"(,{"e":false,"t":0,"tn":"Utah","p":3,"mp":9})"));
    Tile* utah = TileNamed("Utah");
    ASSERT_FALSE(utah->isEnabled);
    Tool(MapEditing::kTeamTool);
    Panel()->editorDropdown2->SetValue(4);
    Tap(utah);
    EXPECT_EQ(utah->team, static_cast<Team>(4)) << "a disabled tile takes a team";
    Tool(MapEditing::kEnableTool);
    Tap(utah);
    EXPECT_TRUE(utah->isEnabled);

    Tool(MapEditing::kPopulationTool);
    for (const char* bad : {"abc", "-5", "99999999999", " 7"}) {
        Panel()->editorPopulationInput->SetTextWithoutNotify(bad);
        Tap(utah);
        EXPECT_EQ(utah->currentPopulation, 3) << bad;
    }
    EXPECT_EQ(Panel()->UndoSteps(), 2u) << "strokes that changed nothing leave no step";
    EXPECT_FALSE(Node::instance->gameOver());
}

TEST_F(MapEditingTest, BulkSetAsksFirstAndRevertsAfterTwoSeconds) {
    Edit(Western("Red", 20, R"(,{"e":false,"t":0,"tn":"Utah","p":3,"mp":9})"));
    Tool(MapEditing::kPopulationTool);
    Bulk();
    EXPECT_TRUE(Panel()->confirmSetAll);
    EXPECT_EQ(BulkLabel()->text, "Confirm?");
    Step(100);  // 1.7 s: still asking
    EXPECT_EQ(BulkLabel()->text, "Confirm?");
    Step(25);
    EXPECT_FALSE(Panel()->confirmSetAll);
    EXPECT_EQ(BulkLabel()->text, "Set all max to population");
    EXPECT_EQ(TileNamed("California")->maxPopulation, 40) << "one tap changes nothing";

    Bulk();
    Step(60);
    Bulk();
    EXPECT_EQ(BulkLabel()->text, "Set all max to population");
    for (Tile* t : Node::instance->map->gameObject()->GetComponentsInChildren<Tile>(true))
        EXPECT_EQ(t->maxPopulation, t->currentPopulation) << t->gameObject()->name;
    EXPECT_EQ(TileNamed("Utah")->maxPopulation, 3) << "disabled tiles too";
    // A new first tap after the apply gets its own full two seconds.
    Step(30);
    Bulk();
    Step(90);
    EXPECT_EQ(BulkLabel()->text, "Confirm?");
    Bulk();  // applies again, changing nothing: no further undo step

    ASSERT_EQ(Panel()->UndoSteps(), 1u);
    ASSERT_TRUE(Panel()->Undo());
    EXPECT_EQ(TileNamed("California")->maxPopulation, 40) << "a bulk set undoes as one step";
    EXPECT_EQ(TileNamed("Utah")->maxPopulation, 9);
}

TEST_F(MapEditingTest, SettingsGoIntoTheMapAndLeavingStoresThem) {
    Edit(Western());
    MapEditing* p = Panel();
    p->editorMapNameInput->SetText("");
    EXPECT_EQ(Node::instance->map->mapName, "Untitled");
    p->editorMapNameInput->SetText("Coast");
    p->editorDescriptionInput->SetText("west \"coast\" \\ test");
    p->editorDifficultySlider->SetWholeNumbers(false);
    p->editorDifficultySlider->SetValue(4.9f);
    EXPECT_EQ(Node::instance->difficulty, 4);
    p->editorZoomSlider->SetValue(1.5f);
    EXPECT_FLOAT_EQ(ml::Camera::main()->orthographicSize, 12.5f);
    p->editorSliderToggle->SetIsOn(true);
    p->editorPlayerTeamDropdown->SetValue(24);
    EXPECT_EQ(Node::instance->map->playerTeam, Team::Spectator);
    MapData d = Leave();
    EXPECT_EQ(d.mapName, "Coast");
    EXPECT_EQ(d.mapDescription, "west \"coast\" \\ test");
    EXPECT_EQ(d.aiDifficulty, 4);
    EXPECT_FLOAT_EQ(d.cameraZoom, 1.5f);
    EXPECT_TRUE(d.hideSlider);
    EXPECT_EQ(d.playerTeam, "Spectator");
}

// Showing a document in the controls must not run their handlers, which would write the
// controls' defaults (or values clamped to their ranges) over the document's.
TEST_F(MapEditingTest, AMapOpenedAndLeftUnchangedKeepsEverySetting) {
    const std::string doc =
        R"({"tiles":[{"e":false,"t":7,"tn":"California","p":33,"mp":44},{"e":true,"t":2,"tn":"Nevada","p":0,"mp":0}],)"
        R"("templateName":"Western US","mapName":"Kept","mapDescription":"all of it","mapId":"1",)"
        R"("cameraInitialPosition":0.25,"cameraOffset":-0.75,"cameraZoom":6.45,"aiDifficulty":10,)"
        R"("hideSlider":true,"playerTeam":"LightBlue"})";
    Edit(doc);
    EXPECT_EQ(Panel()->editorMapNameInput->GetText(), "Kept");
    EXPECT_EQ(Panel()->editorPlayerTeamDropdown->GetValue(),
              MapData::ConvertStringToIntTeam("LightBlue") - 1);
    MapData d = Leave();
    MapData original = MapData::Parse(doc);
    EXPECT_EQ(d.mapName, original.mapName);
    EXPECT_EQ(d.mapDescription, original.mapDescription);
    EXPECT_EQ(d.cameraInitialPosition, original.cameraInitialPosition);
    EXPECT_EQ(d.cameraOffset, original.cameraOffset);
    EXPECT_EQ(d.cameraZoom, original.cameraZoom);
    EXPECT_EQ(d.aiDifficulty, original.aiDifficulty);
    EXPECT_EQ(d.hideSlider, original.hideSlider);
    EXPECT_EQ(d.playerTeam, original.playerTeam);
    const TileInfo* ca = Record(d, "California");
    ASSERT_NE(ca, nullptr);
    EXPECT_FALSE(ca->e);
    EXPECT_EQ(ca->t, 7);
    EXPECT_EQ(ca->p, 33);
    EXPECT_EQ(ca->mp, 44);
    // Changing one setting keeps the others, out-of-range zoom included.
    MapManager::playerMaps = {doc};
    Edit(doc);
    Panel()->editorMapNameInput->SetText("Renamed");
    MapData renamed = Leave();
    EXPECT_EQ(renamed.mapName, "Renamed");
    EXPECT_EQ(renamed.cameraZoom, original.cameraZoom);
    EXPECT_EQ(renamed.cameraOffset, original.cameraOffset);
    EXPECT_EQ(renamed.aiDifficulty, 10);
    EXPECT_EQ(renamed.playerTeam, "LightBlue");
}

TEST_F(MapEditingTest, StrokesUndoWholeAndHistoryHoldsMoreThanAHundredSteps) {
    Edit(Western());
    Tool(MapEditing::kPopulationTool);
    Tile* ca = TileNamed("California");
    Tile* nv = TileNamed("Nevada");
    Number("7");
    Press(ScreenOf(ca));
    Move(ScreenOf(nv));
    Release(ScreenOf(nv));
    EXPECT_EQ(ca->currentPopulation, 7);
    EXPECT_EQ(nv->currentPopulation, 7);
    ASSERT_EQ(Panel()->UndoSteps(), 1u) << "one press-to-release is one step";
    EXPECT_TRUE(Panel()->undoButton->interactable);
    EXPECT_FALSE(Panel()->redoButton->interactable);

    ASSERT_TRUE(Panel()->Undo());
    EXPECT_EQ(ca->currentPopulation, 20);
    EXPECT_EQ(nv->currentPopulation, 5);
    ASSERT_TRUE(Panel()->Redo());
    EXPECT_EQ(nv->currentPopulation, 7);

    for (int i = 0; i < 250; ++i) {
        Number(std::to_string(100 + i));
        Tap(ca);
    }
    ASSERT_TRUE(Panel()->Undo());
    Number("1");
    Tap(nv);
    EXPECT_EQ(Panel()->RedoSteps(), 0u) << "a new edit drops what could be redone";
    size_t undone = 0;
    while (Panel()->Undo()) ++undone;
    EXPECT_EQ(undone, MapEditing::kHistorySteps);
    EXPECT_GE(MapEditing::kHistorySteps, 100u);
    EXPECT_EQ(ca->currentPopulation, 100 + 49) << "only the oldest steps past the limit are forgotten";
    EXPECT_EQ(nv->currentPopulation, 7);
}

TEST_F(MapEditingTest, AHoldThatBeganOnThePanelPaintsNothing) {
    Edit(Western());
    Tool(MapEditing::kPopulationTool);
    Number("77");
    Tile* ca = TileNamed("California");
    const int before = ca->currentPopulation;
    auto* rt = Panel()->setPopulationToMaxButton->GetComponent<ml::RectTransform>();
    Press(rt->GetScreenRect().Center());
    Move(ScreenOf(ca));
    Move(ScreenOf(ca) + ml::Vector2{2, 2});
    Release(ScreenOf(ca));
    EXPECT_EQ(ca->currentPopulation, before);
}

// A stroke fast enough to cross many counties between two frames paints every one it passed.
TEST_F(MapEditingTest, AFastStrokePaintsEveryTileOnItsPath) {
    Edit(R"({"tiles":[],"templateName":"Texas Counties","mapName":"T","playerTeam":"Red"})");
    Tool(MapEditing::kTeamTool);
    Panel()->editorDropdown2->SetValue(5);
    const ml::Vector2 from{ml::Screen::width * 0.05f, ml::Screen::height * 0.45f};
    const ml::Vector2 to{ml::Screen::width * 0.95f, ml::Screen::height * 0.5f};
    std::vector<Tile*> crossed;
    for (float f = 0; f <= 1; f += 0.0005f)
        if (Tile* t = CameraController::TileAtScreenPoint(from + (to - from) * f);
            t && std::find(crossed.begin(), crossed.end(), t) == crossed.end())
            crossed.push_back(t);
    ASSERT_GE(crossed.size(), 12u) << "the path crosses a dozen counties";
    Press(from);
    Move(to);
    Release(to);
    for (Tile* t : crossed) EXPECT_EQ(t->team, static_cast<Team>(5)) << t->gameObject()->name;
    EXPECT_EQ(Panel()->UndoSteps(), 1u) << "one stroke, one step";
}

// The pause panel's retry would reload the map and drop every unsaved edit.
TEST_F(MapEditingTest, RetryIsOffInTheEditorAndLeavingReturnsToTheEditorScreen) {
    Edit(Western());
    Node& node = *Node::instance;
    ASSERT_TRUE(node.pauseRetryButton);
    EXPECT_FALSE(node.pauseRetryButton->interactable);
    Tool(MapEditing::kPopulationTool);
    Number("31");
    Tap(TileNamed("Nevada"));
    node.RetryLevel();
    Step(2);
    ASSERT_EQ(Node::instance.Get(), &node) << "the match was not reloaded";
    EXPECT_EQ(TileNamed("Nevada")->currentPopulation, 31);
    EXPECT_EQ(Record(Leave(), "Nevada")->p, 31);
    EXPECT_EQ(ml::Engine::Get().ActiveSceneIndex(), GameScenes::kMapEditor);
}

// What a restart would find: the save file as it is on disk now.
static std::optional<MapData> StoredMap() {
    PlayerPrefsData disk = MyPlayerPrefs::LoadData();
    auto it = disk.stringListDict.find("playerMaps");
    if (it == disk.stringListDict.end() || !it->second || it->second->empty()) return std::nullopt;
    return MapData::Parse(it->second->front());
}

TEST_F(MapEditingTest, StrokesReachTheSaveFileWithinSecondsAndSurviveAKill) {
    Edit(Western());
    MapManager::SaveMaps();
    Tool(MapEditing::kPopulationTool);
    Number("57");
    Tap(TileNamed("Nevada"));
    EXPECT_TRUE(Panel()->HasUnsavedChanges());
    Step(70);  // a little over a second with the pointer up
    EXPECT_FALSE(Panel()->HasUnsavedChanges());
    std::optional<MapData> stored = StoredMap();
    ASSERT_TRUE(stored);
    EXPECT_EQ(Record(*stored, "Nevada")->p, 57);

    // A long stroke is saved while it goes on, too.
    Number("58");
    Press(ScreenOf(TileNamed("Arizona")));
    Step(MapEditing::kAutosaveLatestSeconds * 60 + 5);
    EXPECT_EQ(Record(*StoredMap(), "Arizona")->p, 58);
    Release(ScreenOf(TileNamed("Arizona")));

    // The game killed outright a couple of seconds after a stroke: the stroke is on disk.
    EXPECT_EXIT(
        {
            Number("59");
            Tap(TileNamed("Oregon"));
            Step(120);
            raise(SIGKILL);
        },
        testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(Record(*StoredMap(), "Oregon")->p, 59);
}

TEST_F(MapEditingTest, TheQuitEventSavesAtOnce) {
    Edit(Western());
    Tool(MapEditing::kPopulationTool);
    Number("61");
    Tap(TileNamed("California"));
    ml::Engine::Get().Quit();
    Step(1);
    ASSERT_TRUE(StoredMap());
    EXPECT_EQ(Record(*StoredMap(), "California")->p, 61);
}

TEST_F(MapEditingTest, BrushesReachNeighboursAndAFillIsOneStep) {
    Edit(Western());
    Tool(MapEditing::kPopulationTool);
    Tile* ca = TileNamed("California");
    auto ring = [](const std::vector<Tile*>& from) {
        std::vector<Tile*> out = from;
        for (Tile* t : from)
            for (const auto& h : t->adjacentTiles)
                if (std::find(out.begin(), out.end(), h.Get()) == out.end()) out.push_back(h.Get());
        return out;
    };
    const std::vector<Tile*> one = ring({ca}), two = ring(one);
    ASSERT_GT(one.size(), 1u);
    ASSERT_GT(two.size(), one.size());
    Panel()->editorBrushDropdown->SetValue(MapEditing::kNeighbours);
    Number("71");
    Tap(ca);
    for (const auto& h : Node::instance->MapTiles())
        EXPECT_EQ(h->currentPopulation == 71, std::find(one.begin(), one.end(), h.Get()) != one.end())
            << h->gameObject()->name;
    Panel()->editorBrushDropdown->SetValue(MapEditing::kTwoSteps);
    Number("72");
    Tap(ca);
    for (Tile* t : two) EXPECT_EQ(t->currentPopulation, 72) << t->gameObject()->name;

    // A fill takes the connected tiles of the pressed tile's value, and undoes as one step.
    Tool(MapEditing::kTeamTool);
    Panel()->editorBrushDropdown->SetValue(MapEditing::kFill);
    Panel()->editorDropdown2->SetValue(9);
    Tile* nv = TileNamed("Nevada");
    const Team green = nv->team;
    std::vector<Team> before;
    for (const auto& h : Node::instance->MapTiles()) before.push_back(h->team);
    const size_t steps = Panel()->UndoSteps();
    Tap(nv);
    size_t filled = 0;
    for (const auto& h : Node::instance->MapTiles()) filled += h->team == static_cast<Team>(9);
    EXPECT_GE(filled, 2u) << "Nevada and its green neighbour Arizona";
    EXPECT_EQ(ca->team, Team::Red) << "another team's tile is no part of the area";
    EXPECT_EQ(TileNamed("Arizona")->team, static_cast<Team>(9));
    EXPECT_EQ(Panel()->UndoSteps(), steps + 1);
    ASSERT_TRUE(Panel()->Undo());
    size_t i = 0;
    for (const auto& h : Node::instance->MapTiles()) EXPECT_EQ(h->team, before[i++]) << h->gameObject()->name;
    EXPECT_EQ(nv->team, green);
}

TEST_F(MapEditingTest, TheTileUnderThePointerIsNamed) {
    Edit(Western());
    Move(ScreenOf(TileNamed("Nevada")));
    EXPECT_EQ(Panel()->tileNameLabel->text, "Nevada");
    Move({2, 2});
    EXPECT_EQ(Panel()->tileNameLabel->text, "");
}

// A map whose player team holds no land cannot be won or lost as a level: leaving says so.
TEST_F(MapEditingTest, LeavingAMapWithoutPlayerLandWarns) {
    Edit(Western("DarkBrown"));
    Node::instance->ExitToMenu();
    Step(3);
    ml::Label* status =
        ml::GameObject::Find("Canvas")->GetComponentInChildren<EditorManager>()->statusText.Get();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text, Node::kNoPlayerLandNotice);
    EXPECT_TRUE(MapManager::editorNotice.empty()) << "said once";
}
