#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

class Tile;

// Decides each frame which tiles' population boxes are drawn, so that a big map stays
// readable: a box shows only when it fits inside its tile's outline on screen, is big enough
// to read, and does not overlap a box already placed. Bigger tiles are placed first; the
// player's own tiles, the selected tile and highlighted tiles (drag and perk targets) always
// show. As the player zooms
// in, the numbers of smaller tiles appear. Hidden boxes only stop drawing: the labels keep
// their values. A shown box wholly off the screen is not drawn either (it is still "shown").
class PopulationBoxes : public ml::ComponentT<PopulationBoxes> {
public:
    // Below this height in screen pixels a box's number cannot be read.
    float minimumBoxHeight = 18;
    // A box may be this much larger than its tile's bounds and still count as fitting.
    float fitSlack = 1.1f;
    // Boxes grow with the zoom up to this share of the screen's height, then keep their size,
    // so that zooming in makes room for the numbers of smaller tiles.
    float largestBoxShare = 0.075f;
    // A team's mark shown without its plate is at least this many pixels across; where its tile
    // has no room for that, it is not shown.
    float minimumMarkSize = 16;

    void Update() override;
    std::string TypeName() const override { return "PopulationBoxes"; }

    // Whether the tile's box was drawn this frame (false before the first pass).
    bool Shown(const Tile* tile) const;

    // The placement rule on screen rectangles, in order of priority: `always[i]` places box i
    // whatever it overlaps; the others need to fit `tiles[i]` and miss every box placed before.
    // A box over a million pixels off the screen or over 8192 pixels a side is never placed.
    static std::vector<bool> Place(const std::vector<ml::Rect>& boxes, const std::vector<ml::Rect>& tiles,
                                   const std::vector<bool>& always, float minimumHeight, float slack);

private:
    void PlaceMark(Tile& tile, const ml::Rect& box, const ml::Rect& bounds, bool plateShown);
    std::unordered_map<const Tile*, bool> shown_;
    std::unordered_map<const Tile*, ml::Vector3> authoredScale_;  // each display's scale as made
    uint64_t signature_ = 0;  // of the view and the tiles' flags and places at the last placement
};
