#pragma once

#include <unordered_map>
#include <vector>

#include "platform/Component.h"
#include "platform/Graphic.h"
#include "platform/Math.h"
#include "platform/Routine.h"
#include "simulation/Team.h"

namespace ml {
class FieldReader;
class GameObject;
class PolygonSprite;
}  // namespace ml

class MovingPopulation;

// One territory of a map: team, whole-number population growing toward a maximum, neighbours
// found once at start-up, its colour states and its sends; EnemyAI decides for the tiles the
// computer steers. Match tiles belong
// to the map the match controller placed; menu tiles (isMenu) form the demo map behind the main
// menu and play against each other with random teams.
class Tile : public ml::ComponentT<Tile> {
public:
    static constexpr ml::Color kDisabledColor{0.8f, 0.8f, 0.8f, 0.35f};
    // Aiming keeps every tile in its owner's colour, a shade lighter: the drag's source and its
    // target are ringed in a colour no team has (a test holds it away from the team table), the
    // other neighbours only lightened.
    static constexpr ml::Color kAimColor{0, 0.9f, 1, 1};
    static constexpr float kSourceLift = 0.2f;  // share of the way to white
    static constexpr float kCandidateLift = 0.3f;
    static constexpr float kTargetLift = 0.5f;
    static constexpr float kAimOutlineScale = 3;  // times the tile's own outline width
    enum class Aim { None, Source, Candidate, Target };

    ml::Handle<ml::GameObject> customPivot;
    float growthInterval = 0;
    float growthTimer = 0;
    ml::Handle<ml::PolygonSprite> landDisplay;
    ml::Handle<ml::Label> populationText;
    ml::Handle<ml::Label> maxPopulationText;
    bool isMenu = false;
    int32_t maxPopulation = 10;
    int32_t currentPopulation = 10;
    Team team = Team::Neutral;
    bool isEnabled = true;
    bool selected = false;
    std::vector<ml::Handle<Tile>> adjacentTiles;
    std::unordered_map<ml::Handle<Tile>, float> adjacentTileAngles;
    ml::Handle<Tile> nearestEnemy;
    ml::Handle<Tile> pathToNearestEnemy;
    ml::Vector3 originalLocalScale = ml::Vector3::One();
    bool alreadyWaitingSend = false;
    bool highlighted = false;
    float sendThresholdFluctuation = 1;
    // Scratch marks of the computer's search (EnemyAI); they hold only for the search whose
    // number they carry, so no search has to clear them.
    struct SearchMark {
        uint32_t search = 0;
        bool own = false;        // joined the searching team's tiles
        bool found = false;      // joined the found list
        Tile* origin = nullptr;  // the own tile it was first discovered from
    };
    SearchMark searchMark;

    // --- engine calls ---
    void Awake() override;
    void Start() override;
    void Update() override;
    void ReadFields(ml::FieldReader& reader) override;
    std::string TypeName() const override { return "Tile"; }

    // --- state ---
    Team GetTeam() const { return team; }
    int32_t GetPopulation() const { return currentPopulation; }
    int32_t GetMaxPopulation() const { return maxPopulation; }
    bool GetIsEnabled() const { return isEnabled; }
    bool GetSelected() const { return selected; }
    void SetPopulation(int32_t newPopulation);
    void SetMaxPopulation(int32_t newMaxPopulation);
    void UpdatePopulation();
    void SetTeam(Team t, bool init = false);
    void UpdateGrowthInterval();
    ml::GameObject* GetPivot() const;
    ml::Vector3 PivotPosition() const;

    // --- colour states of the land sprite ---
    void UpdateTeamColor(bool forceOverride);
    void SetIsEnabled(bool e);
    void SelectTile();
    void DeselectTile();
    void HighlightTile();
    void UnhighlightTile();
    ml::Color GetLandColor() const;
    void SetLandColor(const ml::Color& c);
    Aim GetAim() const { return aim_; }
    // The colour a tile of `own` shows, lifted `lift` of the way toward white.
    static ml::Color Lift(const ml::Color& own, float lift);
    // Gives the tile's mark the team's shape and shows it when the palette and the team call for
    // one and its place allows (after a team change or a palette switch).
    void PaintMark();
    // Where the mark goes, in the number plate's units (beside the plate while it is drawn, on
    // its place, enlarged, while it is not), and whether there is room for it at all. Set by
    // whoever places the plates; by default the mark stands beside the plate.
    void PlaceMark(ml::Vector2 local, float scale, bool room);
    // The mark's sprite; null until marks were first shown on this tile.
    ml::PolygonSprite* MarkSprite() const;
    // The mark's place beside a drawn plate, and its radius, in the plate's units.
    static constexpr float kMarkRadius = 17;
    static constexpr ml::Vector2 kMarkBesidePlate{-45 - kMarkRadius - 4, 0};

    // --- neighbours ---
    void FindBorders();
    std::vector<Tile*> GetAdjacentTiles() const;
    Tile* GetAdjacentTileByAngle(float angle) const;
    bool IsAdjacentTo(const Tile* other) const;

    // --- sending ---
    MovingPopulation* SendPopulation(Tile* target, float proportion);
    ml::Routine DelayedSendPopulation(ml::Handle<Tile> target, float proportion, float delay,
                                      bool randomizeDelay);
    void CauseExplosion(int32_t baseDamage, int32_t collateralDamage);

    // At the tile's decision points and after a unit arrives: the computer decides for the tiles
    // it steers (EnemyAI).
    void OnPopulationChanged();

private:
    void AddPopulationDisplay();
    void SettlePivot();
    void SettleSiblingPivots();
    ml::Routine RestoreScaleNextFrame();
    ml::PolygonSprite* LandSprite() const;
    void SetAim(Aim aim);
    void PaintAim();
    bool pivotSettled_ = false;
    Aim aim_ = Aim::None;
    ml::Handle<ml::PolygonSprite> mark_;
    TeamMark markShape_ = TeamMark::None;
    // The mark's place as last set, kept for a mark made later (a tile changing hands).
    ml::Vector2 markAt_ = kMarkBesidePlate;
    float markScale_ = 1;
    bool markRoom_ = true;
    // The land sprite's own outline, kept while an aim ring replaces it.
    bool outlineKept_ = false;
    ml::Color ownOutline_;
    float ownOutlineWidth_ = 0;
    int ownSortingOrder_ = 0;
};
