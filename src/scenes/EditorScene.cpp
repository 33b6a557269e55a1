// The map editor screen: a card to start a new map on a layout, a card with the player's own
// maps and what can be done with them, and a status line under them.

#include "community/UploadMapPopup.h"
#include "maps/DropdownFilter.h"
#include "maps/EditorOnly.h"
#include "match/SafeArea.h"
#include "menus/EditorManager.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/SharedTextSize.h"
#include "platform/ui/UIFactory.h"
#include "playerdata/Tools.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneKit.h"

using namespace ml;

namespace GameScenes {
namespace {

// A dropdown with its search box below it.
Dropdown* SearchableDropdown(Transform* card, float y) {
    Dropdown* d = ui::CreateDropdown(card, {}, {620, 88});
    ui::Place(d, {0.5f, 1}, {0, y});
    d->maxVisibleItems = 6;
    InputField* search = ui::CreateInputField(card, Tools::TranslateText("Search"), {620, 72});
    ui::Place(search, {0.5f, 1}, {0, y - 100});
    auto* filter = d->gameObject()->AddComponent<DropdownFilter>();
    filter->inputField = search;
    return d;
}

Button* Action(Transform* card, const char* text, Vector2 anchor, Vector2 offset,
               ui::ButtonStyle style = ui::ButtonStyle::Secondary) {
    Button* b = ui::CreateButton(card, Tools::TranslateText(text), {300, 88}, style);
    ui::Place(b, anchor, offset);
    if (auto* l = b->gameObject()->GetComponentInChildren<Label>(true)) l->shrinkToFit = true;
    return b;
}

}  // namespace

void BuildEditorScene() {
    Canvas* canvas = kit::CreateScreen();
    Transform* root = kit::SafeAreaOf(canvas);
    auto* screen = canvas->gameObject()->AddComponent<EditorManager>();
    screen->openUploadPopup = [](const std::string& document) { UploadMapPopup::Open(document); };
    Handle<EditorManager> h(screen);
    auto bind = [h](Button* b, void (*act)(EditorManager&)) {
        b->onClick.AddListener([h, act] {
            if (h) act(*h);
        });
    };

    Button* back = kit::IconButton(root, "BackButton", "Images/Home", {104, 104});
    ui::Place(back, {0, 1}, {24, -24});
    bind(back, [](EditorManager& e) { e.ToScene(kMainMenu); });

    Label* title = ui::CreateLabel(root, Tools::TranslateText("Map Editor"), {900, 110}, 72);
    title->bold = true;
    ui::Place(title, {0.5f, 1}, {0, -30});

    // The two cards side by side, or one above the other on a portrait screen; the status line
    // stays free below them.
    kit::ShopLayout* cards = kit::CreateShopContent(root, 2, 110);
    cards->gap = 80;

    // New map on a layout.
    Image* create = ui::CreatePanel(cards->transform(), "NewMapCard", {700, 736});
    create->gameObject()->AddComponent<SharedTextSize>();  // one text size for the card's actions
    cards->cards.emplace_back(ui::RectOf(create));
    Transform* c = create->transform();
    Label* newTitle = ui::CreateLabel(c, Tools::TranslateText("New map"), {620, 70}, 44);
    newTitle->bold = true;
    ui::Place(newTitle, {0.5f, 1}, {0, -24});
    Label* layout = ui::CreateLabel(c, Tools::TranslateText("Map layout"), {620, 44}, 28,
                                    TextAnchor::MiddleLeft, ui::Theme::Current().textMuted);
    ui::Place(layout, {0.5f, 1}, {0, -104});
    screen->templateDropdown = SearchableDropdown(c, -150);
    Button* make = Action(c, "Create", {0.5f, 1}, {0, -344}, ui::ButtonStyle::Primary);
    bind(make, [](EditorManager& e) { e.CreateMap(); });
    screen->createMapButton = make;
    // Or a map file from the save folder's maps folder.
    Label* fromFile = ui::CreateLabel(c, Tools::TranslateText("Map files"), {620, 44}, 28,
                                      TextAnchor::MiddleLeft, ui::Theme::Current().textMuted);
    ui::Place(fromFile, {0.5f, 0}, {0, 232});
    Dropdown* files = ui::CreateDropdown(c, {}, {620, 88});
    ui::Place(files, {0.5f, 0}, {0, 136});
    files->maxVisibleItems = 6;
    screen->mapFilesDropdown = files;
    Button* importFile = Action(c, "Import from file", {0.5f, 0}, {0, 40});
    bind(importFile, [](EditorManager& e) { e.ImportMapFromFile(); });
    screen->importFileButton = importFile;

    // The player's maps.
    Image* mine = ui::CreatePanel(cards->transform(), "MyMapsCard", {700, 736});
    mine->gameObject()->AddComponent<SharedTextSize>();
    cards->cards.emplace_back(ui::RectOf(mine));
    Transform* m = mine->transform();
    Label* mineTitle = ui::CreateLabel(m, Tools::TranslateText("My maps"), {620, 70}, 44);
    mineTitle->bold = true;
    ui::Place(mineTitle, {0.5f, 1}, {0, -24});
    screen->playerMapsDropdown = SearchableDropdown(m, -110);
    Button* edit = Action(m, "Edit", {0, 0}, {34, 328}, ui::ButtonStyle::Primary);
    bind(edit, [](EditorManager& e) { e.LoadMap(true); });
    Button* play = Action(m, "Play", {1, 0}, {-34, 328}, ui::ButtonStyle::Primary);
    bind(play, [](EditorManager& e) { e.LoadMap(false); });
    Button* exportMap = Action(m, "Export", {0, 0}, {34, 232});
    bind(exportMap, [](EditorManager& e) { e.ExportMap(); });
    Button* importMap = Action(m, "Import", {1, 0}, {-34, 232});
    bind(importMap, [](EditorManager& e) { e.ImportMap(); });
    Button* exportFile = Action(m, "Export to file", {0, 0}, {34, 136});
    bind(exportFile, [](EditorManager& e) { e.ExportMapToFile(); });
    screen->exportFileButton = exportFile;
    Button* upload = Action(m, "Upload", {1, 0}, {-34, 136});
    bind(upload, [](EditorManager& e) { e.UploadMap(); });
    Button* remove = Action(m, "Delete", {1, 0}, {-34, 40}, ui::ButtonStyle::Danger);
    bind(remove, [](EditorManager& e) { e.DeleteMap(); });
    screen->loadMapButton = edit;
    screen->playMapButton = play;
    screen->exportButton = exportMap;
    screen->importButton = importMap;
    screen->uploadMapButton = upload;
    screen->deleteMapButton = remove;

    Label* status =
        ui::CreateLabel(root, "", {1400, 56}, 30, TextAnchor::MiddleCenter, ui::Theme::Current().textMuted);
    status->shrinkToFit = true;
    ui::Place(status, {0.5f, 0}, {0, 40});
    screen->statusText = status;

    // For map authors: turns the selected map into a built-in map file.
    Button* official = ui::CreateButton(root, Tools::TranslateText("Add to official maps"), {420, 80},
                                        ui::ButtonStyle::Secondary);
    ui::Place(official, {1, 1}, {-24, -36});
    bind(official, [](EditorManager& e) { e.AddToOfficialMapsList(); });
    if (!Tools::IsDeveloperMode()) official->gameObject()->AddComponent<EditorOnly>();

    for (Button* b : canvas->gameObject()->GetComponentsInChildren<Button>(true)) kit::AddFeedback(b);
    canvas->gameObject()->SetActive(true);
}

}  // namespace GameScenes
