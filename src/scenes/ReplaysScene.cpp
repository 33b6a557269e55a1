// The replays screen: the way back to the menu, the title, a page of kept replays as rows (map
// over result, time and date, a mark on a map's best), the line over them when there is nothing
// to show or a replay cannot be played, and paging.

#include "community/MapServer.h"
#include "community/RecordPopup.h"
#include "menus/ReplaysScreen.h"
#include "platform/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIFactory.h"
#include "playerdata/Tools.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneKit.h"

using namespace ml;

namespace GameScenes {

namespace {

// The rows are built once as fixed slots. Their listeners hand over the slot's number on the page,
// from 0 to kRowsPerPage - 1, and leave it to the screen to tell which replay that is.
void BuildRows(Transform* root, ReplaysScreen& screen, Handle<ReplaysScreen> h) {
    for (size_t i = 0; i < ReplaysScreen::kRowsPerPage; ++i) {
        Button* row = ui::CreateButton(root, "", {1260, 104}, ui::ButtonStyle::Secondary);
        row->gameObject()->name = "Replay" + std::to_string(i);
        // The offset is the row's top edge: row 0 at -200, row 1 at -318, with 14 units between
        // the 104-high rows. A sixth row would end at -894, exactly where the status line begins.
        ui::Place(row, {0.5f, 1}, {0, -200 - static_cast<float>(i) * 118.f});
        // Looked up before the row gets labels of its own, so the one found is the builder's
        // caption.
        if (Label* caption = row->gameObject()->GetComponentInChildren<Label>(true))
            ml::Destroy(caption->gameObject());
        Label* map = ui::CreateLabel(row->transform(), "", {ReplaysScreen::kTextWidth, 56}, 42,
                                     TextAnchor::MiddleLeft);
        map->bold = true;
        map->wrap = false;
        map->shrinkToFit = true;
        map->raycastTarget = false;
        ui::Place(map, {0, 0.5f}, {30, 24});
        Label* details = ui::CreateLabel(row->transform(), "", {ReplaysScreen::kTextWidth, 46}, 32,
                                         TextAnchor::MiddleLeft, ui::Theme::Current().textMuted);
        details->wrap = false;
        details->shrinkToFit = true;
        details->raycastTarget = false;
        ui::Place(details, {0, 0.5f}, {30, -26});
        Label* best = ui::CreateLabel(row->transform(), Tools::TranslateText("Best time"), {300, 80}, 32,
                                      TextAnchor::MiddleRight, {1, 0.84f, 0.3f, 1});
        best->bold = true;
        best->shrinkToFit = true;
        best->raycastTarget = false;
        ui::Place(best, {1, 0.5f}, {ReplaysScreen::kBestAtEnd, 0});
        Button* record = ui::CreateButton(row->transform(), Tools::TranslateText("Send record"), {320, 80},
                                          ui::ButtonStyle::Primary);
        ui::Place(record, {1, 0.5f}, {-20, 0});
        if (Label* caption = record->gameObject()->GetComponentInChildren<Label>(true))
            caption->fontSize = 30;
        // The handle is tested at the click, so a press after the screen is gone does nothing.
        record->onClick.AddListener([h, i] {
            if (h) h->SendRecord(i);
        });
        record->gameObject()->SetActive(false);
        row->onClick.AddListener([h, i] {
            if (h) h->Play(i);
        });
        // Rows start hidden, so a slot without a replay shows nothing until the screen turns it
        // on.
        row->gameObject()->SetActive(false);
        // rows[i] has to be the row whose listeners pass i, so the entries are pushed in building
        // order.
        screen.rows.push_back({Handle<Button>(row), Handle<Label>(map), Handle<Label>(details),
                               Handle<Label>(best), Handle<Button>(record)});
    }
}

// Both buttons call the screen whatever page is showing, so keeping the page in range is left to
// it. They sit 20 units clear of the page text: it ends at 100 and the next button starts at 120.
void BuildPaging(Transform* root, ReplaysScreen& screen, Handle<ReplaysScreen> h) {
    Button* previous = ui::CreateButton(root, "<", {120, 96}, ui::ButtonStyle::Secondary);
    ui::Place(previous, {0.5f, 0}, {-180, 40});
    previous->onClick.AddListener([h] {
        if (h) h->PreviousPage();
    });
    Label* page = ui::CreateLabel(root, "1 / 1", {200, 96}, 40);
    page->bold = true;
    ui::Place(page, {0.5f, 0}, {0, 40});
    Button* next = ui::CreateButton(root, ">", {120, 96}, ui::ButtonStyle::Secondary);
    ui::Place(next, {0.5f, 0}, {180, 40});
    next->onClick.AddListener([h] {
        if (h) h->NextPage();
    });
    screen.previousButton = previous;
    screen.nextButton = next;
    screen.pageText = page;
}

}  // namespace

void BuildReplaysScene() {
    Canvas* canvas = kit::CreateScreen();
    Transform* root = kit::SafeAreaOf(canvas);
    // Added while the canvas sleeps, so the callbacks and widget handles below are in place before
    // the component starts.
    auto* screen = canvas->gameObject()->AddComponent<ReplaysScreen>();
    Handle<ReplaysScreen> h(screen);
    // An empty record key marks a replay that cannot be sent. The popup gets the map's hash and
    // not the replay.
    screen->canSendRecord = [](const Replay& r) { return !MapServer::RecordKeyOf(r).empty(); };
    screen->sendRecord = [](const Replay& r) { RecordPopup::Open(r.mapHash); };

    Transform* content = kit::ListScreenBody(root, "Replays", [h] {
        if (h) h->ToMenu();
    });

    BuildRows(content, *screen, h);
    // Where the rows would be when there are none.
    Label* empty = ui::CreateLabel(content, "", {1200, 160}, 40, TextAnchor::MiddleCenter,
                                   ui::Theme::Current().textMuted);
    empty->shrinkToFit = true;
    empty->wrap = true;
    ui::Place(empty, {0.5f, 1}, {0, -320});
    empty->gameObject()->SetActive(false);
    screen->emptyText = empty;
    // Under the rows: why the chosen replay cannot play.
    Label* status = ui::CreateLabel(content, "", {1260, 84}, 34);
    status->shrinkToFit = true;
    status->wrap = true;
    status->color = {1, 0.78f, 0.45f, 1};
    ui::Place(status, {0.5f, 1}, {0, -894});
    status->gameObject()->SetActive(false);
    screen->statusText = status;
    BuildPaging(content, *screen, h);

    // Runs after the last button is made. Passing true takes in inactive objects; without it the
    // sleeping canvas and the hidden rows would be passed over.
    for (Button* b : canvas->gameObject()->GetComponentsInChildren<Button>(true)) kit::AddFeedback(b);
    canvas->gameObject()->SetActive(true);
}

}  // namespace GameScenes
