#pragma once

#include <functional>

#include "platform/Component.h"
#include "platform/Graphic.h"
#include "platform/Math.h"
#include "platform/SpriteRenderer.h"

namespace ml {
class Scrollbar;
}
class GameMap;
class Node;
class Tile;

// The player's hands in a match, on the main camera's object: press on an own tile, drag toward
// a neighbour while an arrow follows, release to send. Also drops perks dragged from the perk
// panel, hands the pointer to tile editing in the editor, and moves the camera along the scroll
// bar of maps wider than the screen.
class CameraController : public ml::ComponentT<CameraController> {
public:
    static inline ml::Handle<CameraController> instance;

    ml::Handle<ml::Scrollbar> mapScroller;
    ml::Handle<ml::SpriteRenderer> arrowBody;
    ml::Handle<ml::SpriteRenderer> arrowHead;
    ml::Handle<Tile> selectedTile;
    ml::Handle<Tile> highlightedTile;
    float mapSize = 0;
    bool blocking = false;
    float deltaMapScrollValue = 0;
    ml::Vector2 deltaScrollRectPosition{0, 0};
    int selectedPerk = -1;
    ml::Handle<Tile> deltaHighlightedTile;

    // Called for the in-match editor's tile editing while the pointer is held off the UI.
    std::function<void(ml::Vector2 screen)> editTiles;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "CameraController"; }

    void SetMapSize();
    void OnScrollerChanged();
    void DeselectTile(Tile* t);
    void ConsumePerk(int p, ml::Vector2 mousePos);
    // Whether the perk in hand was armed by a tap and waits for a tap on its target.
    bool PerkArmed() const { return perkArmed_; }
    // How far (screen pixels) a tap may move between press and release.
    static constexpr float kTapSlop = 24;

    // The tile whose shape contains the world point under a screen point, if any.
    static Tile* TileAtScreenPoint(ml::Vector2 screen);

private:
    void TrackScroller(bool editor);
    void ShowScrollerAsMapSays(const GameMap& map);
    void DropCapturedSelection(const Node* node);
    void TileCommands(Node* node, ml::Vector2 pointer);
    static void RemoveTutorialHand();
    void CheckBlocking(ml::Vector2 pointer);
    void DragStep(Tile* selected, ml::Vector2 pointer);
    void PerkInput(ml::Vector2 pointer);
    static int PerkSlotAt(const Node& node, ml::Vector2 pointer);
    void PickPerk(const Node& node, int slot);
    void AimPerk(ml::Vector2 pointer);
    static void FollowWithPerk(const Node& node, ml::Vector2 pointer);
    void PutPerkBack(const Node& node);
    void SetArrowVisible(bool visible);
    void ClearPerkTarget();
    void FollowScroller();
    bool perkArmed_ = false;
    ml::Vector2 perkPressAt_{0, 0};
};
