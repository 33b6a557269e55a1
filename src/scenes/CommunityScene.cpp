// The community browser: list kinds (popular, most recent, by author), the two search fields with
// the filter toggle and the search button, five rows of maps with their views and scores, paging,
// a loading line while a request runs, and the way back to the menu.

#include "community/CommunityMapsManager.h"
#include "match/SafeArea.h"
#include "menus/LockedHint.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UIFactory.h"
#include "playerdata/Tools.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneKit.h"

using namespace ml;

namespace GameScenes {

namespace {

void BuildListButtons(Transform* root, Handle<CommunityMapsManager> h) {
    struct Kind {
        const char* text;
        DataType type;
    } kinds[] = {{"Popular", DataType::popular},
                 {"Most Recent", DataType::most_recent},
                 {"By Author", DataType::author}};
    float x = -420;
    for (const Kind& k : kinds) {
        Button* b =
            ui::CreateButton(root, Tools::TranslateText(k.text), {400, 96}, ui::ButtonStyle::Secondary);
        ui::Place(b, {0.5f, 1}, {x, -150});
        DataType type = k.type;
        b->onClick.AddListener([h, type] {
            if (h) h->GetData(type);
        });
        x += 420;
    }
}

void BuildSearch(Transform* root, CommunityMapsManager& screen, Handle<CommunityMapsManager> h) {
    InputField* author = ui::CreateInputField(root, Tools::TranslateText("Author"), {420, 90});
    ui::Place(author, {0.5f, 1}, {-530, -270});
    InputField* map = ui::CreateInputField(root, Tools::TranslateText("Map Name"), {420, 90});
    ui::Place(map, {0.5f, 1}, {-90, -270});
    // The word filter is the server's, on searches only; the lists are the same either way.
    Toggle* censor = ui::CreateToggle(root, Tools::TranslateText("Unfiltered search"), false, {300, 90});
    ui::Place(censor, {0.5f, 1}, {290, -270});
    Button* search = ui::CreateButton(root, Tools::TranslateText("Search"), {240, 90});
    ui::Place(search, {0.5f, 1}, {590, -270});
    search->onClick.AddListener([h] {
        if (h) h->SearchData();
    });
    screen.authorInput = author;
    screen.mapInput = map;
    screen.censorToggle = censor;
}

// A row: the name over the author on the left, the views over the score on the right.
void BuildRows(Transform* root, CommunityMapsManager& screen) {
    for (int i = 0; i < 5; ++i) {
        // Tall enough for two lines of Arabic or Hindi at the smallest readable size.
        Button* row = ui::CreateButton(root, "", {1260, 112}, ui::ButtonStyle::Secondary);
        ui::Place(row, {0.5f, 1}, {0, -372 - i * 116.f});
        // The button's own caption is not used: the two labels below are the row's children 0 and 1.
        if (Label* caption = row->gameObject()->GetComponentInChildren<Label>(true))
            ml::Destroy(caption->gameObject());
        // One line for each field: the browser cuts them to these widths.
        Label* name = ui::CreateLabel(row->transform(), "", {880, 112}, 30, TextAnchor::MiddleLeft);
        ui::Place(name, {0, 0.5f}, {30, 0});
        name->raycastTarget = false;
        name->wrap = false;
        name->shrinkToFit = true;  // Arabic and Devanagari lines stand taller
        Label* score = ui::CreateLabel(row->transform(), "", {300, 112}, 28, TextAnchor::MiddleRight,
                                       ui::Theme::Current().textMuted);
        score->wrap = false;
        score->shrinkToFit = true;
        ui::Place(score, {1, 0.5f}, {-30, 0});
        score->raycastTarget = false;
        auto* entry = row->gameObject()->AddComponent<MapEntry>();
        Handle<MapEntry> e(entry);
        row->onClick.AddListener([e] {
            if (e) e->CreatePopup();
        });
        row->gameObject()->SetActive(false);
        screen.queryObjects.push_back(entry);
    }
}

void BuildPaging(Transform* root, CommunityMapsManager& screen, Handle<CommunityMapsManager> h) {
    Button* previous = ui::CreateButton(root, "<", {120, 96}, ui::ButtonStyle::Secondary);
    screen.previousButton = previous;
    LockedHint::Attach(previous, TR("You are on the first page."));
    ui::Place(previous, {0.5f, 0}, {-160, 24});
    previous->onClick.AddListener([h] {
        if (h) h->PreviousPage();
    });
    Label* page = ui::CreateLabel(root, "1", {160, 96}, 44);
    page->bold = true;
    ui::Place(page, {0.5f, 0}, {0, 24});
    Button* next = ui::CreateButton(root, ">", {120, 96}, ui::ButtonStyle::Secondary);
    screen.nextButton = next;
    LockedHint::Attach(next, TR("There are no more maps."));
    ui::Place(next, {0.5f, 0}, {160, 24});
    next->onClick.AddListener([h] {
        if (h) h->NextPage();
    });
    screen.pageText = page;
    Label* loading = ui::CreateLabel(root, Tools::TranslateText("Loading..."), {500, 60}, 32,
                                     TextAnchor::MiddleLeft, ui::Theme::Current().textMuted);
    ui::Place(loading, {0.5f, 0}, {280, 42});
    loading->gameObject()->SetActive(false);
    screen.loadingIndicator = loading->gameObject();
}

// What the last request came to, where the rows would be, with Retry after a failure.
void BuildStatus(Transform* root, CommunityMapsManager& screen, Handle<CommunityMapsManager> h) {
    Label* status = ui::CreateLabel(root, "", {1100, 80}, 40);
    status->shrinkToFit = true;
    ui::Place(status, {0.5f, 1}, {0, -520});
    status->gameObject()->SetActive(false);
    screen.statusText = status;
    Button* retry = ui::CreateButton(root, Tools::TranslateText("Retry"), {300, 96});
    ui::Place(retry, {0.5f, 1}, {0, -630});
    retry->onClick.AddListener([h] {
        if (h) h->Retry();
    });
    retry->gameObject()->SetActive(false);
    screen.retryButton = retry;
}

}  // namespace

void BuildCommunityScene() {
    Canvas* canvas = kit::CreateScreen();
    Transform* root = kit::SafeAreaOf(canvas);
    auto* screen = canvas->gameObject()->AddComponent<CommunityMapsManager>();
    Handle<CommunityMapsManager> h(screen);

    Transform* content = kit::ListScreenBody(root, "Community Maps", [h] {
        if (h) h->ToMenu();
    });

    BuildListButtons(content, h);
    BuildSearch(content, *screen, h);
    BuildRows(content, *screen);
    BuildPaging(content, *screen, h);
    BuildStatus(content, *screen, h);

    for (Button* b : canvas->gameObject()->GetComponentsInChildren<Button>(true)) kit::AddFeedback(b);
    canvas->gameObject()->SetActive(true);
}

}  // namespace GameScenes
