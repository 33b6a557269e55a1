#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ml {

// Where, during one frame, the render target is known to be one flat colour: rectangles of
// pixels, each with the colour every pixel in it has. The renderer starts a frame with the
// cleared screen, forgets what it draws over, and learns the inside of a flat shape it has drawn
// over a known colour; a translucent shape lying wholly in one rectangle can then be written in
// place, unblended, with the colour blending would have given.
//
// Rectangles may overlap (the two arms of a rounded shape's inside, the pieces left around
// something drawn); where they do, they have the same colour. Knowing less is always safe: small
// rectangles are let go, and so are the smallest once there are too many.
class FlatRegions {
public:
    struct Box {
        int x0, y0, x1, y1;  // pixels x0..x1-1, y0..y1-1
        bool Empty() const { return x1 <= x0 || y1 <= y0; }
    };

    // Nothing is known any more (a new frame, another target).
    void Clear() { regions_.clear(); }
    bool Empty() const { return regions_.empty(); }
    size_t Size() const { return regions_.size(); }

    // Every pixel of `box` has colour `rgba` now. The caller has forgotten what was there before
    // (`Forget`) when the pixels changed.
    void Add(Box box, uint32_t rgba);
    // The pixels of `box` may have changed: what is kept around it are the widest rectangles
    // left of, right of, above and below it.
    void Forget(Box box);
    // The colour of every pixel of `box`, when one rectangle holds all of it.
    bool ColourOf(Box box, uint32_t& rgba) const;

private:
    struct Region {
        Box box;
        uint32_t rgba;
    };
    void Keep(Box box, uint32_t rgba);
    void KeepMost();

    std::vector<Region> regions_;
    std::vector<Region> cut_;  // reused by Forget
};

}  // namespace ml
