// Overlap queries through the R-tree against a scan of every shape, on map-like scenes of
// 100, 1,000 and 10,000 shapes, plus the pattern the match runs every frame inside the engine's
// update pass: each unit moves, then asks what it overlaps, among ~3,100 counties and from 100 to
// 3,200 units (the cost per unit shows whether a frame grows linearly with the units).
//
// The first table reports microseconds per query (the query includes its SyncTransforms) and
// the ratio scan / index measured in this run; the frames are medians over engine ticks. Run a release build:
//   CollisionBench

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"

namespace {

using namespace ml;
using Clock = std::chrono::steady_clock;

// Counties on a grid of 2-unit cells with jagged (concave) outlines that nearly meet their
// neighbours, and unit circles scattered over them.
struct Scene {
    std::vector<CircleCollider2D*> units;
    std::vector<PolygonCollider2D*> counties;
};

Scene Build(int counties, int units, std::mt19937& rng) {
    Engine::Get().Reset();
    Scene scene;
    std::uniform_real_distribution<float> jag(0.85f, 1.1f);
    int side = int(std::ceil(std::sqrt(double(counties))));
    for (int i = 0; i < counties; ++i) {
        GameObject* g = GameObject::Create("county" + std::to_string(i));
        g->transform().SetLocalPosition({float(i % side) * 2, float(i / side) * 2, 0});
        std::vector<Vector2> outline;
        const int points = 24;
        for (int k = 0; k < points; ++k) {
            float a = 6.2831853f * float(k) / points;
            float r = jag(rng);
            outline.push_back({r * std::cos(a), r * std::sin(a)});
        }
        auto* p = g->AddComponent<PolygonCollider2D>();
        p->SetPaths({outline});
        scene.counties.push_back(p);
    }
    std::uniform_real_distribution<float> where(-1, float(side) * 2 - 1);
    for (int i = 0; i < units; ++i) {
        GameObject* g = GameObject::Create("unit" + std::to_string(i));
        g->transform().SetLocalPosition({where(rng), where(rng), 0});
        auto* c = g->AddComponent<CircleCollider2D>();
        c->SetRadius(0.3f);
        scene.units.push_back(c);
    }
    Physics2D::SyncTransforms();  // builds every world shape once, outside the timings
    return scene;
}

// Microseconds per overlap query, cycling through the units.
double TimeQueries(const Scene& scene, bool index, int queries, size_t& found) {
    Physics2D::useSpatialIndex = index;
    found = 0;
    auto start = Clock::now();
    for (int q = 0; q < queries; ++q)
        found += Physics2D::OverlapCollider(scene.units[size_t(q) % scene.units.size()]).size();
    double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    Physics2D::useSpatialIndex = true;
    return us / queries;
}

constexpr int kCounties = 3100;

// A unit of the match in miniature: every frame it takes a small random step, then asks which
// other units it touches (map regions are left out before their exact test, as the match does).
class Walker : public ComponentT<Walker> {
public:
    void Update() override {
        std::uniform_real_distribution<float> step(-0.05f, 0.05f);
        Transform* t = transform();
        t->SetLocalPosition(t->GetLocalPosition() + Vector3{step(walk), step(walk), 0});
        auto isUnit = [](const Collider2D& c) { return c.GetComponent<Walker>() != nullptr; };
        hits += static_cast<long>(Physics2D::OverlapCollider(GetComponent<Collider2D>(), isUnit).size());
    }
    static inline std::mt19937 walk{11};
    static inline long hits = 0;
    static inline long frames = 0;
};

void AddWalkers(const Scene& scene) {
    for (CircleCollider2D* u : scene.units) u->gameObject()->AddComponent<Walker>();
    Engine::Get().Tick(1.0 / 60);  // their Start, and a first frame outside the timings
}

// Milliseconds per engine tick; every run walks the units the same way from their own start.
bench::Samples TimeTicks(int frames, bool index) {
    Physics2D::useSpatialIndex = index;
    Walker::walk.seed(11);
    Walker::hits = 0;
    Walker::frames = frames;
    bench::Samples s;
    for (int f = 0; f < frames; ++f) {
        auto t0 = Clock::now();
        Engine::Get().Tick(1.0 / 60);
        s.Add(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    Physics2D::useSpatialIndex = true;
    return s;
}

double TimeSync(int syncs) {
    auto start = Clock::now();
    for (int i = 0; i < syncs; ++i) Physics2D::SyncTransforms();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / syncs;
}

}  // namespace

int main() {
    std::mt19937 rng(7);
    std::printf("overlap query of a unit circle (includes the sync of every shape)\n");
    std::printf("%8s %14s %14s %10s %16s\n", "shapes", "index us/q", "scan us/q", "scan/index",
                "idle sync us");
    for (int shapes : {100, 1000, 10000}) {
        Scene scene = Build(shapes - shapes / 5, shapes / 5, rng);
        // Enough queries for a stable figure, without letting the scan at 10,000 run for minutes.
        int scanQueries = std::max(50, 200000 / shapes);
        size_t foundIndex = 0, foundScan = 0, unused = 0;
        TimeQueries(scene, true, 200, unused);  // warm-up
        double indexed = TimeQueries(scene, true, scanQueries * 4, unused);
        TimeQueries(scene, true, scanQueries, foundIndex);  // the same queries as the scan, for the check
        double scanned = TimeQueries(scene, false, scanQueries, foundScan);
        double sync = TimeSync(200);
        std::printf("%8d %14.2f %14.2f %9.1fx %16.2f\n", shapes, indexed, scanned, scanned / indexed, sync);
        if (foundIndex != foundScan)
            std::printf("  the two found different totals: %zu vs %zu\n", foundIndex, foundScan);
    }

    // The match: ~3,100 counties and a growing number of units. Each unit is a component whose
    // Update moves it and then asks which units it touches, inside the engine's update pass as the
    // match's units do; the cost per unit should stay flat as the units multiply.
    std::printf("\nmap of %d counties, every unit moves and queries in its Update (engine ticks)\n",
                kCounties);
    std::printf("%8s %18s %18s %12s\n", "units", "index ms/frame", "us per unit", "hits/frame");
    double perUnitFirst = 0, perUnitLast = 0;
    for (int units : {100, 200, 400, 800, 1600, 3200}) {
        Scene scene = Build(kCounties, units, rng);
        AddWalkers(scene);
        bench::Samples ms = TimeTicks(20, true);
        double perUnit = ms.Median() * 1e3 / units;
        if (perUnitFirst == 0) perUnitFirst = perUnit;
        perUnitLast = perUnit;
        std::printf("%8d %18.3f %18.3f %12.0f\n", units, ms.Median(), perUnit,
                    static_cast<double>(Walker::hits) / Walker::frames);
    }
    std::printf("  us per unit at 3,200 / at 100: %.2fx (1x is linear)\n", perUnitLast / perUnitFirst);
    {
        // The same load through the index and through a scan of every shape.
        Scene scene = Build(kCounties, 300, rng);
        AddWalkers(scene);
        bench::Samples indexed = TimeTicks(20, true);
        Scene again = Build(kCounties, 300, rng);
        AddWalkers(again);
        bench::Samples scanned = TimeTicks(2, false);
        std::printf("300 units, ms per frame:\n");
        indexed.Print("index", "ms");
        scanned.Print("scan", "ms");
        std::printf("  scan/index %.1fx\n", scanned.Median() / indexed.Median());
    }
    Physics2D::useSpatialIndex = true;
    Engine::Get().Reset();
    return 0;
}
