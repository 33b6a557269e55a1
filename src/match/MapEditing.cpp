#include "match/MapEditing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "maps/MapData.h"
#include "match/CameraController.h"
#include "match/Node.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "playerdata/Tools.h"
#include "simulation/GameMap.h"
#include "simulation/Tile.h"

void MapEditing::Awake() {
    instance = this;
    if (ml::Dropdown* d = editorPlayerTeamDropdown.Get()) {
        d->ClearOptions();
        d->AddOptions(PlayerTeamOptions());
        d->SetValueWithoutNotify(0);
        d->RefreshShownValue();
    }
    OnEditorDropdown1Changed();
}

void MapEditing::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

void MapEditing::Start() {
    if (CameraController* cc = CameraController::instance.Get()) {
        ml::Handle<MapEditing> h(this);
        cc->editTiles = [h](ml::Vector2 screen) {
            if (h) h->PaintAt(screen);
        };
    }
    RefreshHistoryButtons();
}

void MapEditing::Update() {
    if (stroking_ && !ml::Input::GetMouseButton(0)) EndStroke();
    ShortcutKeys();
    AutosaveIfDue();
    ShowTileName();
}

void MapEditing::ShowTileName() {
    ml::Label* label = tileNameLabel.Get();
    if (!label) return;
    const ml::Vector2 pointer = ml::Input::mousePosition().XY();
    Node* node = Node::instance.Get();
    Tile* tile = node && !node->PointInUI(pointer) && !ml::EventSystem::IsPointerOverUI()
                     ? CameraController::TileAtScreenPoint(pointer)
                     : nullptr;
    // Tile names are the layout's own (places); a translation is used where one exists.
    const std::string text = tile ? Tools::TranslateText(tile->gameObject()->name) : std::string();
    if (label->text != text) label->text = text;
}

// ---------------------------------------------------------------- autosave

void MapEditing::MarkUnsaved() {
    lastChange_ = ml::Time::unscaledTime;
    if (!unsaved_) firstUnsaved_ = lastChange_;
    unsaved_ = true;
}

// A closed window or a SIGTERM ends the run after this frame, so it saves at once.
void MapEditing::AutosaveIfDue() {
    if (!unsaved_) return;
    const float now = ml::Time::unscaledTime;
    ml::Engine& engine = ml::Engine::Get();
    const bool quitting = engine.QuitPending() || engine.GetBackend().QuitRequested();
    const bool idle = !stroking_ && now - lastChange_ >= kAutosaveIdleSeconds;
    if (!quitting && !idle && now - firstUnsaved_ < kAutosaveLatestSeconds) return;
    Node* node = Node::instance.Get();
    if (node && node->SaveEditedMap()) unsaved_ = false;
}

// ---------------------------------------------------------------- tools

int MapEditing::CurrentTool() const {
    ml::Dropdown* d = editorDropdown1.Get();
    return d ? d->GetValue() : kEnableTool;
}

std::vector<std::string> MapEditing::TeamToolOptions() {
    std::vector<std::string> out;
    for (int i = 0; i < kTeamCount; ++i)
        if (static_cast<Team>(i) != Team::Spectator)
            out.push_back(Tools::TranslateText(TeamName(static_cast<Team>(i))));
    return out;
}

std::vector<std::string> MapEditing::BrushOptions() {
    return {"One tile", "Tile and neighbours", "Two steps out", "Fill area"};
}

std::vector<std::string> MapEditing::PlayerTeamOptions() {
    std::vector<std::string> out;
    for (int i = 1; i < kTeamCount; ++i) out.push_back(Tools::TranslateText(TeamName(static_cast<Team>(i))));
    return out;
}

void MapEditing::OnEditorDropdown1Changed() {
    const int v = CurrentTool();
    const bool numbers = v == kPopulationTool || v == kMaxPopulationTool;
    ml::Button* bulk = setPopulationToMaxButton.Get();
    if (numbers) {
        setMaxText = Tools::TranslateText(v == kPopulationTool ? "Set all max to population"
                                                               : "Set all population to max");
        if (bulk && bulk->transform()->GetChildCount() > 0)
            if (auto* l = bulk->transform()->GetChild(0)->GetGameObject()->GetComponent<ml::Label>())
                l->text = setMaxText;
    }
    if (ml::InputField* in = editorPopulationInput.Get()) in->gameObject()->SetActive(numbers);
    if (bulk) bulk->gameObject()->SetActive(numbers);
    if (ml::RectTransform* s = editModeSettingsUI.Get()) s->gameObject()->SetActive(v == kSettingsTool);
    if (ml::Dropdown* b = editorBrushDropdown.Get()) {
        b->gameObject()->SetActive(v != kSettingsTool);
        // The brush takes the bulk-set button's row when that is hidden; the card follows.
        if (auto* rt = b->GetComponent<ml::RectTransform>()) {
            const float rowsAbove = numbers ? 3 : 2;
            rt->anchoredPosition = {rt->anchoredPosition.x, kToolRowTop - rowsAbove * kToolRowStep};
            if (ml::Transform* card = b->transform()->GetParent())
                if (auto* c = card->GetGameObject()->GetComponent<ml::RectTransform>())
                    c->sizeDelta = {c->sizeDelta.x, (rowsAbove + 1) * kToolRowStep + kToolCardPadding};
        }
    }
    ml::Dropdown* option = editorDropdown2.Get();
    if (!option) return;
    if (v == kEnableTool || v == kTeamTool) {
        option->gameObject()->SetActive(true);
        option->ClearOptions();
        option->AddOptions(v == kEnableTool ? std::vector<std::string>{Tools::TranslateText("Enable"),
                                                                       Tools::TranslateText("Disable")}
                                            : TeamToolOptions());
        option->SetValueWithoutNotify(0);
    } else if (v <= kSettingsTool) {
        option->gameObject()->SetActive(false);
    }
    option->RefreshShownValue();
}

std::optional<int32_t> MapEditing::ParsePopulation(const std::string& text) {
    int32_t n = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, err] = std::from_chars(first, last, n);
    if (err != std::errc{} || end != last || text.empty()) return std::nullopt;
    // Beyond what a document keeps the next load would change it; below 0 a tile ignores it.
    if (n < 0 || n > MapData::kMaxPopulation) return std::nullopt;
    return n;
}

void MapEditing::PaintAt(ml::Vector2 screen) {
    // A hold that began on a control (a slider's handle dragged off the panel, an option picked
    // from an open list) is not a stroke; nor is a pointer over any control right now.
    const bool press = ml::Input::GetMouseButtonDown(0);
    if (press) {
        EndStroke();
        stroking_ = true;
    }
    if (!stroking_ || ml::EventSystem::PressedObject() || ml::EventSystem::IsPointerOverUI()) {
        lastPaintFrame_.reset();
        return;
    }
    // The path continues only from the previous frame's point: a stroke that left the map for
    // the panel starts again where it comes back.
    const bool continues = !press && lastPaintFrame_ && *lastPaintFrame_ + 1 == ml::Time::frameCount;
    const ml::Vector2 from = continues ? lastPaint_ : screen;
    lastPaint_ = screen;
    lastPaintFrame_ = ml::Time::frameCount;
    const std::function<void(Tile&)> paint = PaintOperation();
    if (!paint) return;
    for (Tile* tile : Brushed(TilesAlong(from, screen), press)) Edit(*tile, paint, stroke_);
}

int MapEditing::CurrentBrush() const {
    const ml::Dropdown* d = editorBrushDropdown.Get();
    return d ? d->GetValue() : kOneTile;
}

std::vector<Tile*> MapEditing::Brushed(const std::vector<Tile*>& under, bool press) const {
    const int brush = CurrentBrush();
    if (brush == kFill) {
        // One fill per press, from the tile pressed on.
        if (!press || under.empty()) return {};
        return FillFrom(*under.front());
    }
    std::vector<Tile*> out = under;
    size_t ringStart = 0;
    for (int step = 0; step < brush && step < kTwoSteps; ++step) {
        const size_t ringEnd = out.size();
        for (size_t i = ringStart; i < ringEnd; ++i)
            for (const auto& h : out[i]->adjacentTiles)
                if (Tile* n = h.Get(); n && std::find(out.begin(), out.end(), n) == out.end())
                    out.push_back(n);
        ringStart = ringEnd;
    }
    return out;
}

std::vector<Tile*> MapEditing::FillFrom(Tile& start) const {
    const int tool = CurrentTool();
    auto same = [tool, &start](const Tile& t) {
        switch (tool) {
            case kEnableTool:
                return t.isEnabled == start.isEnabled;
            case kTeamTool:
                return t.team == start.team;
            case kPopulationTool:
                return t.currentPopulation == start.currentPopulation;
            default:
                return t.maxPopulation == start.maxPopulation;
        }
    };
    std::vector<Tile*> out{&start};
    std::unordered_set<const Tile*> seen{&start};
    for (size_t i = 0; i < out.size(); ++i)
        for (const auto& h : out[i]->adjacentTiles)
            if (Tile* n = h.Get(); n && !seen.count(n) && same(*n)) {
                seen.insert(n);
                out.push_back(n);
            }
    return out;
}

// What painting one tile does with the current tool and its option; empty when nothing.
std::function<void(Tile&)> MapEditing::PaintOperation() const {
    const ml::Dropdown* option = editorDropdown2.Get();
    const int choice = option ? option->GetValue() : 0;
    switch (CurrentTool()) {
        case kEnableTool:
            return [choice](Tile& t) { t.SetIsEnabled(choice == 0); };
        case kTeamTool:
            if (auto team = TeamFromNumber(choice); team && *team != Team::Spectator)
                return [team](Tile& t) { t.SetTeam(*team, false); };
            return {};
        case kPopulationTool:
        case kMaxPopulationTool: {
            const ml::InputField* in = editorPopulationInput.Get();
            std::optional<int32_t> n = in ? ParsePopulation(in->GetText()) : std::nullopt;
            if (!n) return {};
            if (CurrentTool() == kPopulationTool) return [n](Tile& t) { t.SetPopulation(*n); };
            return [n](Tile& t) { t.SetMaxPopulation(*n); };
        }
        default:
            return {};
    }
}

// The tiles under a screen segment, each once, in the order the segment meets them.
std::vector<Tile*> MapEditing::TilesAlong(ml::Vector2 from, ml::Vector2 to) const {
    const float length = ml::Vector2::Distance(from, to);
    const int steps = std::max(1, static_cast<int>(std::ceil(length / kStrokeSampleStep)));
    std::vector<Tile*> out;
    for (int i = 0; i <= steps; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(steps);
        Tile* t = CameraController::TileAtScreenPoint(from + (to - from) * f);
        if (t && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
    return out;
}

// ---------------------------------------------------------------- bulk set

void MapEditing::SetAllPopulationToMax(ml::Handle<ml::Label> label) {
    if (!confirmSetAll) {
        confirmSetAll = true;
        StartCoroutine(ConvertPopToMax(label, ++confirmGeneration_));
        if (ml::Label* l = label.Get()) l->text = Tools::TranslateText("Confirm?");
        return;
    }
    confirmSetAll = false;
    if (ml::Label* l = label.Get()) l->text = setMaxText;
    Node* node = Node::instance.Get();
    GameMap* map = node ? node->map.Get() : nullptr;
    if (!map) return;
    const bool maxToPopulation = CurrentTool() == kPopulationTool;
    Step step;
    for (Tile* t : map->gameObject()->GetComponentsInChildren<Tile>(true)) {
        if (maxToPopulation)
            Edit(
                *t, [](Tile& x) { x.SetMaxPopulation(x.currentPopulation); }, step);
        else
            Edit(
                *t, [](Tile& x) { x.SetPopulation(x.maxPopulation); }, step);
    }
    Commit(std::move(step));
}

// Withdraws an unconfirmed bulk set after two seconds of game time. A later first tap starts a
// routine of its own; this one then ends without touching anything.
ml::Routine MapEditing::ConvertPopToMax(ml::Handle<ml::Label> label, int generation) {
    float elapsed = 0;
    while (confirmSetAll && generation == confirmGeneration_) {
        if (elapsed >= kConfirmSeconds) {
            if (ml::Label* l = label.Get()) l->text = setMaxText;
            confirmSetAll = false;
            co_return;
        }
        co_await ml::NextFrame{};
        elapsed += ml::Time::deltaTime;
    }
}

// ---------------------------------------------------------------- settings

void MapEditing::OnEditorUIChanged() {
    Node* node = Node::instance.Get();
    GameMap* map = node ? node->map.Get() : nullptr;
    if (!map) return;
    MarkUnsaved();
    if (ml::InputField* in = editorDescriptionInput.Get()) map->mapDescription = in->GetText();
    if (ml::InputField* in = editorMapNameInput.Get())
        map->mapName = in->GetText().empty() ? Tools::TranslateText("Untitled") : in->GetText();
    if (ml::Slider* s = editorDifficultySlider.Get())
        node->difficulty = static_cast<int>(std::trunc(s->GetValue()));
    if (ml::Slider* s = editorOffsetSlider.Get()) map->cameraOffset = s->GetValue();
    if (ml::Slider* s = editorZoomSlider.Get()) map->cameraZoom = s->GetValue();
    node->CheckCameraOffsetAndZoom();
    if (ml::Slider* s = editorCameraSlider.Get(); s && s->GetValue() != map->cameraInitialPosition) {
        map->cameraInitialPosition = s->GetValue();
        if (CameraController* cc = CameraController::instance.Get())
            if (ml::Scrollbar* bar = cc->mapScroller.Get()) bar->SetValue(map->cameraInitialPosition);
    }
    if (ml::Toggle* t = editorSliderToggle.Get()) map->hideSlider = t->IsOn();
    if (ml::Dropdown* d = editorPlayerTeamDropdown.Get()) {
        auto team = TeamFromNumber(d->GetValue() + 1);
        if (team && *team != map->playerTeam) map->playerTeam = *team;
    }
}

namespace {

// Widens a slider's range to take a value a document holds, so that showing it does not clamp
// it (and a later change of another setting does not write the clamped value back).
void ShowOnSlider(ml::Slider* s, float v) {
    if (!s || !std::isfinite(v)) return;
    if (v < s->GetMinValue()) s->SetMinValue(v);
    if (v > s->GetMaxValue()) s->SetMaxValue(v);
    s->SetValueWithoutNotify(v);
}

}  // namespace

void MapEditing::ShowDocumentSettings(const MapData& data) {
    ShowOnSlider(editorCameraSlider.Get(), data.cameraInitialPosition);
    ShowOnSlider(editorDifficultySlider.Get(), static_cast<float>(data.aiDifficulty));
    if (ml::Toggle* t = editorSliderToggle.Get()) t->SetIsOnWithoutNotify(data.hideSlider);
    if (ml::Dropdown* d = editorPlayerTeamDropdown.Get())
        d->SetValueWithoutNotify(MapData::ConvertStringToIntTeam(data.playerTeam) - 1);
    if (ml::InputField* in = editorDescriptionInput.Get()) in->SetTextWithoutNotify(data.mapDescription);
    if (ml::InputField* in = editorMapNameInput.Get()) in->SetTextWithoutNotify(data.mapName);
    ShowOnSlider(editorZoomSlider.Get(), data.cameraZoom);
    ShowOnSlider(editorOffsetSlider.Get(), data.cameraOffset);
}

// ---------------------------------------------------------------- undo and redo

MapEditing::TileValues MapEditing::ValuesOf(const Tile& tile) {
    return {tile.isEnabled, tile.team, tile.currentPopulation, tile.maxPopulation};
}

void MapEditing::Apply(Tile& tile, const TileValues& v) {
    tile.SetMaxPopulation(v.mp);
    tile.SetPopulation(v.p);
    tile.SetTeam(v.t, false);
    tile.SetIsEnabled(v.e);
}

void MapEditing::Edit(Tile& tile, const std::function<void(Tile&)>& edit, Step& step) {
    const TileValues before = ValuesOf(tile);
    edit(tile);
    const TileValues after = ValuesOf(tile);
    if (before == after) return;
    MarkUnsaved();
    ml::Handle<Tile> h(&tile);
    for (Change& c : step)
        if (c.tile == h) {
            c.after = after;
            return;
        }
    step.push_back({h, before, after});
}

void MapEditing::Commit(Step step) {
    std::erase_if(step, [](const Change& c) { return c.before == c.after; });
    if (step.empty()) return;
    undo_.push_back(std::move(step));
    while (undo_.size() > kHistorySteps) undo_.pop_front();
    redo_.clear();
    RefreshHistoryButtons();
}

void MapEditing::EndStroke() {
    stroking_ = false;
    Commit(std::move(stroke_));
    stroke_.clear();
}

bool MapEditing::Undo() {
    EndStroke();
    if (undo_.empty()) return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    for (auto it = step.rbegin(); it != step.rend(); ++it)
        if (Tile* t = it->tile.Get()) Apply(*t, it->before);
    MarkUnsaved();
    redo_.push_back(std::move(step));
    RefreshHistoryButtons();
    return true;
}

bool MapEditing::Redo() {
    EndStroke();
    if (redo_.empty()) return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    for (Change& c : step)
        if (Tile* t = c.tile.Get()) Apply(*t, c.after);
    MarkUnsaved();
    undo_.push_back(std::move(step));
    RefreshHistoryButtons();
    return true;
}

// Ctrl+Z and Ctrl+Y, unless a text box has the keys (its own text editing comes first).
void MapEditing::ShortcutKeys() {
    const bool undo = ml::Input::GetKeyDown(ml::Key::Undo);
    const bool redo = ml::Input::GetKeyDown(ml::Key::Redo);
    if (!undo && !redo) return;
    if (ml::GameObject* g = ml::EventSystem::GetSelectedGameObject())
        if (auto* in = g->GetComponent<ml::InputField>(); in && in->IsFocused()) return;
    if (undo) Undo();
    if (redo) Redo();
}

void MapEditing::RefreshHistoryButtons() {
    if (ml::Button* b = undoButton.Get()) b->interactable = !undo_.empty();
    if (ml::Button* b = redoButton.Get()) b->interactable = !redo_.empty();
}
