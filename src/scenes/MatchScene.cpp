// The match scene: the map (placed by Node before its first frame), the camera with the
// pointer input, the drag arrow, and the screen's controls: the strength bar, the perk panel,
// pause, speed, retry and exit, the pause panel and the map's scroll bar.

#include "community/MapRating.h"
#include "community/RecordPopup.h"
#include "maps/MapData.h"
#include "match/ButtonDimmer.h"
#include "match/CameraController.h"
#include "match/CameraZoom.h"
#include "match/LearningHints.h"
#include "match/MapEditing.h"
#include "match/MatchHints.h"
#include "match/MatchReplay.h"
#include "match/Node.h"
#include "match/PopulationBoxes.h"
#include "match/ReplayHud.h"
#include "match/SafeArea.h"
#include "match/SendShare.h"
#include "match/StrengthBar.h"
#include "match/UISound.h"
#include "menus/LockedHint.h"
#include "menus/MatchNavigation.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Screen.h"
#include "platform/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScaleToFit.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/SharedTextSize.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UIFactory.h"
#include "playerdata/Tools.h"
#include "scenes/GameScenes.h"
#include "scenes/SceneKit.h"

using namespace ml;

namespace GameScenes {
namespace {

// The arrow drawn from the selected tile to the pointer: a body one world unit long from the
// container's origin, scaled to reach the pointer, and a head at its end that keeps its size.
void BuildArrow(CameraController& cc) {
    GameObject* container = GameObject::Create("Arrow");
    container->transform().SetLocalPosition({0, 0, -2});
    GameObject* body = GameObject::Create("ArrowBody", &container->transform());
    auto* bodySprite = body->AddComponent<PolygonSprite>();
    bodySprite->paths = {{{0, -0.07f}, {1, -0.07f}, {1, 0.07f}, {0, 0.07f}}};
    bodySprite->color = {1, 1, 1, 0.85f};
    bodySprite->outlineColor = {0.05f, 0.06f, 0.1f, 0.8f};
    bodySprite->outlineWidth = 0.03f;
    bodySprite->sortingOrder = 40;
    GameObject* head = GameObject::Create("ArrowHead", &body->transform());
    head->transform().SetLocalPosition({1, 0, 0});
    auto* headSprite = head->AddComponent<PolygonSprite>();
    headSprite->paths = {{{-0.05f, -0.2f}, {0.28f, 0}, {-0.05f, 0.2f}}};
    headSprite->color = {1, 1, 1, 0.95f};
    headSprite->outlineColor = {0.05f, 0.06f, 0.1f, 0.8f};
    headSprite->outlineWidth = 0.03f;
    headSprite->sortingOrder = 41;
    bodySprite->enabled = false;
    headSprite->enabled = false;
    cc.arrowBody = bodySprite;
    cc.arrowHead = headSprite;
}

RectTransform* BuildStrengthBar(Transform* hud, Node& node) {
    Image* frame = ui::CreateImage(hud, "StrengthBarFrame", {0, 34}, {0.03f, 0.04f, 0.06f, 0.85f}, 10);
    RectTransform* rt = ui::RectOf(frame);
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->anchoredPosition = {0, -22};
    rt->sizeDelta = {-620, 34};
    RectTransform* container = ui::CreateRect(frame->transform(), "Segments", {0, 0});
    ui::Fill(container, 4);
    Image* first = ui::CreateImage(container->transform(), "Segment", {0, 0}, Color::White(), 0);
    RectTransform* seg = ui::RectOf(first);
    seg->Stretch();
    seg->pivot = {0, 0.5f};  // segments shrink toward the left end, where the player's colour sits
    first->raycastTarget = false;
    auto* bar = frame->gameObject()->AddComponent<StrengthBar>();
    bar->ratioBar = first->gameObject();
    node.strengthBar = bar;

    // "You" under the left end, where the player's segment starts.
    Image* you = ui::CreateImage(frame->transform(), "YouMarker", {150, 44}, {0.03f, 0.04f, 0.06f, 0.85f},
                                 ui::Theme::Current().cornerRadius);
    you->raycastTarget = false;
    RectTransform* youRect = ui::RectOf(you);
    youRect->anchorMin = youRect->anchorMax = {0, 0};
    youRect->pivot = {0, 1};
    youRect->anchoredPosition = {0, -6};
    Image* swatch = ui::CreateImage(you->transform(), "Swatch", {26, 26}, Color::White(), 6);
    swatch->raycastTarget = false;
    ui::Place(swatch, {0, 0.5f}, {12, 0});
    Label* youText =
        ui::CreateLabel(you->transform(), Tools::TranslateText("You"), {100, 40}, 28, TextAnchor::MiddleLeft);
    youText->bold = true;
    youText->shrinkToFit = true;
    youText->raycastTarget = false;
    ui::Place(youText, {0, 0.5f}, {46, 0});
    bar->youMarker = you->gameObject();
    bar->youSwatch = swatch;

    // The player's colour named for a few seconds as the match starts.
    Image* banner = ui::CreateImage(hud, "ColourBanner", {720, 110}, {0.03f, 0.04f, 0.06f, 0.9f},
                                    ui::Theme::Current().cornerRadius);
    banner->raycastTarget = false;
    ui::Place(banner, {0.5f, 1}, {0, -110});
    banner->gameObject()->AddComponent<ScaleToFit>()->SetMargins(16, 16, 16, 16);
    Image* bannerSwatch = ui::CreateImage(banner->transform(), "Swatch", {56, 56}, Color::White(), 10);
    bannerSwatch->raycastTarget = false;
    ui::Place(bannerSwatch, {0, 0.5f}, {28, 0});
    Label* bannerText = ui::CreateLabel(banner->transform(), "", {600, 90}, 44);
    bannerText->bold = true;
    bannerText->shrinkToFit = true;
    bannerText->raycastTarget = false;
    ui::Place(bannerText, {0, 0.5f}, {100, 0});
    banner->gameObject()->SetActive(false);
    bar->startBanner = banner->gameObject();
    bar->startBannerSwatch = bannerSwatch;
    bar->startBannerText = bannerText;
    return rt;
}

struct PerkIcon {
    const char* icon;
};

void BuildPerks(Transform* hud, Node& node, std::vector<Handle<RectTransform>>& uiRects) {
    // The button that opens the panel, bottom right, with the arrow icon that turns.
    Button* perks = kit::IconButton(hud, "PerksButton", "Images/Perks", {132, 132});
    ui::Place(perks, {1, 0}, {-36, 36});
    Image* chevron = ui::CreateImage(perks->transform(), "Arrow", {44, 44}, Color::White());
    chevron->sprite = "Images/ChevronUp";
    chevron->raycastTarget = false;
    ui::Place(chevron, {0.5f, 1}, {0, 26});
    Handle<Node> h(&node);
    perks->onClick.AddListener([h] {
        if (h) h->TogglePerks();
    });
    node.perksButton = perks->gameObject();
    node.perksArrowUI = chevron->gameObject();
    uiRects.push_back(ui::RectOf(perks));

    Image* panel = ui::CreatePanel(hud, "PerkPanel", {3 * 168 + 24, 192});
    ui::Place(panel, {1, 0}, {-190, 36});
    node.perksUI = panel->gameObject();
    uiRects.push_back(ui::RectOf(panel));
    const PerkIcon icons[3] = {{"Images/PerkBomb"}, {"Images/PerkReinforce"}, {"Images/PerkCapacity"}};
    for (int i = 0; i < 3; ++i) {
        Image* slot = ui::CreateImage(panel->transform(), "Slot" + std::to_string(i), {156, 168},
                                      ui::Theme::Current().surface, ui::Theme::Current().cornerRadius);
        ui::Place(slot, {0, 0.5f}, {12 + i * 168.f, 0});
        Image* icon = ui::CreateImage(slot->transform(), "Icon", {116, 116}, Color::White());
        icon->sprite = icons[i].icon;
        icon->raycastTarget = false;
        ui::Place(icon, {0.5f, 0.5f}, {0, 8});
        Image* cooldown = ui::CreateImage(slot->transform(), "Cooldown", {0, 0}, {0.02f, 0.03f, 0.05f, 0.72f},
                                          ui::Theme::Current().cornerRadius);
        RectTransform* cd = ui::RectOf(cooldown);
        cd->Stretch();
        cd->pivot = {0.5f, 0};  // shrinks downward as the perk cools
        cooldown->raycastTarget = false;
        Label* count = ui::CreateLabel(slot->transform(), "x0", {80, 44}, 30, TextAnchor::LowerRight);
        count->bold = true;
        count->raycastTarget = false;
        ui::Place(count, {1, 0}, {-10, 6});
        node.perkRects.push_back(ui::RectOf(slot));
    }
    Image* hover = ui::CreateImage(hud, "HoverPerk", {120, 120}, Color::White());
    hover->raycastTarget = false;
    hover->gameObject()->SetActive(false);
    node.hoverPerk = hover;
}

// A plate of one or two lines that the pointer passes through.
Image* HintPlate(Transform* parent, const std::string& name, Vector2 size, Label*& first, Label*& second,
                 float firstSize, float secondSize) {
    Image* plate =
        ui::CreateImage(parent, name, size, {0.03f, 0.04f, 0.06f, 0.88f}, ui::Theme::Current().cornerRadius);
    plate->raycastTarget = false;
    first = ui::CreateLabel(plate->transform(), "", {size.x - 40, size.y * 0.55f}, firstSize);
    first->bold = true;
    first->shrinkToFit = true;
    first->raycastTarget = false;
    ui::Place(first, {0.5f, 1}, {0, -8});
    second = ui::CreateLabel(plate->transform(), "", {size.x - 40, size.y * 0.4f}, secondSize,
                             TextAnchor::MiddleCenter, ui::Theme::Current().textMuted);
    second->shrinkToFit = true;
    second->raycastTarget = false;
    ui::Place(second, {0.5f, 0}, {0, 8});
    return plate;
}

void BuildHints(Transform* hud, std::vector<Handle<RectTransform>>& uiRects) {
    GameObject* tutorial = GameObject::Create("TutorialHint", hud);
    tutorial->AddComponent<RectTransform>()->Stretch();
    auto* hint = tutorial->AddComponent<TutorialHint>();
    Label *line = nullptr, *maxLine = nullptr;
    // Bottom left, beside the map rather than over it, and clear of the perk panel.
    Image* plate = HintPlate(&tutorial->transform(), "Plate", {600, 170}, line, maxLine, 34, 26);
    line->wrap = true;
    maxLine->wrap = true;
    ui::Place(plate, {0, 0}, {24, 86});
    plate->gameObject()->AddComponent<ScaleToFit>()->SetMargins(16, 16, 16, 16);
    plate->gameObject()->SetActive(false);
    hint->plate = plate->gameObject();
    hint->hintText = line;
    hint->maxText = maxLine;

    // The first levels' hints sit where the tutorial's did; a tap on the plate closes one.
    GameObject* learning = GameObject::Create("LearningHints", hud);
    learning->AddComponent<RectTransform>()->Stretch();
    auto* hints = learning->AddComponent<LearningHints>();
    Label *hintLine = nullptr, *unused = nullptr;
    Image* hintPlate = HintPlate(&learning->transform(), "Plate", {640, 150}, hintLine, unused, 32, 24);
    ml::Destroy(unused->gameObject());
    hintLine->wrap = true;
    ui::Place(hintLine, {0.5f, 0.5f}, {0, 0});
    hintLine->GetComponent<RectTransform>()->sizeDelta = {600, 126};
    hintPlate->raycastTarget = true;
    ui::Place(hintPlate, {0, 0}, {24, 86});
    hintPlate->gameObject()->AddComponent<ScaleToFit>()->SetMargins(16, 16, 16, 16);
    auto* close = hintPlate->gameObject()->AddComponent<Button>();
    close->targetGraphic = hintPlate;
    Handle<LearningHints> hh(hints);
    close->onClick.AddListener([hh] {
        if (hh) hh->Dismiss();
    });
    hintPlate->gameObject()->SetActive(false);
    hints->plate = hintPlate->gameObject();
    hints->hintText = hintLine;
    uiRects.push_back(ui::RectOf(hintPlate));

    GameObject* perks = GameObject::Create("PerkTooltip", hud);
    perks->AddComponent<RectTransform>()->Stretch();
    auto* tip = perks->AddComponent<PerkTooltip>();
    Label *name = nullptr, *description = nullptr;
    Image* tipPlate = HintPlate(&perks->transform(), "Plate", {528, 120}, name, description, 36, 28);
    ui::Place(tipPlate, {1, 0}, {-190, 240});
    tipPlate->gameObject()->SetActive(false);
    tip->plate = tipPlate->gameObject();
    tip->nameText = name;
    tip->descriptionText = description;
}

// The share of a tile a drag sends: a thumb-sized button at the right edge, midway up, where a
// phone's thumb rests; each press steps to the next share, and the keys 1 to 4 choose one.
void BuildSendShare(Transform* hud, std::vector<Handle<RectTransform>>& uiRects) {
    Button* b = ui::CreateButton(hud, "", {136, 104}, ui::ButtonStyle::Secondary);
    b->gameObject()->name = "SendShareButton";
    ui::Place(b, {1, 0.5f}, {-24, 40});
    Label* share = b->gameObject()->GetComponentInChildren<Label>(true);
    share->text = "100%";
    share->bold = true;
    share->fontSize = 32;
    share->wrap = false;
    share->shrinkToFit = true;
    share->raycastTarget = false;
    Label* caption = ui::CreateLabel(b->transform(), Tools::TranslateText("Send"), {150, 40}, 28);
    caption->bold = true;
    caption->shrinkToFit = true;
    caption->raycastTarget = false;
    ui::Place(caption, {0.5f, 0}, {0, -44});
    auto* control = b->gameObject()->AddComponent<SendShareControl>();
    control->shareText = share;
    b->onClick.AddListener([] { SendShare::Next(); });
    uiRects.push_back(ui::RectOf(b));
}

// Like, dislike and report, under the menu and retry buttons; the match keeps them only on maps
// downloaded from the map server.
void BuildRatingButtons(Transform* hud, Node& node, std::vector<Handle<RectTransform>>& uiRects) {
    Handle<Node> h(&node);
    struct Entry {
        const char* text;
        void (Node::*action)();
        Handle<Button> Node::*field;
    } entries[] = {{TR("Like"), &Node::LikeMap, &Node::likeButton},
                   {TR("Dislike"), &Node::DislikeMap, &Node::dislikeButton},
                   {TR("Report"), &Node::ReportMap, &Node::reportButton}};
    float y = -140;
    for (const Entry& e : entries) {
        Button* b =
            ui::CreateButton(hud, Tools::TranslateText(e.text), {228, 72}, ui::ButtonStyle::Secondary);
        ui::Place(b, {0, 1}, {24, y});
        auto action = e.action;
        b->onClick.AddListener([h, action] {
            if (h) ((*h).*action)();
        });
        node.*(e.field) = b;
        // Greyed once used: a map is rated and reported once.
        LockedHint::Attach(b, e.field == &Node::reportButton ? TR("You reported this map already")
                                                             : TR("You rated this map already"));
        uiRects.push_back(ui::RectOf(b));
        y -= 84;
    }
}

void BuildPausePanel(Transform* canvas, Node& node) {
    Handle<Node> h(&node);
    // The shade covers the screen whatever its shape; off screen it is also switched off, so a
    // resized window never brings it back over the match.
    Image* shade = ui::CreateImage(canvas, "PausePanel", {0, 0}, {0.02f, 0.03f, 0.05f, 0.78f});
    RectTransform* rt = ui::RectOf(shade);
    rt->Stretch();
    Image* card = ui::CreatePanel(shade->transform(), "Card", {640, 560});
    card->gameObject()->AddComponent<ScaleToFit>()->SetMargins(16, 16, 16, 16);
    Label* title = ui::CreateLabel(card->transform(), Tools::TranslateText("Paused"), {560, 110}, 76);
    title->bold = true;
    ui::Place(title, {0.5f, 1}, {0, -30});
    struct Entry {
        const char* text;
        ui::ButtonStyle style;
        std::function<void(Node&)> action;
    } entries[] = {{"Resume", ui::ButtonStyle::Primary, [](Node& n) { n.ResumeGame(); }},
                   {"Retry", ui::ButtonStyle::Secondary, [](Node& n) { n.RetryLevel(); }},
                   {"Menu", ui::ButtonStyle::Secondary, [](Node& n) { n.ExitToMenu(); }}};
    float y = -170;
    for (auto& e : entries) {
        Button* b = ui::CreateButton(card->transform(), Tools::TranslateText(e.text), {440, 96}, e.style);
        ui::Place(b, {0.5f, 1}, {0, y});
        auto action = e.action;
        b->onClick.AddListener([h, action] {
            if (h) action(*h);
        });
        if (std::string(e.text) == "Retry") node.pauseRetryButton = b;
        y -= 120;
    }
    node.pauseUI = rt;
}

// The editing panel (kept only in editor mode): the tool card at the top left with the tool,
// its option or number, the bulk-set button and undo/redo; under it the map settings card,
// shown with the settings tool. The panel's root spans the screen and takes no pointer itself.
// A replay's panel at the top: the banner over the jumps a minute back and ahead and the clock.
// ReplayHud removes it outside a replay.
RectTransform* BuildReplayPanel(Transform* hud, Label* speedLabel) {
    Image* panel = ui::CreateImage(hud, "ReplayPanel", {860, 160}, {0.03f, 0.04f, 0.06f, 0.9f},
                                   ui::Theme::Current().cornerRadius);
    ui::Place(panel, {0.5f, 1}, {0, -112});
    panel->gameObject()->AddComponent<ScaleToFit>()->SetMargins(16, 16, 16, 16);
    auto* hudPart = panel->gameObject()->AddComponent<ReplayHud>();
    Label* banner = ui::CreateLabel(panel->transform(), "", {820, 60}, 36);
    banner->bold = true;
    banner->shrinkToFit = true;
    banner->raycastTarget = false;
    ui::Place(banner, {0.5f, 1}, {0, -8});
    struct Jump {
        const char* name;
        const char* text;
        float x, seconds;
    } jumps[] = {{"ReplayBack", TR("-1 min"), -280, -ReplayHud::kJumpSeconds},
                 {"ReplayAhead", TR("+1 min"), 280, ReplayHud::kJumpSeconds}};
    for (const Jump& j : jumps) {
        Button* b = ui::CreateButton(panel->transform(), Tools::TranslateText(j.text), {240, 76},
                                     ui::ButtonStyle::Secondary);
        b->gameObject()->name = j.name;
        ui::Place(b, {0.5f, 0}, {j.x, 10});
        const double seconds = j.seconds;
        b->onClick.AddListener([seconds] { MatchReplay::Seek(seconds); });
    }
    Label* clock = ui::CreateLabel(panel->transform(), "", {300, 76}, 34);
    clock->raycastTarget = false;
    ui::Place(clock, {0.5f, 0}, {0, 10});
    hudPart->banner = banner;
    hudPart->clock = clock;
    hudPart->speedLabel = speedLabel;
    return ui::RectOf(panel);
}

void BuildEditPanel(Transform* hud, Node& node) {
    RectTransform* root = ui::CreateRect(hud, "EditModeUI", {0, 0});
    root->Stretch();
    auto* editing = root->gameObject()->AddComponent<MapEditing>();
    Handle<MapEditing> h(editing);
    node.editModeUI = root;
    node.editing = editing;
    auto changed = [h] {
        if (h) h->OnEditorUIChanged();
    };

    constexpr float kWidth = 440, kInner = 400;
    Image* tools = ui::CreatePanel(root->transform(), "ToolCard", {kWidth, 380});
    ui::Place(tools, {0, 1}, {24, -136});
    Transform* t = tools->transform();
    Dropdown* tool =
        ui::CreateDropdown(t,
                           {Tools::TranslateText("Enable / Disable"), Tools::TranslateText("Team"),
                            Tools::TranslateText("Population"), Tools::TranslateText("Max Population"),
                            Tools::TranslateText("Map Settings")},
                           {kInner, 76});
    ui::Place(tool, {0.5f, 1}, {0, -20});
    tool->onValueChanged.AddListener([h](int) {
        if (h) h->OnEditorDropdown1Changed();
    });
    Dropdown* option = ui::CreateDropdown(t, {}, {kInner, 76});
    ui::Place(option, {0.5f, 1}, {0, -108});
    option->maxVisibleItems = 7;
    // The placeholder shows the range; typing past it is refused.
    InputField* number = ui::CreateInputField(
        t, Tools::Format(Tools::TranslateText("{0} to {1}"), {"0", std::to_string(MapData::kMaxPopulation)}),
        {kInner, 76});
    ui::Place(number, {0.5f, 1}, {0, -108});
    number->contentType = InputField::ContentType::IntegerNumber;
    number->minValue = 0;
    number->maxValue = MapData::kMaxPopulation;
    number->SetTextWithoutNotify("10");
    Button* bulk = ui::CreateButton(t, "", {kInner, 72}, ui::ButtonStyle::Secondary);
    ui::Place(bulk, {0.5f, 1}, {0, -196});
    if (auto* caption = bulk->gameObject()->GetComponentInChildren<Label>(true)) {
        caption->fontSize = 28;
        caption->shrinkToFit = true;
        Handle<Label> label(caption);
        bulk->onClick.AddListener([h, label] {
            if (h) h->SetAllPopulationToMax(label);
        });
    }
    // The brush: one tile, with neighbours, or a fill of the area.
    std::vector<std::string> brushes;
    for (const std::string& b : MapEditing::BrushOptions()) brushes.push_back(Tools::TranslateText(b));
    Dropdown* brush = ui::CreateDropdown(t, brushes, {kInner, 76});
    ui::Place(brush, {0.5f, 1}, {0, -284});
    editing->editorBrushDropdown = brush;
    // Undo and redo sit in the top bar between retry and pause, shrinking together where a narrow
    // screen leaves them less room; their captions share one size.
    RectTransform* history = ui::CreateRect(root->transform(), "History", {416, 104});
    ui::Place(history, {0, 1}, {272, -16});
    history->gameObject()->AddComponent<ScaleToFit>()->SetMargins(272, 144, 16, 0);
    history->gameObject()->AddComponent<SharedTextSize>();
    Button* undo = ui::CreateButton(history->transform(), Tools::TranslateText("Undo"), {200, 104},
                                    ui::ButtonStyle::Secondary);
    ui::Place(undo, {0, 0.5f}, {0, 0});
    undo->onClick.AddListener([h] {
        if (h) h->Undo();
    });
    Button* redo = ui::CreateButton(history->transform(), Tools::TranslateText("Redo"), {200, 104},
                                    ui::ButtonStyle::Secondary);
    ui::Place(redo, {1, 0.5f}, {0, 0});
    redo->onClick.AddListener([h] {
        if (h) h->Redo();
    });
    // The name of the tile under the pointer, beside them.
    Label* tileName = ui::CreateLabel(root->transform(), "", {560, 104}, 40, TextAnchor::MiddleLeft);
    tileName->bold = true;
    tileName->shrinkToFit = true;
    tileName->raycastTarget = false;
    ui::Place(tileName, {0, 1}, {712, -16});
    editing->tileNameLabel = tileName;
    for (Button* b : {undo, redo})
        if (auto* l = b->gameObject()->GetComponentInChildren<Label>(true)) {
            l->wrap = false;  // a long word shrinks rather than breaks
            l->shrinkToFit = true;
        }
    editing->editorDropdown1 = tool;
    editing->editorDropdown2 = option;
    editing->editorPopulationInput = number;
    editing->setPopulationToMaxButton = bulk;
    editing->undoButton = undo;
    editing->redoButton = redo;

    // Shown with the settings tool, over the tool card's rows that tool does not use. Both cards
    // shrink (from their top left corner) where the screen is too short for them.
    tools->gameObject()->AddComponent<ScaleToFit>()->SetMargins(24, 0, 136, 24);
    Image* settings = ui::CreatePanel(root->transform(), "SettingsCard", {kWidth, 690});
    ui::Place(settings, {0, 1}, {24, -240});
    Transform* st = settings->transform();
    node.editModeSettingsUI = ui::RectOf(settings);
    editing->editModeSettingsUI = ui::RectOf(settings);
    // Captions and values at a size that stays readable on a small phone.
    constexpr float kSmallText = 28, kCaptionHeight = 44;
    float y = -16;
    auto caption = [&](const char* text) {
        Label* l = ui::CreateLabel(st, Tools::TranslateText(text), {kInner, kCaptionHeight}, kSmallText,
                                   TextAnchor::MiddleLeft, ui::Theme::Current().textMuted);
        l->raycastTarget = false;
        l->shrinkToFit = true;
        ui::Place(l, {0.5f, 1}, {0, y});
        y -= kCaptionHeight;
    };
    auto input = [&](const char* text) {
        caption(text);
        InputField* in = ui::CreateInputField(st, "", {kInner, 56});
        ui::Place(in, {0.5f, 1}, {0, y});
        in->onValueChanged.AddListener([changed](const std::string&) { changed(); });
        y -= 64;
        return in;
    };
    auto slider = [&](const char* text, float lo, float hi, bool whole) {
        caption(text);
        Slider* sl = ui::CreateSlider(st, lo, hi, whole, {kInner, 40});
        ui::Place(sl, {0.5f, 1}, {0, y});
        Label* value = ui::CreateLabel(st, "", {120, kCaptionHeight}, kSmallText, TextAnchor::MiddleRight,
                                       ui::Theme::Current().textMuted);
        value->raycastTarget = false;
        ui::Place(value, {1, 1}, {-20, y + kCaptionHeight});
        value->gameObject()->AddComponent<kit::SliderValueLabel>()->slider = sl;
        sl->onValueChanged.AddListener([changed](float) { changed(); });
        y -= 44;
        return sl;
    };
    editing->editorMapNameInput = input("Map name");
    editing->editorMapNameInput->characterLimit = MapData::kMaxNameLength;
    editing->editorDescriptionInput = input("Description");
    editing->editorDescriptionInput->characterLimit = MapData::kMaxDescriptionLength;
    editing->editorDifficultySlider = slider("Difficulty", 1, 10, true);
    editing->editorCameraSlider = slider("Initial position", 0, 1, false);
    editing->editorZoomSlider = slider("Zoom", -0.5f, 3, false);
    editing->editorOffsetSlider = slider("Camera height", -1, 1, false);
    // Room for two lines: a long caption wraps rather than running into the next row.
    Toggle* hide = ui::CreateToggle(st, Tools::TranslateText("Hide scroll bar"), false, {kInner, 80});
    ui::Place(hide, {0.5f, 1}, {0, y - 4});
    if (Label* l = hide->captionLabel.Get()) l->fontSize = 30;
    hide->onValueChanged.AddListener([changed](bool) { changed(); });
    editing->editorSliderToggle = hide;
    y -= 92;
    caption("Player team");
    Dropdown* team = ui::CreateDropdown(st, {}, {kInner, 64});
    ui::Place(team, {0.5f, 1}, {0, y});
    y -= 64 + 20;
    ui::RectOf(settings)->sizeDelta = {kWidth, -y};
    settings->gameObject()->AddComponent<ScaleToFit>()->SetMargins(24, 0, 240, 24);
    team->maxVisibleItems = 7;
    team->onValueChanged.AddListener([changed](int) { changed(); });
    editing->editorPlayerTeamDropdown = team;
}

}  // namespace

void BuildMatchScene() {
    // Everything is built asleep and woken at the end, so that every component starts with the
    // fields the scene gives it.
    GameObject* world = GameObject::Create("Match");
    world->SetActive(false);

    GameObject* camObject = GameObject::Create("Main Camera", &world->transform());
    camObject->transform().SetLocalPosition({-20, 0, -10});
    auto* cam = camObject->AddComponent<Camera>();
    cam->backgroundColor = {0.055f, 0.09f, 0.15f, 1};
    auto* cc = camObject->AddComponent<CameraController>();
    camObject->AddComponent<CameraZoom>();  // after the controller: it sees the match's view first
    camObject->AddComponent<PopulationBoxes>();
    BuildArrow(*cc);

    GameObject* nodeObject = GameObject::Create("Node", &world->transform());
    auto* sound = nodeObject->AddComponent<AudioSource>();
    sound->clip = AudioClip::Load("hit");
    auto* node = nodeObject->AddComponent<Node>();
    node->exits = MatchNavigation();
    node->exits.sendMetrics = MapRating::Send;
    node->exits.offerRecord = RecordPopup::OfferAfterWin;
    Handle<Node> h(node);

    Canvas* canvas = ui::CreateCanvas("Canvas");
    canvas->gameObject()->SetActive(false);
    Transform* canvasT = canvas->transform();
    RectTransform* hud = ui::CreateRect(canvasT, "SafeArea", {0, 0});
    hud->Stretch();
    hud->gameObject()->AddComponent<SafeArea>();
    Transform* hudT = hud->transform();
    std::vector<Handle<RectTransform>> uiRects;

    BuildStrengthBar(hudT, *node);

    auto corner = [&](const char* name, const char* icon, Vector2 anchor, Vector2 offset,
                      std::function<void(Node&)> act) {
        Button* b = kit::IconButton(hudT, name, icon, {104, 104});
        ui::Place(b, anchor, offset);
        b->onClick.AddListener([h, act] {
            if (h) act(*h);
        });
        uiRects.push_back(ui::RectOf(b));
        return b;
    };
    corner("MenuButton", "Images/Home", {0, 1}, {24, -16}, [](Node& n) { n.ExitToMenu(); });
    Button* retry =
        corner("RetryButton", "Images/Retry", {0, 1}, {148, -16}, [](Node& n) { n.RetryLevel(); });
    Button* pause = corner("PauseButton", "Images/Pause", {1, 1}, {-24, -16}, [](Node& n) { n.PauseGame(); });
    Button* speed =
        corner("SpeedButton", "Images/Speed", {1, 1}, {-148, -16}, [](Node& n) { n.ChangeGameSpeed(); });
    // The speed button's first child is the label that names the speed.
    Label* speedLabel = ui::CreateLabel(speed->transform(), "1x", {104, 40}, 28);
    speedLabel->bold = true;
    speedLabel->raycastTarget = false;
    speedLabel->transform()->SetSiblingIndex(0);
    ui::Place(speedLabel, {0.5f, 0}, {0, -44});
    // A dark plate under the label keeps it readable on any land (the label hangs below the
    // button, over the map); drawn before the button, so under the label.
    Image* speedPlate = ui::CreateImage(hudT, "SpeedPlate", {104, 40}, {0.06f, 0.08f, 0.12f, 0.85f}, 12);
    speedPlate->raycastTarget = false;
    ui::Place(speedPlate, {1, 1}, {-148, -16 - 104 - 4});
    speedPlate->transform()->SetSiblingIndex(speed->transform()->GetSiblingIndex());
    BuildRatingButtons(hudT, *node, uiRects);
    BuildSendShare(hudT, uiRects);
    node->retryButton = ui::RectOf(retry);
    node->pauseButton = ui::RectOf(pause);
    node->changeSpeedButton = ui::RectOf(speed);

    BuildPerks(hudT, *node, uiRects);
    BuildHints(hudT, uiRects);

    Scrollbar* scroller = ui::CreateScrollbar(hudT, SlideDirection::LeftToRight, {0, 30});
    RectTransform* srt = ui::RectOf(scroller);
    srt->anchorMin = {0, 0};
    srt->anchorMax = {1, 0};
    srt->pivot = {0.5f, 0};
    srt->anchoredPosition = {-80, 34};
    srt->sizeDelta = {-760, 30};
    Handle<CameraController> hc(cc);
    scroller->onValueChanged.AddListener([hc](float) {
        if (hc) hc->OnScrollerChanged();
    });
    cc->mapScroller = scroller;
    uiRects.push_back(srt);

    BuildEditPanel(hudT, *node);
    uiRects.push_back(BuildReplayPanel(hudT, speedLabel));
    BuildPausePanel(canvasT, *node);
    uiRects.push_back(node->pauseUI);
    node->UIRects = uiRects;

    for (Button* b : canvas->gameObject()->GetComponentsInChildren<Button>(true)) kit::AddFeedback(b);

    world->SetActive(true);
    canvas->gameObject()->SetActive(true);
    node->pauseUI->SetScreenPosition({Screen::width * 2.f, Screen::height * 0.5f});
    node->pauseUI->gameObject()->SetActive(false);
}

}  // namespace GameScenes
