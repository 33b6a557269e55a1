#include "platform/FlatRegions.h"

#include <algorithm>

namespace ml {
namespace {

// A rectangle thinner than this holds no shape worth drawing in place (a shape's box has a few
// pixels of margin around it).
constexpr int kThinnest = 4;
// Beyond this many rectangles the smallest are let go: each drawing checks them all.
constexpr size_t kMostRegions = 32;

bool Overlap(const FlatRegions::Box& a, const FlatRegions::Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool Holds(const FlatRegions::Box& outer, const FlatRegions::Box& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

long long Area(const FlatRegions::Box& b) {
    return (long long)(b.x1 - b.x0) * (b.y1 - b.y0);
}

}  // namespace

void FlatRegions::Add(Box box, uint32_t rgba) {
    Keep(box, rgba);
    KeepMost();
}

void FlatRegions::Forget(Box box) {
    if (box.Empty() || regions_.empty()) return;
    cut_.clear();
    size_t kept = 0;
    for (const Region& r : regions_) {
        if (Overlap(r.box, box))
            cut_.push_back(r);
        else
            regions_[kept++] = r;
    }
    if (cut_.empty()) return;
    regions_.resize(kept);
    for (const Region& r : cut_) {
        const Box& b = r.box;
        Keep({b.x0, b.y0, std::min(b.x1, box.x0), b.y1}, r.rgba);  // left, full height
        Keep({std::max(b.x0, box.x1), b.y0, b.x1, b.y1}, r.rgba);  // right, full height
        Keep({b.x0, b.y0, b.x1, std::min(b.y1, box.y0)}, r.rgba);  // above, full width
        Keep({b.x0, std::max(b.y0, box.y1), b.x1, b.y1}, r.rgba);  // below, full width
    }
    KeepMost();
}

bool FlatRegions::ColourOf(Box box, uint32_t& rgba) const {
    if (box.Empty()) return false;
    for (const Region& r : regions_)
        if (Holds(r.box, box)) {
            rgba = r.rgba;
            return true;
        }
    return false;
}

void FlatRegions::Keep(Box box, uint32_t rgba) {
    if (box.x1 - box.x0 < kThinnest || box.y1 - box.y0 < kThinnest) return;
    for (const Region& r : regions_)
        if (r.rgba == rgba && Holds(r.box, box)) return;
    regions_.erase(std::remove_if(regions_.begin(), regions_.end(),
                                  [&](const Region& r) { return r.rgba == rgba && Holds(box, r.box); }),
                   regions_.end());
    regions_.push_back({box, rgba});
}

void FlatRegions::KeepMost() {
    if (regions_.size() <= kMostRegions) return;
    std::stable_sort(regions_.begin(), regions_.end(),
                     [](const Region& a, const Region& b) { return Area(a.box) > Area(b.box); });
    regions_.resize(kMostRegions);
}

}  // namespace ml
