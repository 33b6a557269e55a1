#include <gtest/gtest.h>

#include "maps/MapData.h"
#include "match/MapEditing.h"
#include "match/Node.h"
#include "menus/EditorManager.h"
#include "platform/System.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "simulation/GameMap.h"
#include "support/AppFixture.h"

// The map editor driven as a player would: real SDL mouse, key and text events on the offscreen
// driver, from the main menu through the editor screen into the match's editing panel and back.
class EditorE2ETest : public AppTest {
protected:
    static EditorManager* Screen() {
        for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
            if (auto* e = root->GetComponentInChildren<EditorManager>()) return e;
        return nullptr;
    }
    static MapEditing* Panel() { return MapEditing::instance.Get(); }

    void Key(SDL_Keycode sym, Uint16 mod = 0) {
        SDL_Event e{};
        e.key.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        Frames(1);
    }
    void Type(const std::string& text) {
        SDL_Event e{};
        e.text.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, text.c_str(), sizeof e.text.text);
        SDL_PushEvent(&e);
        Frames(1);
    }
    // Clicks into a text box, empties it and types `text`, then clicks off it (the top middle of
    // the screen holds no control on either screen).
    void Fill(ml::InputField* in, const std::string& text) {
        Click(CentreOf(in));
        Key(SDLK_END);
        for (size_t i = 0, n = in->GetText().size(); i < n; ++i) Key(SDLK_BACKSPACE);
        Type(text);
        Click({W * 0.5f, H - 8.f});
    }
    // Opens the dropdown and clicks the row that reads `text`; `scroll` is the list's scroll value
    // to move to first (1 is the top), as a turn of the wheel would.
    bool Pick(ml::Dropdown* d, const std::string& text, float scroll = 1) {
        Click(CentreOf(d));
        if (!d->IsExpanded()) return false;
        if (ml::Scrollbar* s = d->GetListScrollbar(); s && s->gameObject()->ActiveInHierarchy()) {
            s->SetValue(scroll);
            Frames(1);
        }
        for (ml::Label* l : d->GetList()->GetComponentsInChildren<ml::Label>())
            if (l->text == text) {
                Click(CentreOf(l));
                return true;
            }
        return false;
    }
    // Presses on the first tile, drags through the others and lets go at the last.
    void Stroke(const std::vector<std::string>& tiles) {
        ml::Vector2 at = ScreenOf(TileNamed(tiles[0])->PivotPosition());
        PressAt(at);
        for (size_t i = 1; i < tiles.size(); ++i) {
            ml::Vector2 to = ScreenOf(TileNamed(tiles[i])->PivotPosition());
            for (int k = 1; k <= 5; ++k) MoveTo(at + (to - at) * (k / 5.f));
            at = to;
        }
        ReleaseAt(at);
    }
    // From the main menu, unless the editor screen is open already (leaving the editor returns
    // there).
    void OpenEditorScreenFromMenu() {
        if (Screen()) return;
        ml::Button* b = ButtonWithText("Map Editor");
        ASSERT_NE(b, nullptr);
        Click(CentreOf(b));
        Frames(2);
        ASSERT_NE(Screen(), nullptr);
    }
    void LeaveEditorToMenu() {
        ml::GameObject* menu = ml::GameObject::Find("MenuButton");
        ASSERT_NE(menu, nullptr);
        Click(CentreOf(menu->GetComponent<ml::Button>()));
        Frames(3);
    }
    static MapData Stored(size_t i) { return MapData::Parse(MapManager::playerMaps.at(i)); }
};

TEST_F(EditorE2ETest, BuildEditPlayExchangeAndDeleteAMap) {
    ml::System::Reset();
    GameScenes::Boot();
    Frames(3);
    OpenEditorScreenFromMenu();
    EditorManager* screen = Screen();
    EXPECT_FALSE(screen->loadMapButton->interactable) << "no player maps yet";
    EXPECT_FALSE(screen->playMapButton->interactable);
    EXPECT_FALSE(screen->deleteMapButton->interactable);
    EXPECT_FALSE(screen->exportButton->interactable);
    EXPECT_FALSE(screen->uploadMapButton->interactable);
    EXPECT_FALSE(screen->importButton->interactable) << "the clipboard is empty";
    EXPECT_TRUE(screen->createMapButton->interactable);
    for (const auto& o : screen->templateDropdown->options) EXPECT_NE(o.text, "Menu Demo");

    // Typing into the search box and leaving it scrolls the list to the layout.
    ml::GameObject* searchObject = nullptr;
    for (ml::InputField* in : ml::GameObject::Find("NewMapCard")->GetComponentsInChildren<ml::InputField>())
        searchObject = in->gameObject();
    ASSERT_NE(searchObject, nullptr);
    Fill(searchObject->GetComponent<ml::InputField>(), "western");
    EXPECT_TRUE(screen->templateDropdown->IsExpanded()) << "the filter opens the list";
    bool shown = false;
    for (ml::Label* l : screen->templateDropdown->GetList()->GetComponentsInChildren<ml::Label>())
        shown |= l->text == "Western US";
    EXPECT_TRUE(shown);
    ml::Scrollbar* listBar = screen->templateDropdown->GetListScrollbar();
    const float scroll = listBar ? listBar->GetValue() : 1.f;
    Click({W * 0.5f, H - 8.f});  // closes the list
    ASSERT_TRUE(Pick(screen->templateDropdown.Get(), "Western US", scroll));
    EXPECT_TRUE(Screenshot("e2e-editor-screen-empty.png"));
    Click(CentreOf(screen->createMapButton.Get()));
    Frames(3);

    // ---- the editing panel
    ASSERT_TRUE(Node::instance && Node::instance->map);
    ASSERT_NE(Panel(), nullptr);
    ASSERT_EQ(MapManager::playerMaps.size(), 1u);
    EXPECT_EQ(Node::instance->map->templateName, "Western US");
    EXPECT_TRUE(Screenshot("e2e-editor-tool-enable.png"));
    MapEditing* panel = Panel();

    ASSERT_TRUE(Pick(panel->editorDropdown1.Get(), "Team"));
    ASSERT_TRUE(Pick(panel->editorDropdown2.Get(), "Blue"));
    Stroke({"California", "Nevada", "Arizona"});
    for (const char* n : {"California", "Nevada", "Arizona"}) EXPECT_EQ(TileNamed(n)->team, Team::Blue) << n;
    const Team oregonBefore = TileNamed("Oregon")->team;
    EXPECT_NE(oregonBefore, Team::Blue);
    EXPECT_TRUE(Screenshot("e2e-editor-tool-team.png"));
    Team californiaBefore = Team::Neutral;
    {
        // Undo takes the whole stroke back, redo puts it again.
        Click(CentreOf(panel->undoButton.Get()));
        for (const char* n : {"California", "Nevada", "Arizona"})
            EXPECT_NE(TileNamed(n)->team, Team::Blue) << n;
        californiaBefore = TileNamed("California")->team;
        Key(SDLK_y, KMOD_LCTRL);
        for (const char* n : {"California", "Nevada", "Arizona"})
            EXPECT_EQ(TileNamed(n)->team, Team::Blue) << n;
        Key(SDLK_z, KMOD_LCTRL);
        EXPECT_EQ(TileNamed("California")->team, californiaBefore);
        Key(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT);
        EXPECT_EQ(TileNamed("California")->team, Team::Blue);
    }
    // Dragging over the panel paints nothing.
    ASSERT_TRUE(Pick(panel->editorDropdown2.Get(), "Green"));
    Drag(CentreOf(panel->editorDropdown1.Get()) + ml::Vector2{0, -60}, CentreOf(panel->undoButton.Get()));
    EXPECT_EQ(TileNamed("California")->team, Team::Blue);

    ASSERT_TRUE(Pick(panel->editorDropdown1.Get(), "Population"));
    ml::Label* bulkLabel = panel->setPopulationToMaxButton->gameObject()->GetComponentInChildren<ml::Label>();
    EXPECT_EQ(bulkLabel->text, "Set all max to population");
    // The number field takes no letters, no minus and nothing past the largest population.
    for (const char* bad : {"abc", "-", "99999999999"}) {
        const int before = TileNamed("Oregon")->currentPopulation;
        Fill(panel->editorPopulationInput.Get(), bad);
        EXPECT_EQ(panel->editorPopulationInput->GetText(), "") << bad;
        Click(ScreenOf(TileNamed("Oregon")->PivotPosition()));
        EXPECT_EQ(TileNamed("Oregon")->currentPopulation, before) << bad;
    }
    Fill(panel->editorPopulationInput.Get(), "25");
    Stroke({"Oregon", "California"});
    EXPECT_EQ(TileNamed("Oregon")->currentPopulation, 25);
    EXPECT_EQ(TileNamed("California")->currentPopulation, 25);
    EXPECT_TRUE(Screenshot("e2e-editor-tool-population.png"));

    ASSERT_TRUE(Pick(panel->editorDropdown1.Get(), "Max Population"));
    EXPECT_EQ(bulkLabel->text, "Set all population to max");
    Fill(panel->editorPopulationInput.Get(), "60");
    Click(ScreenOf(TileNamed("California")->PivotPosition()));
    EXPECT_EQ(TileNamed("California")->maxPopulation, 60);
    // One tap asks and, left alone for two seconds, changes nothing.
    Click(CentreOf(panel->setPopulationToMaxButton.Get()));
    EXPECT_EQ(bulkLabel->text, "Confirm?");
    EXPECT_TRUE(Screenshot("e2e-editor-tool-max-confirm.png"));
    Frames(130);
    EXPECT_EQ(bulkLabel->text, "Set all population to max");
    EXPECT_EQ(TileNamed("California")->currentPopulation, 25);
    // Two taps set every tile's population to its maximum.
    Click(CentreOf(panel->setPopulationToMaxButton.Get()));
    Click(CentreOf(panel->setPopulationToMaxButton.Get()));
    EXPECT_EQ(TileNamed("California")->currentPopulation, 60);
    for (Tile* t : Node::instance->map->gameObject()->GetComponentsInChildren<Tile>(true))
        EXPECT_EQ(t->currentPopulation, t->maxPopulation) << t->gameObject()->name;
    EXPECT_TRUE(Screenshot("e2e-editor-tool-max.png"));

    ASSERT_TRUE(Pick(panel->editorDropdown1.Get(), "Map Settings"));
    Fill(panel->editorMapNameInput.Get(), "My West");
    EXPECT_EQ(Node::instance->map->mapName, "My West");
    // The text box's own keys: select all, cut, paste back.
    Click(CentreOf(panel->editorMapNameInput.Get()));
    Key(SDLK_a, KMOD_LCTRL);
    Key(SDLK_x, KMOD_LCTRL);
    EXPECT_EQ(Node::instance->map->mapName, "Untitled");
    EXPECT_EQ(ml::System::GetClipboardText(), "My West");
    Key(SDLK_v, KMOD_LCTRL);
    Click({W * 0.5f, H - 8.f});
    EXPECT_EQ(Node::instance->map->mapName, "My West");
    EXPECT_EQ(panel->editorMapNameInput->characterLimit, MapData::kMaxNameLength);
    EXPECT_EQ(panel->editorDescriptionInput->characterLimit, MapData::kMaxDescriptionLength);
    ml::Slider* difficulty = panel->editorDifficultySlider.Get();
    ml::Rect track = difficulty->GetComponent<ml::RectTransform>()->GetScreenRect();
    Click({track.x + track.width * 0.9f, track.y + track.height * 0.5f});
    EXPECT_GE(Node::instance->difficulty, 8);
    const int chosenDifficulty = Node::instance->difficulty;
    ASSERT_TRUE(Pick(panel->editorPlayerTeamDropdown.Get(), "Spectator", 0));
    EXPECT_EQ(Node::instance->map->playerTeam, Team::Spectator);
    EXPECT_FALSE(Node::instance->gameOver()) << "a map being edited never ends";
    EXPECT_TRUE(Screenshot("e2e-editor-tool-settings.png"));

    LeaveEditorToMenu();
    ASSERT_NE(Screen(), nullptr) << "leaving the editor returns to the editor screen";
    ASSERT_EQ(MapManager::playerMaps.size(), 1u);
    MapData saved = Stored(0);
    EXPECT_EQ(saved.mapName, "My West");
    EXPECT_EQ(saved.playerTeam, "Spectator");
    EXPECT_EQ(saved.aiDifficulty, chosenDifficulty);
    EXPECT_EQ(saved.templateName, "Western US");
    EXPECT_EQ(MyPlayerPrefs::GetStringList("playerMaps")->size(), 1u) << "saved at once";

    // ---- listed, opened again and left unchanged: every value kept
    OpenEditorScreenFromMenu();
    screen = Screen();
    ASSERT_EQ(screen->playerMapsDropdown->options.size(), 1u);
    EXPECT_EQ(screen->playerMapsDropdown->options[0].text, "My West");
    EXPECT_TRUE(screen->loadMapButton->interactable);
    Click(CentreOf(screen->loadMapButton.Get()));
    Frames(3);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->editorMapNameInput->GetText(), "My West");
    EXPECT_EQ(Panel()->editorPlayerTeamDropdown->GetValue(), 24);
    LeaveEditorToMenu();
    MapData again = Stored(0);
    EXPECT_EQ(again.mapName, saved.mapName);
    EXPECT_EQ(again.playerTeam, saved.playerTeam);
    EXPECT_EQ(again.aiDifficulty, saved.aiDifficulty);
    EXPECT_EQ(again.cameraZoom, saved.cameraZoom);
    EXPECT_EQ(again.cameraOffset, saved.cameraOffset);
    EXPECT_EQ(again.cameraInitialPosition, saved.cameraInitialPosition);
    EXPECT_EQ(again.hideSlider, saved.hideSlider);
    ASSERT_EQ(again.tiles.size(), saved.tiles.size());
    for (size_t i = 0; i < again.tiles.size(); ++i) {
        EXPECT_EQ(again.tiles[i].t, saved.tiles[i].t) << saved.tiles[i].tn;
        EXPECT_EQ(again.tiles[i].p, saved.tiles[i].p) << saved.tiles[i].tn;
        EXPECT_EQ(again.tiles[i].mp, saved.tiles[i].mp) << saved.tiles[i].tn;
        EXPECT_EQ(again.tiles[i].e, saved.tiles[i].e) << saved.tiles[i].tn;
    }

    // ---- played: a watched battle
    OpenEditorScreenFromMenu();
    Click(CentreOf(Screen()->playMapButton.Get()));
    Frames(3);
    ASSERT_TRUE(Node::instance && Node::instance->map);
    EXPECT_EQ(Panel(), nullptr) << "no editing panel in play";
    EXPECT_EQ(Node::instance->map->playerTeam, Team::Spectator);
    EXPECT_TRUE(Screenshot("e2e-editor-played.png"));
    LeaveEditorToMenu();
    Frames(3);

    // ---- export, then import a second copy under a new id
    OpenEditorScreenFromMenu();
    screen = Screen();
    Click(CentreOf(screen->exportButton.Get()));
    EXPECT_EQ(ml::System::GetClipboardText(), MapManager::playerMaps[0]);
    EXPECT_TRUE(screen->importButton->interactable);
    Click(CentreOf(screen->importButton.Get()));
    Frames(3);
    ASSERT_EQ(MapManager::playerMaps.size(), 2u);
    ASSERT_NE(Panel(), nullptr) << "the copy opens in the editor";
    EXPECT_EQ(MapManager::mapIndex, 1);
    EXPECT_NE(Stored(1).mapId, Stored(0).mapId);
    EXPECT_EQ(Stored(1).mapName, "My West");
    LeaveEditorToMenu();

    // ---- delete: the first press asks, the second deletes
    OpenEditorScreenFromMenu();
    screen = Screen();
    EXPECT_EQ(screen->playerMapsDropdown->options.size(), 2u);
    EXPECT_TRUE(Screenshot("e2e-editor-screen-English.png"));
    Click(CentreOf(screen->deleteMapButton.Get()));
    EXPECT_EQ(screen->deleteMapButton->gameObject()->GetComponentInChildren<ml::Label>()->text, "Confirm?");
    Click(CentreOf(screen->deleteMapButton.Get()));
    Frames(2);
    EXPECT_EQ(MapManager::playerMaps.size(), 1u);
    ASSERT_NE(Screen(), nullptr) << "the screen reloads";
    EXPECT_EQ(Screen()->playerMapsDropdown->options.size(), 1u);

    MyPlayerPrefs::SetString("language", "Arabic");
    ml::LoadScene(GameScenes::kMapEditor);
    Frames(2);
    EXPECT_NE(ButtonWithText("تعديل"), nullptr);
    EXPECT_TRUE(Screenshot("e2e-editor-screen-Arabic.png"));
    Click(CentreOf(Screen()->loadMapButton.Get()));
    Frames(3);
    ASSERT_NE(Panel(), nullptr);
    Panel()->editorDropdown1->SetValue(MapEditing::kSettingsTool);
    Frames(1);
    EXPECT_TRUE(Screenshot("e2e-editor-tool-settings-Arabic.png"));
}
