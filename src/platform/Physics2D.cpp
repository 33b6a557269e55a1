#include "platform/Physics2D.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "platform/Assert.h"
#include "platform/BitCast.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Transform.h"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace ml {
namespace physics {

// World geometry is kept in doubles: the float outlines convert exactly, and the predicates
// then decide touching cases on exactly the coordinates the game computed.
using Point = bg::model::d2::point_xy<double>;
using Box = bg::model::box<Point>;
using Polygon = bg::model::polygon<Point>;  // clockwise, closed (bg::correct enforces both)
using MultiPolygon = bg::model::multi_polygon<Polygon>;

struct Body;
using IndexEntry = std::pair<Box, Body*>;

uint32_t Bits(float v) {
    return ml::BitCast<uint32_t>(v);
}
bool SameBits(Vector2 a, Vector2 b) {
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y);
}
bool Finite(Vector2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool SameMatrix(const Affine2D& m, const Affine2D& n) {
    return Bits(m.a) == Bits(n.a) && Bits(m.b) == Bits(n.b) && Bits(m.c) == Bits(n.c) &&
           Bits(m.d) == Bits(n.d) && Bits(m.tx) == Bits(n.tx) && Bits(m.ty) == Bits(n.ty);
}

bool SameOutlines(const std::vector<std::vector<Vector2>>& a, const std::vector<std::vector<Vector2>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].size() != b[i].size() ||
            (!a[i].empty() && std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(Vector2)) != 0))
            return false;
    return true;
}

// A shape in world coordinates: polygon pieces with their boxes, or a circle.
struct WorldShape {
    bool isCircle = false;
    bool empty = true;  // nothing usable: takes part in no query
    MultiPolygon pieces;
    std::vector<Box> pieceBoxes;
    Point center{0, 0};
    double radius = 0;
    Box bounds{Point{0, 0}, Point{0, 0}};
    // Names this very geometry of a registered outline shape, never reused (0: unnamed, such
    // as a query's own circle): two stamps name a pair whose exact test can be remembered.
    uint64_t stamp = 0;

    static WorldShape Circle(Vector2 c, double r) {
        WorldShape s;
        s.isCircle = true;
        s.center = Point(c.x, c.y);
        s.radius = r;
        s.empty = !(std::isfinite(r) && r >= 0 && Finite(c));
        s.bounds = Box(Point(c.x - r, c.y - r), Point(c.x + r, c.y + r));
        return s;
    }
};

class World;

// The physics world's record of a registered shape: its local data as last read, the matrix
// and the world shape built from them. It watches the shape's transform: a change anywhere up
// the chain puts it on the world's list of shapes to bring up to date.
struct Body final : TransformObserver {
    Collider2D* shape = nullptr;
    World* world = nullptr;
    const Transform* watched = nullptr;
    bool isCircle = false;
    size_t slot = 0;  // index in World::bodies_

    bool localRead = false;
    bool localChanged = false;                   // SetPaths, SetRadius or SetOffset was called
    std::vector<std::vector<Vector2>> paths;     // the outlines as given, to skip a rebuild
    std::vector<std::vector<Vector2>> outlines;  // the usable ones, cleaned
    uint32_t radiusBits = 0;
    Vector2 offset{};
    bool circleValid = false;

    Affine2D matrix;
    bool hasMatrix = false;
    bool transformChanged = true;  // since the matrix was last read

    WorldShape worldShape;
    bool indexed = false;
    Box indexedBox;  // holds the world bounds, with room to move once the shape has moved
    uint32_t categories = Collider2D::kDefaultCategory;
    size_t layer = 0;      // the index (World::layers_) it is in while indexed
    bool waiting = false;  // indexed, its entry held back until the sync ends

    void OnTransformChanged() override;
};

bool BoxesTouch(const Box& a, const Box& b) {
    return bg::intersects(a, b);
}

void WarnGeometryError(const char* what) {
    static bool warned = false;
    if (warned) return;
    warned = true;
    Log::Warning(std::string("collision test failed on malformed outlines (treated as no overlap): ") + what);
}

bool GeneralPiecesIntersect(const Polygon& a, const Polygon& b) {
    try {
        return bg::intersects(a, b);
    } catch (const std::exception& e) {
        WarnGeometryError(e.what());
        return false;
    }
}

// The outline test straight from the segments, for the cases where every decision it takes is
// clear by a wide margin: a proper crossing of two segments, or no segment near another and a
// vertex of each piece clearly inside or outside the other. Anything close (touching or collinear
// segments, very short ones, a vertex level with a corner of the other piece) is left to the
// general test, which then answers exactly as it always has. On the neighbour search of a big
// map this answers nearly every pair at a fraction of the general test's cost.
class ClearOutlineTest {
public:
    ClearOutlineTest(const Polygon& a, const Box& boxA, const Polygon& b, const Box& boxB)
        : a_(a.outer()), b_(b.outer()) {
        const double scale =
            1 + std::max({std::fabs(boxA.min_corner().x()), std::fabs(boxA.max_corner().x()),
                          std::fabs(boxA.min_corner().y()), std::fabs(boxA.max_corner().y()),
                          std::fabs(boxB.min_corner().x()), std::fabs(boxB.max_corner().x()),
                          std::fabs(boxB.min_corner().y()), std::fabs(boxB.max_corner().y())});
        gap_ = 1e-9 * scale;
        flat_ = 1e-12 * (1 + 4 * scale);
        // Only segments that reach the boxes' common part can meet.
        common_ = Box(Point(std::max(boxA.min_corner().x(), boxB.min_corner().x()) - gap_,
                            std::max(boxA.min_corner().y(), boxB.min_corner().y()) - gap_),
                      Point(std::min(boxA.max_corner().x(), boxB.max_corner().x()) + gap_,
                            std::min(boxA.max_corner().y(), boxB.max_corner().y()) + gap_));
    }

    // True or false when the answer is clear, nothing when the general test must decide.
    std::optional<bool> Answer() {
        static std::vector<size_t> nearA, nearB;  // kept for their room
        Near(a_, nearA);
        Near(b_, nearB);
        bool clear = true;
        for (size_t i : nearA)
            for (size_t j : nearB) switch (Segments(a_[i], a_[i + 1], b_[j], b_[j + 1])) {
                    case Meeting::Crossing:
                        return true;
                    case Meeting::Unclear:
                        clear = false;
                        break;
                    case Meeting::Apart:
                        break;
                }
        if (!clear) return std::nullopt;
        // No boundary meets the other: the pieces meet only if one lies inside the other, and
        // then every point of its outline does.
        const int aInB = Inside(a_.front(), b_), bInA = Inside(b_.front(), a_);
        if (aInB < 0 || bInA < 0) return std::nullopt;
        return aInB > 0 || bInA > 0;
    }

private:
    using Ring = Polygon::ring_type;
    enum class Meeting { Apart, Crossing, Unclear };

    // The indices of the segments (from point i to i + 1 of the closed ring) near the common box.
    void Near(const Ring& r, std::vector<size_t>& out) const {
        out.clear();
        const Point& lo = common_.min_corner();
        const Point& hi = common_.max_corner();
        for (size_t i = 0; i + 1 < r.size(); ++i) {
            const Point &p = r[i], &q = r[i + 1];
            if (std::max(p.x(), q.x()) < lo.x() || std::min(p.x(), q.x()) > hi.x() ||
                std::max(p.y(), q.y()) < lo.y() || std::min(p.y(), q.y()) > hi.y())
                continue;
            out.push_back(i);
        }
    }

    // Which side of the line p -> q the point r is on: 1 left, -1 right, 0 too close to tell.
    int Side(const Point& p, const Point& q, const Point& r) const {
        const double dx = q.x() - p.x(), dy = q.y() - p.y();
        const double ex = r.x() - p.x(), ey = r.y() - p.y();
        const double l = dx * ey, m = dy * ex;
        const double det = l - m;
        const double margin = 1e-9 * (std::fabs(l) + std::fabs(m)) +
                              flat_ * (1 + std::fabs(dx) + std::fabs(dy) + std::fabs(ex) + std::fabs(ey));
        return det > margin ? 1 : det < -margin ? -1 : 0;
    }

    Meeting Segments(const Point& p1, const Point& p2, const Point& q1, const Point& q2) const {
        if (std::max(p1.x(), p2.x()) < std::min(q1.x(), q2.x()) - gap_ ||
            std::max(q1.x(), q2.x()) < std::min(p1.x(), p2.x()) - gap_ ||
            std::max(p1.y(), p2.y()) < std::min(q1.y(), q2.y()) - gap_ ||
            std::max(q1.y(), q2.y()) < std::min(p1.y(), p2.y()) - gap_)
            return Meeting::Apart;
        const int s1 = Side(q1, q2, p1), s2 = Side(q1, q2, p2);
        if (s1 != 0 && s1 == s2) return Meeting::Apart;
        const int s3 = Side(p1, p2, q1), s4 = Side(p1, p2, q2);
        if (s3 != 0 && s3 == s4) return Meeting::Apart;
        return s1 && s2 && s3 && s4 ? Meeting::Crossing : Meeting::Unclear;
    }

    // Whether the point is inside the ring by its winding number (1, 0), or -1 when too close to
    // one of its corners' levels or one of its segments to tell.
    int Inside(const Point& p, const Ring& r) const {
        int winding = 0;
        for (size_t i = 0; i + 1 < r.size(); ++i) {
            const Point &s = r[i], &t = r[i + 1];
            if (std::fabs(s.y() - p.y()) <= gap_) return -1;
            if ((s.y() < p.y()) == (t.y() < p.y())) continue;
            const int side = Side(s, t, p);
            if (side == 0) return -1;
            if (s.y() < p.y() && side > 0) ++winding;
            if (s.y() > p.y() && side < 0) --winding;
        }
        return winding != 0 ? 1 : 0;
    }

    const Ring& a_;
    const Ring& b_;
    double gap_ = 0;   // coordinates closer than this may be one point to the general test
    double flat_ = 0;  // below this (with the margin of rounding) a turn may be straight to it
    Box common_;
};

bool PiecesIntersect(const Polygon& a, const Box& boxA, const Polygon& b, const Box& boxB) {
    if (Physics2D::useOutlineShortcut)
        if (std::optional<bool> clear = ClearOutlineTest(a, boxA, b, boxB).Answer()) return *clear;
    return GeneralPiecesIntersect(a, b);
}

bool PolygonTouchesCircle(const WorldShape& poly, Point center, double radius, bool cull) {
    Box circleBox(Point(center.x() - radius, center.y() - radius),
                  Point(center.x() + radius, center.y() + radius));
    for (size_t i = 0; i < poly.pieces.size(); ++i) {
        if (cull && !BoxesTouch(poly.pieceBoxes[i], circleBox)) continue;
        const Polygon& piece = poly.pieces[i];
        if (bg::covered_by(center, piece)) return true;
        // Outside the piece: the nearest point is on its boundary.
        if (bg::distance(center, piece.outer()) <= radius) return true;
    }
    return false;
}

bool PointInShape(const WorldShape& s, Point p, bool cull) {
    if (s.empty) return false;
    if (s.isCircle) {
        double dx = p.x() - s.center.x(), dy = p.y() - s.center.y();
        return dx * dx + dy * dy <= s.radius * s.radius;
    }
    for (size_t i = 0; i < s.pieces.size(); ++i) {
        if (cull && !bg::covered_by(p, s.pieceBoxes[i])) continue;
        if (bg::covered_by(p, s.pieces[i])) return true;
    }
    return false;
}

// Exact outline tests already made, by the pair of geometries they were made on. A map's
// neighbour search asks every pair twice (once from each side); a rebuilt shape gets a fresh
// stamp, so nothing here can go stale. Bounded: emptied whenever it grows past its limit.
struct PairKey {
    uint64_t low, high;
    bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
    size_t operator()(const PairKey& k) const {
        return std::hash<uint64_t>()(k.low * 0x9E3779B97F4A7C15ull ^ k.high);
    }
};
std::unordered_map<PairKey, bool, PairKeyHash>& PairResults() {
    static std::unordered_map<PairKey, bool, PairKeyHash> results;
    return results;
}
uint64_t NextStamp() {
    static uint64_t last = 0;
    return ++last;
}

bool OutlinesOverlap(const WorldShape& a, const WorldShape& b, bool cull) {
    for (size_t i = 0; i < a.pieces.size(); ++i)
        for (size_t j = 0; j < b.pieces.size(); ++j) {
            if (cull && !BoxesTouch(a.pieceBoxes[i], b.pieceBoxes[j])) continue;
            if (PiecesIntersect(a.pieces[i], a.pieceBoxes[i], b.pieces[j], b.pieceBoxes[j])) return true;
        }
    return false;
}

bool ShapesOverlap(const WorldShape& a, const WorldShape& b, bool cull) {
    if (a.empty || b.empty) return false;
    if (a.isCircle && b.isCircle) {
        double dx = a.center.x() - b.center.x(), dy = a.center.y() - b.center.y();
        double r = a.radius + b.radius;
        return dx * dx + dy * dy <= r * r;
    }
    if (a.isCircle) return PolygonTouchesCircle(b, a.center, a.radius, cull);
    if (b.isCircle) return PolygonTouchesCircle(a, b.center, b.radius, cull);
    // The culled and the plain test agree (culling only skips pieces whose boxes are apart),
    // so either may answer for the other.
    // The general test alone is the reference the shortcut is checked against: nothing it
    // answers is remembered or taken from what was.
    if (a.stamp == 0 || b.stamp == 0 || !Physics2D::useOutlineShortcut) return OutlinesOverlap(a, b, cull);
    constexpr size_t kRemembered = 1 << 17;
    auto& results = PairResults();
    PairKey key{std::min(a.stamp, b.stamp), std::max(a.stamp, b.stamp)};
    if (auto it = results.find(key); it != results.end()) return it->second;
    bool overlap = OutlinesOverlap(a, b, cull);
    if (results.size() >= kRemembered) results.clear();
    results.emplace(key, overlap);
    return overlap;
}

std::string Describe(const Collider2D& shape) {
    GameObject* g = shape.gameObject();
    return shape.TypeName() + " on \"" + (g ? g->name : std::string()) + "\"";
}

// Checks one local outline; returns the reason it cannot be used, or nullptr.
const char* CleanOutline(const std::vector<Vector2>& path, std::vector<Vector2>& out) {
    out.clear();
    for (Vector2 p : path) {
        if (!Finite(p)) return "a coordinate is not a finite number";
        if (out.empty() || !(p == out.back())) out.push_back(p);
    }
    if (out.size() > 1 && out.front() == out.back()) out.pop_back();  // a repeated closing point
    if (out.size() < 3) return "fewer than 3 distinct points";
    double area = 0, minX = out[0].x, maxX = out[0].x, minY = out[0].y, maxY = out[0].y;
    for (size_t i = 0; i < out.size(); ++i) {
        Vector2 p = out[i], q = out[(i + 1) % out.size()];
        area += double(p.x) * q.y - double(q.x) * p.y;
        minX = std::min(minX, double(p.x));
        maxX = std::max(maxX, double(p.x));
        minY = std::min(minY, double(p.y));
        maxY = std::max(maxY, double(p.y));
    }
    double extent = std::max(maxX - minX, maxY - minY);
    if (std::abs(area) <= 1e-9 * extent * extent) return "no area";
    return nullptr;
}

// Every registered shape and the R-tree over their world bounds. Shapes are indexed while their
// world shape is usable; activity is checked at query time, so that switching objects on and
// off costs nothing here.
//
// A sync brings up to date the shapes whose transform chain changed (their transforms said so)
// or whose local data was set (SetPaths, SetRadius, SetOffset); nothing else is looked at. Only shapes whose
// world matrix or local data really changed are rebuilt and moved in the index, so a query among thousands of
// standing counties costs what the shapes that moved cost.
class World {
public:
    void Register(Collider2D* shape) {
        auto body = std::make_unique<Body>();
        body->shape = shape;
        body->world = this;
        body->categories = shape->categories_;
        body->isCircle = dynamic_cast<CircleCollider2D*>(shape) != nullptr;
        body->slot = bodies_.size();
        body->watched = shape->transform();
        shape->transform()->AddObserver(body.get());
        shape->order_ = nextOrder_++;
        shape->body_ = body.get();
        changed_.push_back(body.get());
        bodies_.push_back(std::move(body));
    }

    void Unregister(Collider2D* shape) {
        auto* body = static_cast<Body*>(shape->body_);
        if (!body) return;
        const_cast<Transform*>(body->watched)->RemoveObserver(body);
        Unindex(*body);
        changed_.erase(std::remove(changed_.begin(), changed_.end(), body), changed_.end());
        size_t slot = body->slot;
        if (slot + 1 != bodies_.size()) {
            bodies_[slot] = std::move(bodies_.back());
            bodies_[slot]->slot = slot;
        }
        bodies_.pop_back();
        shape->body_ = nullptr;
    }

    // A body's transform chain changed: it is brought up to date at the next sync.
    void MarkTransformChanged(Body& b) {
        if (b.transformChanged) return;
        b.transformChanged = true;
        changed_.push_back(&b);
    }

    void MarkLocalChanged(void* body) {
        auto& b = *static_cast<Body*>(body);
        b.localChanged = true;
        if (!b.transformChanged) changed_.push_back(&b);
    }

    // A body's categories changed: it moves to the index of its new categories.
    void SetCategories(void* body, uint32_t bits) {
        auto& b = *static_cast<Body*>(body);
        if (b.categories == bits) return;
        b.categories = bits;
        if (!b.indexed) return;
        const Box box = b.indexedBox;
        Unindex(b);
        Insert(b, box);
    }

    // The sync every query runs first.
    void Sync() {
        // Rebuilding a shape never changes a transform, so the list stays put while it is walked.
        // Shapes new to the index wait for the end, so that a whole map arriving at once fills
        // its empty index in one packed build instead of thousands of single insertions.
        batching_ = true;
        for (Body* b : changed_) Refresh(*b);
        changed_.clear();
        batching_ = false;
        InsertWaiting();
    }

    // Brings one body up to date.
    void Refresh(Body& b) {
        const bool readLocal = b.localChanged || !b.localRead;
        if (!readLocal && !b.transformChanged) return;
        const bool readTransform = b.transformChanged;
        b.localChanged = false;
        b.transformChanged = false;
        Update(b, readLocal, readTransform);
    }

    // Calls `fn(Body&)` for every body of the categories in `mask` whose bounds may meet `area`:
    // through the indexes, or every body.
    template <class Fn>
    void Candidates(const Box& area, uint32_t mask, Fn&& fn) {
        if (!Physics2D::useSpatialIndex) {
            for (auto& b : bodies_)
                if (b->categories & mask) fn(*b);
            return;
        }
        scratch_.clear();
        for (Layer& layer : layers_)
            if (layer.categories & mask)
                layer.tree.query(bgi::intersects(area), std::back_inserter(scratch_));
        for (auto& entry : scratch_)
            if (BoxesTouch(entry.second->worldShape.bounds, area)) fn(*entry.second);
    }

    size_t Count() const { return bodies_.size(); }

    void Reset() {
        ML_ASSERT(bodies_.empty(), "physics reset while shapes are registered");
        changed_.clear();
        layers_.clear();
        PairResults().clear();
        nextOrder_ = 1;
    }

    // Reads a shape's local data and transform without registering it (templates).
    static WorldShape Detached(const Collider2D* shape) {
        Body b;
        b.shape = const_cast<Collider2D*>(shape);
        b.isCircle = dynamic_cast<const CircleCollider2D*>(shape) != nullptr;
        ReadLocal(b);
        ReadTransform(b);
        BuildWorld(b);
        return std::move(b.worldShape);
    }

private:
    void Update(Body& b, bool readLocal, bool readTransform) {
        bool changed = readLocal && ReadLocal(b);
        changed = (readTransform && ReadTransform(b)) || changed;
        if (!changed) return;
        BuildWorld(b);
        Reindex(b);
    }

    // True when the local data differs from what the world shape was built with; warns once
    // per change about data that cannot be used.
    static bool ReadLocal(Body& b) {
        Collider2D* shape = b.shape;
        if (!b.isCircle) {
            auto* poly = static_cast<PolygonCollider2D*>(shape);
            if (b.localRead && SameOutlines(poly->GetPaths(), b.paths)) return false;
            b.localRead = true;
            b.paths = poly->GetPaths();
            b.outlines.clear();
            std::vector<Vector2> clean;
            for (size_t i = 0; i < b.paths.size(); ++i) {
                if (const char* why = CleanOutline(b.paths[i], clean))
                    Log::Warning(Describe(*shape) + ": outline " + std::to_string(i) + " ignored (" + why +
                                 ")");
                else
                    b.outlines.push_back(clean);
            }
            return true;
        }
        auto* circle = static_cast<CircleCollider2D*>(shape);
        if (b.localRead && b.radiusBits == Bits(circle->GetRadius()) &&
            SameBits(b.offset, circle->GetOffset()))
            return false;
        b.localRead = true;
        b.radiusBits = Bits(circle->GetRadius());
        b.offset = circle->GetOffset();
        b.circleValid =
            std::isfinite(circle->GetRadius()) && circle->GetRadius() >= 0 && Finite(circle->GetOffset());
        if (!b.circleValid)
            Log::Warning(Describe(*shape) + ": ignored (radius or offset not finite, or radius negative)");
        return true;
    }

    // True when the world matrix differs from the one the world shape was built with.
    static bool ReadTransform(Body& b) {
        Affine2D m = b.shape->transform()->LocalToWorldMatrix();
        if (b.hasMatrix && SameMatrix(m, b.matrix)) return false;
        b.matrix = m;
        b.hasMatrix = true;
        return true;
    }

    static void BuildWorld(Body& b) {
        WorldShape& w = b.worldShape;
        if (b.isCircle) {
            auto* circle = static_cast<CircleCollider2D*>(b.shape);
            Vector3 s = b.shape->transform()->GetLossyScale();
            double r = double(circle->GetRadius()) * std::max(std::abs(s.x), std::abs(s.y));
            w = WorldShape::Circle(b.matrix.Apply(circle->GetOffset()), r);
            if (!b.circleValid) w.empty = true;
            return;
        }
        w = WorldShape{};
        for (auto& outline : b.outlines) {
            Polygon piece;
            auto& ring = piece.outer();
            ring.reserve(outline.size() + 1);
            bool finite = true;
            double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
            for (Vector2 p : outline) {
                Vector2 q = b.matrix.Apply(p);
                finite = finite && Finite(q);
                ring.push_back(Point(q.x, q.y));
                minX = std::min(minX, double(q.x));
                minY = std::min(minY, double(q.y));
                maxX = std::max(maxX, double(q.x));
                maxY = std::max(maxY, double(q.y));
            }
            // A zero or non-finite scale leaves nothing to collide with.
            if (!finite) continue;
            bg::correct(piece);  // closes the ring and fixes the winding a mirroring scale flips
            if (bg::area(piece) == 0) continue;
            Box box(Point(minX, minY), Point(maxX, maxY));
            if (w.pieces.empty())
                w.bounds = box;
            else
                bg::expand(w.bounds, box);
            w.pieces.push_back(std::move(piece));
            w.pieceBoxes.push_back(box);
        }
        w.empty = w.pieces.empty();
        w.stamp = NextStamp();
    }

    void Unindex(Body& b) {
        if (!b.indexed) return;
        if (b.waiting) {
            waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &b));
            b.waiting = false;
        } else {
            layers_[b.layer].tree.remove(IndexEntry(b.indexedBox, &b));
        }
        b.indexed = false;
    }

    // A rebuilt shape stays where it is in the index while its bounds fit the indexed box; once
    // they leave it, it is indexed again with room of half its size on every side.
    void Reindex(Body& b) {
        if (b.worldShape.empty) {
            Unindex(b);
            return;
        }
        const Box& bounds = b.worldShape.bounds;
        if (b.indexed && bg::covered_by(bounds, b.indexedBox)) return;
        const bool moved = b.indexed;
        Unindex(b);
        Box box = bounds;
        if (moved) {
            const double room = 0.5 * std::max(bounds.max_corner().x() - bounds.min_corner().x(),
                                               bounds.max_corner().y() - bounds.min_corner().y());
            box = Box(Point(bounds.min_corner().x() - room, bounds.min_corner().y() - room),
                      Point(bounds.max_corner().x() + room, bounds.max_corner().y() + room));
        }
        Insert(b, box);
    }

    void Insert(Body& b, const Box& box) {
        b.layer = LayerOf(b.categories);
        b.indexedBox = box;
        b.indexed = true;
        if (batching_) {
            b.waiting = true;
            waiting_.push_back(&b);
            return;
        }
        layers_[b.layer].tree.insert(IndexEntry(box, &b));
    }

    // The shapes a sync held back, into their indexes: an empty index of many newcomers is built
    // packed in one go. Queries sort what they find, so how the index is built changes no answer.
    void InsertWaiting() {
        if (waiting_.empty()) return;
        constexpr size_t kPackedBuild = 64;
        std::vector<std::vector<IndexEntry>> byLayer(layers_.size());
        for (Body* b : waiting_) {
            b->waiting = false;
            byLayer[b->layer].emplace_back(b->indexedBox, b);
        }
        waiting_.clear();
        for (size_t i = 0; i < byLayer.size(); ++i) {
            auto& tree = layers_[i].tree;
            if (tree.empty() && byLayer[i].size() >= kPackedBuild)
                tree = decltype(layers_[i].tree)(byLayer[i].begin(), byLayer[i].end());
            else
                for (const IndexEntry& e : byLayer[i]) tree.insert(e);
        }
    }

    size_t LayerOf(uint32_t categories) {
        for (size_t i = 0; i < layers_.size(); ++i)
            if (layers_[i].categories == categories) return i;
        layers_.emplace_back();
        layers_.back().categories = categories;
        return layers_.size() - 1;
    }

    // The index of the shapes of one set of categories.
    struct Layer {
        uint32_t categories = 0;
        bgi::rtree<IndexEntry, bgi::rstar<16>> tree;
    };

    std::vector<std::unique_ptr<Body>> bodies_;
    std::vector<Body*> changed_;  // bodies to bring up to date at the next sync
    std::vector<Layer> layers_;   // few: one per set of categories in use
    std::vector<IndexEntry> scratch_;
    std::vector<Body*> waiting_;  // indexed, but not yet in their layer's tree (during a sync)
    bool batching_ = false;
    uint64_t nextOrder_ = 1;
};

// Never destroyed: shapes freed while the program exits still unregister from it.
World& TheWorld() {
    static World* world = new World();
    return *world;
}

void Body::OnTransformChanged() {
    world->MarkTransformChanged(*this);
}

std::vector<Collider2D*> SortedByOrder(std::vector<Collider2D*> found) {
    std::sort(found.begin(), found.end(), [](const Collider2D* a, const Collider2D* b) {
        return a->RegistrationOrder() < b->RegistrationOrder();
    });
    return found;
}

template <class Test>
std::vector<Collider2D*> Collect(const Box& area, const Collider2D* except, Test&& test,
                                 const Physics2D::Filter* accept = nullptr,
                                 uint32_t mask = Physics2D::kAllCategories) {
    std::vector<Collider2D*> found;
    TheWorld().Candidates(area, mask, [&](Body& b) {
        if (b.shape == except || b.worldShape.empty || !b.shape->IsActiveAndEnabled()) return;
        if (accept && *accept && !(*accept)(*b.shape)) return;
        if (test(b.worldShape)) found.push_back(b.shape);
    });
    return SortedByOrder(std::move(found));
}

}  // namespace physics

using namespace physics;

// ---------------------------------------------------------------- shapes

Collider2D::Collider2D(const Collider2D& other) : Component(other), categories_(other.categories_) {}

void Collider2D::SetCategories(uint32_t bits) {
    categories_ = bits;
    if (body_) TheWorld().SetCategories(body_, bits);
}

Collider2D::~Collider2D() {
    TheWorld().Unregister(this);
}

void Collider2D::Awake() {
    if (!body_ && !IsDestroyed()) TheWorld().Register(this);
}

void Collider2D::OnDestroy() {
    TheWorld().Unregister(this);
}

Rect Collider2D::WorldBounds() const {
    WorldShape detached;
    const WorldShape* w = &detached;
    if (auto* body = static_cast<Body*>(body_)) {
        TheWorld().Refresh(*body);
        w = &body->worldShape;
    } else {
        detached = World::Detached(this);
    }
    if (w->empty) {
        Vector3 p = gameObject() ? transform()->GetPosition() : Vector3{};
        return {p.x, p.y, 0, 0};
    }
    const Point& lo = w->bounds.min_corner();
    const Point& hi = w->bounds.max_corner();
    return {float(lo.x()), float(lo.y()), float(hi.x() - lo.x()), float(hi.y() - lo.y())};
}

bool Collider2D::OverlapPoint(Vector2 world) const {
    Point p(world.x, world.y);
    if (auto* body = static_cast<Body*>(body_)) {
        TheWorld().Refresh(*body);
        return PointInShape(body->worldShape, p, true);
    }
    return gameObject() && PointInShape(World::Detached(this), p, true);
}

namespace {
// One counter for every collider, so a stamp never repeats on another collider's outlines.
uint64_t NextPathsVersion() {
    static uint64_t latest = 0;
    return ++latest;
}
}  // namespace

void PolygonCollider2D::SetPaths(std::vector<std::vector<Vector2>> outlines) {
    paths_ = std::move(outlines);
    pathsVersion_ = NextPathsVersion();
    if (body_) TheWorld().MarkLocalChanged(body_);
}

void PolygonCollider2D::ReadFields(FieldReader& reader) {
    reader.Read("paths", paths_);
    pathsVersion_ = NextPathsVersion();
}

void CircleCollider2D::SetRadius(float radius) {
    radius_ = radius;
    if (body_) TheWorld().MarkLocalChanged(body_);
}

void CircleCollider2D::SetOffset(Vector2 offset) {
    offset_ = offset;
    if (body_) TheWorld().MarkLocalChanged(body_);
}

void CircleCollider2D::ReadFields(FieldReader& reader) {
    reader.Read("radius", radius_);
    reader.Read("offset", offset_);
}

// ---------------------------------------------------------------- queries

void Physics2D::SyncTransforms() {
    TheWorld().Sync();
}

size_t Physics2D::ShapeCount() {
    return TheWorld().Count();
}

void Physics2D::Reset() {
    TheWorld().Reset();
}

std::vector<Collider2D*> Physics2D::OverlapCollider(const Collider2D* shape, const Filter& accept,
                                                    uint32_t mask) {
    auto* body = shape ? static_cast<Body*>(shape->body_) : nullptr;
    if (!body || !shape->IsActiveAndEnabled()) return {};
    TheWorld().Sync();
    const WorldShape& w = body->worldShape;
    if (w.empty) return {};
    const bool cull = useSpatialIndex;
    return Collect(
        w.bounds, shape, [&](const WorldShape& other) { return ShapesOverlap(w, other, cull); }, &accept,
        mask);
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 world) {
    if (!Finite(world)) return {};
    TheWorld().Sync();
    Point p(world.x, world.y);
    const bool cull = useSpatialIndex;
    return Collect(Box(p, p), nullptr, [&](const WorldShape& s) { return PointInShape(s, p, cull); });
}

Collider2D* Physics2D::OverlapPoint(Vector2 world) {
    std::vector<Collider2D*> all = OverlapPointAll(world);
    return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 center, float radius) {
    WorldShape circle = WorldShape::Circle(center, radius);
    if (circle.empty) return {};
    TheWorld().Sync();
    const bool cull = useSpatialIndex;
    return Collect(circle.bounds, nullptr,
                   [&](const WorldShape& s) { return ShapesOverlap(circle, s, cull); });
}

}  // namespace ml
