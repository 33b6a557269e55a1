#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "match/MatchExits.h"
#include "match/MatchReplay.h"
#include "match/MatchStory.h"
#include "match/Perks.h"
#include "platform/Canvas.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/Routine.h"
#include "simulation/MatchContext.h"
#include "simulation/Team.h"

namespace ml {
class Button;
}

class GameMap;
class MapEditing;
class MovingPopulation;
class StrengthBar;
class Tile;

// The match controller: one per match scene, reached through `instance`. It places the map the
// catalogue selected, keeps the units in transit, gives tiles, units and the computer what they
// read of the match (it is their MatchContext), counts the perk cooldowns down, offers pause,
// speed, retry and exit, and decides when the match is over.
class Node : public ml::ComponentT<Node>, public MatchContext {
public:
    static inline ml::Handle<Node> instance;

    // --- set by the scene ---
    bool isTestMode = false;
    ml::Handle<ml::RectTransform> pauseButton;
    ml::Handle<ml::RectTransform> changeSpeedButton;
    ml::Handle<ml::RectTransform> retryButton;
    ml::Handle<ml::Button> pauseRetryButton;  // the pause panel's own retry
    ml::Handle<StrengthBar> strengthBar;
    std::vector<ml::Handle<ml::RectTransform>> UIRects;
    std::vector<ml::Handle<ml::RectTransform>> perkRects;
    ml::Handle<ml::Image> hoverPerk;
    ml::Handle<ml::RectTransform> editModeUI;
    ml::Handle<ml::RectTransform> editModeSettingsUI;
    ml::Handle<MapEditing> editing;  // the editing panel's tools, on editModeUI
    ml::Handle<ml::RectTransform> pauseUI;
    ml::Handle<ml::GameObject> perksUI;
    ml::Handle<ml::GameObject> perksButton;
    ml::Handle<ml::GameObject> perksArrowUI;
    ml::Handle<ml::Button> likeButton;
    ml::Handle<ml::Button> dislikeButton;
    ml::Handle<ml::Button> reportButton;
    MatchExits exits;

    // --- match state ---
    int difficulty = 3;
    ml::Handle<GameMap> map;
    // Layouts handed in by tests; placing looks here first, then reads the catalogue's.
    std::vector<ml::Handle<ml::GameObject>> mapTemplates;
    // The units in transit in the order they were sent. A removed unit's entry reads empty until
    // the list is compacted (at the latest in the next Node update); order is kept throughout.
    std::vector<ml::Handle<MovingPopulation>> movingPopulations;
    std::vector<float> abilityTimers;
    std::vector<float> abilityCooldowns{Perks::kCooldowns.begin(), Perks::kCooldowns.end()};
    int gameSpeedMode = 2;
    bool cannotGameOver = false;
    // What turned the match, for the line under "Game Over".
    MatchStory story;
    // The match's recording, or the replay it plays.
    MatchReplay replay;

    bool gameOver() const { return gameOver_; }
    // The placed map's tiles in hierarchy order (tiles live as long as their map).
    const std::vector<ml::Handle<Tile>>& MapTiles();

    // --- what the simulation reads of the match ---
    GameMap* Map() const override;
    int Difficulty() const override { return difficulty; }
    bool IsTestMode() const override { return isTestMode; }
    bool IsEditor() const override;
    bool IsMatchOver() const override { return gameOver_; }
    ml::AudioSource* Sound() const override;
    const std::vector<ml::Handle<MovingPopulation>>& Units() const override { return movingPopulations; }
    void OnUnitSent(MovingPopulation& unit) override;
    void OnUnitRemoved(MovingPopulation& unit) override;
    void OnTeamChanged(Tile& tile) override;
    void OnTileStateChanged(Tile& tile) override;
    // The player's drag has just sent `sent` people from `from` toward `target`.
    void OnPlayerSent(const Tile& from, const Tile& target, int sent, float proportion);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "Node"; }

    // --- bound to the match screen's buttons ---
    void PauseGame();
    void ResumeGame();
    void RetryLevel();
    void ExitToMenu();
    // In the editor: writes the placed map back over its entry in the player's maps and saves the
    // store. False when this is no editing session of a stored player map.
    bool SaveEditedMap();
    void ChangeGameSpeed();
    void TogglePerks();
    // --- rating buttons, shown only on maps downloaded from the map server ---
    void LikeMap();
    void DislikeMap();
    void ReportMap();
    void RequestCall(int actionId);

    void SetTimeScaleBySpeed();
    // Ends the match when one side is gone (or, for watched maps, one team is left). Reads the
    // counts of enabled tiles and registered units by team, so it costs the same on any map.
    void CheckGameOver(bool init);
    // Camera height and zoom from the placed map.
    void CheckCameraOffsetAndZoom();
    // Whether the player's team holds an enabled tile of the placed map (a watched map's
    // spectators hold none).
    bool PlayerOwnsLand();
    static constexpr const char* kNoPlayerLandNotice =
        "The player's team owns no land on this map, so it plays as a battle of the computer teams";
    // Whether a screen point lies over the match's own controls.
    bool PointInUI(ml::Vector2 point) const;

    static constexpr int kEditorScreenScene = 2;
    static constexpr float kSpeedScales[6] = {0.00001f, 0.5f, 1, 2, 4, 8};
    static constexpr const char* kSpeedLabels[6] = {"0x", "0.5x", "1x", "2x", "4x", "8x"};

private:
    ml::Routine DelayedResumeGame();
    void SetUpEditorScreen();
    void SetUpRatingButtons();
    // The listing's name and author of the player map being played (empty when it is none).
    std::pair<std::string, std::string> PlayedListing() const;
    std::string PlayedMapId() const;
    void UpdatePerkSlots();
    void EndMatch(const std::string& firstText, const std::string& secondText, bool isNextLevel);
    void LeaveTo(int scene);
    void CountTiles();
    void SampleStrengths();
    void CountListedUnits();
    void CompactUnits();
    bool gameOver_ = false;
    std::vector<ml::Handle<Tile>> mapTiles_;
    ml::Handle<GameMap> mapTilesOf_;
    // How each of mapTiles_ is counted in tilesOf_, found by tile.
    struct CountedTile {
        Team team = Team::Neutral;
        bool enabled = false;
    };
    std::vector<CountedTile> countedTiles_;
    std::unordered_map<const Tile*, size_t> tileSlots_;
    std::array<int32_t, kTeamCount> tilesOf_{};  // enabled map tiles by team
    std::array<int32_t, kTeamCount> unitsOf_{};  // registered units by team
    // Beside each counted entry of movingPopulations: the team it is counted under, or -1 once
    // its removal has been counted.
    std::vector<int32_t> unitTeams_;
    size_t removedUnits_ = 0;  // entries that read empty since the last compaction
};
