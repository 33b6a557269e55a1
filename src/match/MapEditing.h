#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Component.h"
#include "platform/Graphic.h"
#include "platform/Math.h"
#include "platform/Routine.h"
#include "simulation/Team.h"

namespace ml {
class Button;
class Dropdown;
class InputField;
class Slider;
class Toggle;
}  // namespace ml

class MapData;
class Tile;

// The editing panel of a match opened in the editor: the player paints tiles with one of five
// tools (enable or disable, team, population, maximum, map settings), bulk-sets the population
// or the maximum of every tile behind a two-tap confirmation, edits the map's settings, and
// undoes or redoes whole strokes. Lives on the panel, which the match controller keeps only in
// editor mode; the camera controller hands it the pointer while it is held off the panel.
class MapEditing : public ml::ComponentT<MapEditing> {
public:
    enum Tool {
        kEnableTool = 0,
        kTeamTool = 1,
        kPopulationTool = 2,
        kMaxPopulationTool = 3,
        kSettingsTool = 4
    };
    static constexpr float kConfirmSeconds = 2;   // the bulk set's confirmation stays open this long
    static constexpr size_t kHistorySteps = 200;  // undo steps kept; older ones are forgotten
    // The edited map is written to the save file this long after the last change once the
    // pointer is up, and at the latest this long after the first unsaved change of a long stroke:
    // a crash loses at most a few seconds of work.
    static constexpr float kAutosaveIdleSeconds = 1;
    static constexpr float kAutosaveLatestSeconds = 4;
    // The brush: the tiles under the stroke, with their neighbours one or two steps out, or a
    // fill of the connected tiles that share the pressed tile's value for the current tool.
    enum Brush { kOneTile = 0, kNeighbours = 1, kTwoSteps = 2, kFill = 3 };
    // The tool card's rows (canvas units): the first row's top, the step between rows, and what
    // the card adds below its last row.
    static constexpr float kToolRowTop = -20;
    static constexpr float kToolRowStep = 88;
    static constexpr float kToolCardPadding = 28;
    // Screen pixels between the points a fast stroke is sampled at, below the smallest tile.
    static constexpr float kStrokeSampleStep = 2;

    static inline ml::Handle<MapEditing> instance;

    // --- set by the scene ---
    ml::Handle<ml::RectTransform> editModeSettingsUI;
    ml::Handle<ml::Dropdown> editorDropdown1;  // tool
    ml::Handle<ml::Dropdown> editorDropdown2;  // tool option (enable/disable, team)
    ml::Handle<ml::InputField> editorPopulationInput;
    ml::Handle<ml::Button> setPopulationToMaxButton;  // its first child carries its label
    ml::Handle<ml::Dropdown> editorPlayerTeamDropdown;
    ml::Handle<ml::InputField> editorMapNameInput;
    ml::Handle<ml::InputField> editorDescriptionInput;
    ml::Handle<ml::Slider> editorCameraSlider;
    ml::Handle<ml::Slider> editorDifficultySlider;
    ml::Handle<ml::Slider> editorZoomSlider;
    ml::Handle<ml::Slider> editorOffsetSlider;
    ml::Handle<ml::Toggle> editorSliderToggle;
    ml::Handle<ml::Dropdown> editorBrushDropdown;
    ml::Handle<ml::Label> tileNameLabel;  // the name of the tile under the pointer
    ml::Handle<ml::Button> undoButton;
    ml::Handle<ml::Button> redoButton;

    // --- state ---
    bool confirmSetAll = false;
    std::string setMaxText;

    // Fills the player-team options and shows the first tool's controls.
    void Awake() override;
    // Takes the pointer from the camera controller.
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "MapEditing"; }

    // The tool changed: shows the tool's option control and the bulk-set button's label.
    void OnEditorDropdown1Changed();
    // A settings control changed: copies every settings control into the placed map.
    void OnEditorUIChanged();
    // The bulk-set button, with its own label: first tap asks, a second within two seconds applies.
    void SetAllPopulationToMax(ml::Handle<ml::Label> label);
    // Puts a document's settings into the settings controls without running their handlers.
    void ShowDocumentSettings(const MapData& data);
    // Paints with the current tool every tile under the pointer's path since the previous frame
    // of the stroke (only the point itself on the stroke's first frame); runs each frame the
    // pointer is held off the UI.
    void PaintAt(ml::Vector2 screen);
    // Whether changes wait to be written to the save file.
    bool HasUnsavedChanges() const { return unsaved_; }

    // Whole strokes and bulk sets; false when there is nothing to undo or redo.
    bool Undo();
    bool Redo();
    size_t UndoSteps() const { return undo_.size(); }
    size_t RedoSteps() const { return redo_.size(); }

    // The number the population input holds, if it is a whole decimal number from 0 to the
    // largest population a document keeps.
    static std::optional<int32_t> ParsePopulation(const std::string& text);
    // The options of the team tool: every team but Spectator, in order (option i is team i).
    static std::vector<std::string> TeamToolOptions();
    // The options of the player-team dropdown: every team but Neutral (option i is team i + 1).
    static std::vector<std::string> PlayerTeamOptions();
    // The brush dropdown's options, in Brush order (untranslated).
    static std::vector<std::string> BrushOptions();

private:
    struct TileValues {
        bool e = true;
        Team t = Team::Neutral;
        int32_t p = 0;
        int32_t mp = 0;
        bool operator==(const TileValues&) const = default;
    };
    struct Change {
        ml::Handle<Tile> tile;
        TileValues before;
        TileValues after;
    };
    using Step = std::vector<Change>;

    int CurrentTool() const;
    static TileValues ValuesOf(const Tile& tile);
    static void Apply(Tile& tile, const TileValues& v);
    // Records a tile before and after an edit into the open step.
    void Edit(Tile& tile, const std::function<void(Tile&)>& edit, Step& step);
    void Commit(Step step);
    void EndStroke();
    void ShortcutKeys();
    void MarkUnsaved();
    void AutosaveIfDue();
    std::vector<Tile*> TilesAlong(ml::Vector2 from, ml::Vector2 to) const;
    std::function<void(Tile&)> PaintOperation() const;
    int CurrentBrush() const;
    // The tiles a brush covers around the tiles of a stroke's segment.
    std::vector<Tile*> Brushed(const std::vector<Tile*>& under, bool press) const;
    // The tiles connected to `start` that hold the same value for the current tool.
    std::vector<Tile*> FillFrom(Tile& start) const;
    void ShowTileName();
    void RefreshHistoryButtons();
    ml::Routine ConvertPopToMax(ml::Handle<ml::Label> label, int generation);

    Step stroke_;
    bool stroking_ = false;
    ml::Vector2 lastPaint_{0, 0};
    std::optional<uint64_t> lastPaintFrame_;
    bool unsaved_ = false;
    float firstUnsaved_ = 0;  // unscaled time of the oldest unsaved change
    float lastChange_ = 0;
    int confirmGeneration_ = 0;
    std::deque<Step> undo_;
    std::deque<Step> redo_;
};
