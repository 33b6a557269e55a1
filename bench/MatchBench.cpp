// The match's own costs, measured on the real scene headless (one core, no window):
//  1. the frame tick of the shipped watched battle "Counties at War" (3,141 counties) and of the
//     heavier twelve-team battle over every county in bench/data at 1x at their peaks: a scouting run at 8x
//     finds the game time when most units are in flight, then the same seeded battle is replayed to that
//     moment and the ticks after it are timed one by one at 1x, once with the units' contact queries through
//     the spatial index and once through a scan of every shape, over the same ticks (the same load);
//  2. game seconds per wall second of whole watched battles on "USA" at 8x, eight seeds played
//     three times each;
//  3. placing a map: loading the match scene with its document until every tile has found its
//     neighbours, with the layouts already read (warm) and with them read again (cold); then a
//     player's match start on US Counties from the level select, split into reading the layout
//     and placing it, with runs placing it through the general outline test alone between them
//     as the neighbour search's reference.
// Figures are medians with their 10th-90th percentile spread and 99th percentile. `--quick` is the
// gate's short run (scripts/bench --check): the heavy battle's ticks only, against a fixed piece of
// plain work timed between them. Exits 1 when a tick at a peak misses the 60 fps frame.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BenchBattles.h"
#include "BenchStats.h"
#include "maps/MapData.h"
#include "maps/MapManager.h"
#include "maps/MapTemplates.h"
#include "match/Node.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "scenes/GameScenes.h"
#include "scenes/GameSetup.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "simulation/Tile.h"

namespace {

constexpr double kTick = 1.0 / 60;

// The first `n` values as samples, scaled by `k`.
bench::Samples Of(const std::vector<double>& values, size_t n, double k = 1) {
    bench::Samples s;
    for (size_t i = 0; i < n && i < values.size(); ++i) s.Add(values[i] * k);
    return s;
}

// The catalogue's index of the built-in watched battle named `mapName`, or -1.
int ShippedBattle(const std::string& mapName) {
    const auto& list = MapManager::systemMaps[2];
    for (size_t i = 0; i < list.size(); ++i)
        if (MapData::Parse(list[i]).mapName == mapName) return static_cast<int>(i);
    return -1;
}

// Loads the match scene on watched battle `index` and runs the frames until every tile has
// started (found its neighbours).
bool PlayShipped(int index) {
    MapManager::isEditor = false;
    MapManager::isPlayerMap = false;
    MapManager::mapCategory = 2;
    MapManager::mapIndex = index;
    ml::Engine::Get().LoadSceneNow(GameScenes::kMatch);
    for (int i = 0; i < 3; ++i) ml::Engine::Get().Tick(kTick);
    return Node::instance && Node::instance->map;
}

// Plays `doc` as an extra watched battle at the end of the catalogue.
bool PlayDocument(const std::string& doc) {
    auto& list = MapManager::systemMaps[2];
    list.push_back(doc);
    bool placed = PlayShipped(static_cast<int>(list.size()) - 1);
    list.pop_back();
    return placed;
}

size_t UnitsInFlight() {
    size_t n = 0;
    if (Node* node = Node::instance.Get())
        for (auto& h : node->movingPopulations) n += h ? 1 : 0;
    return n;
}

bool Over() {
    return !Node::instance || Node::instance->gameOver();
}

// The game time of the busiest stretch of the seeded battle: the start of the 10-second window
// with the most units in flight, playing at 8x for at most `limit` game seconds.
double FindPeak(int index, uint64_t seed, double limit, size_t& peakUnits) {
    ml::Random::InitState(seed);
    if (!PlayShipped(index)) return -1;
    ml::Time::timeScale = 8;
    const double start = ml::Time::time;
    const double window = 10;
    double peakAt = 0, windowStart = 0, bestAverage = -1, sum = 0;
    int ticks = 0;
    while (!Over() && ml::Time::time - start < limit) {
        ml::Engine::Get().Tick(kTick);
        sum += static_cast<double>(UnitsInFlight());
        ++ticks;
        if (ml::Time::time - start - windowStart >= window) {
            if (sum / ticks > bestAverage) {
                bestAverage = sum / ticks;
                peakAt = windowStart;
            }
            windowStart = ml::Time::time - start;
            sum = 0;
            ticks = 0;
        }
    }
    peakUnits = static_cast<size_t>(bestAverage);
    return peakAt;
}

// Replays the seeded battle at 8x to `peakAt` game seconds, then times `ticks` ticks at 1x (in
// milliseconds) with or without the spatial index.
std::vector<double> TicksAtPeak(int index, uint64_t seed, double peakAt, int ticks, bool useIndex,
                                double& units, bench::Samples* reference = nullptr) {
    std::vector<double> s;
    ml::Random::InitState(seed);
    ml::Physics2D::useSpatialIndex = true;
    if (!PlayShipped(index)) return s;
    ml::Time::timeScale = 8;
    const double start = ml::Time::time;
    while (!Over() && ml::Time::time - start < peakAt) ml::Engine::Get().Tick(kTick);
    ml::Time::timeScale = 1;
    ml::Physics2D::useSpatialIndex = useIndex;
    units = 0;
    for (int i = 0; i < ticks && !Over(); ++i) {
        auto t0 = bench::Clock::now();
        ml::Engine::Get().Tick(kTick);
        s.push_back(bench::Seconds(bench::Clock::now() - t0) * 1e3);
        units += static_cast<double>(UnitsInFlight());
        if (reference) reference->Add(bench::ReferenceWork() * 1e3);
    }
    units /= static_cast<double>(std::max<size_t>(1, s.size()));
    ml::Physics2D::useSpatialIndex = true;
    return s;
}

// With "peak=<game seconds>" on the command line the scouting run is skipped; "ticks=<n>" times
// that many ticks through the index (for a profiler); "noscan" leaves out the scan.
double givenPeak = -1;
int indexTicks = 600;
bool scan = true;
// The gate's short run (--quick): the heavy battle only, from the busiest moment a full run
// scouted for its seed, and its ticks against a fixed piece of plain work timed between them.
bool quick = false;
constexpr double kHeavyBattlePeak = 410;

// Times the battle at catalogue index `index` from its busiest moment.
void BattleAtPeak(int index, const std::string& label) {
    const uint64_t seed = 3;
    size_t peakUnits = 0;
    auto t0 = bench::Clock::now();
    const double peakAt = givenPeak >= 0 ? givenPeak : FindPeak(index, seed, 900, peakUnits);
    std::printf(
        "%s (seed %llu): busiest 10 s from %.0f game s at 8x, %zu units in flight "
        "(scouted in %.1f wall s)\n",
        label.c_str(), static_cast<unsigned long long>(seed), peakAt, peakUnits,
        bench::Seconds(bench::Clock::now() - t0));
    double indexUnits = 0, scanUnits = 0;
    bench::Samples reference;
    const std::vector<double> indexTicks =
        TicksAtPeak(index, seed, peakAt, ::indexTicks, true, indexUnits, &reference);
    const std::vector<double> scanTicks =
        scan ? TicksAtPeak(index, seed, peakAt, 60, false, scanUnits) : std::vector<double>{};
    // The index's first ticks are the very ticks the scan ran.
    bench::Samples indexed = Of(indexTicks, indexTicks.size()), scanned = Of(scanTicks, scanTicks.size());
    bench::Samples indexedSame = Of(indexTicks, scanTicks.size());
    std::printf("  tick at 1x from the peak, ms (a 60 Hz frame is 16.7 ms):\n");
    indexed.Print(("index, " + std::to_string(indexed.Count()) + " ticks").c_str(), "ms");
    std::printf("  %-28s %.0f units in flight on average\n", "", indexUnits);
    reference.Print("plain work between ticks", "ms");
    bench::Goal("tick at the peak, ms (60 fps)", indexed.Median(), 16.667, " ms");
    if (quick) bench::Gated("tick.battle.reference", indexed, reference);
    if (scanned.Empty()) return;
    indexedSame.Print("index, first 60 ticks", "ms");
    scanned.Print("scan, the same 60 ticks", "ms");
    std::printf("  %-28s %.0f units in flight on average\n", "", scanUnits);
    if (!indexedSame.Empty())
        std::printf("  scan / index %.1fx (medians over the same ticks)\n",
                    scanned.Median() / indexedSame.Median());
}

// The shipped "Counties at War", then the heavier load it had before it was rebalanced: twelve
// teams spread over every county, about 1,100 units in flight at its peak
// (bench/data/CountiesAtWarSpread.json).
void CountiesAtWar() {
    const int index = ShippedBattle("Counties at War");
    if (!quick && index < 0) std::printf("no built-in battle \"Counties at War\"\n");
    if (!quick && index >= 0) BattleAtPeak(index, "\"Counties at War\"");
    std::optional<std::string> spread =
        ml::Files::ReadAll(MARCHLANDS_BENCH_DATA "/CountiesAtWarSpread.json", 64 << 20);
    if (!spread) {
        std::printf("no %s\n", MARCHLANDS_BENCH_DATA "/CountiesAtWarSpread.json");
        return;
    }
    auto& list = MapManager::systemMaps[2];
    list.push_back(*spread);
    givenPeak = quick ? kHeavyBattlePeak : -1;  // a peak given on the command line is the shipped battle's
    BattleAtPeak(static_cast<int>(list.size()) - 1, "twelve teams over every county");
    list.pop_back();
}

void UsaBattles() {
    const std::string doc = bench::WatchedBattle("USA", 5, 9);
    bench::Samples rate;
    double gameTotal = 0, wallTotal = 0;
    int unfinished = 0;
    // Three rounds over eight seeds: every battle is played three times.
    for (int round = 0; round < 24; ++round) {
        const uint64_t seed = 1 + static_cast<uint64_t>(round % 8);
        ml::Random::InitState(seed);
        if (!PlayDocument(doc)) return;
        ml::Time::timeScale = 8;
        const double game0 = ml::Time::time;
        auto t0 = bench::Clock::now();
        int frames = 0;
        while (!Over() && frames < 60 * 60 * 20) {
            ml::Engine::Get().Tick(kTick);
            ++frames;
        }
        const double wall = bench::Seconds(bench::Clock::now() - t0);
        unfinished += Over() ? 0 : 1;
        gameTotal += ml::Time::time - game0;
        wallTotal += wall;
        rate.Add((ml::Time::time - game0) / wall);
    }
    std::printf(
        "watched battles on USA, 5 teams at 8x, 8 seeds 3 times: %zu battles, %.0f game s in %.2f wall s (%d "
        "unfinished)\n",
        rate.Count(), gameTotal, wallTotal, unfinished);
    rate.Print("game s per wall s", "");
    std::printf("  %-28s %.0f game s per wall s over all of them\n", "", gameTotal / wallTotal);
}

// A player's start of a match on US Counties: from the level select (its teardown is small),
// the layout's file read and built, then the match scene loaded with the document and its first
// frames run until every tile has found its neighbours. The previous match is gone before each
// run, so no freeing of an earlier map is counted. Every other run places the map with the
// general outline test alone (no shortcut for clear pairs): the reference for the neighbour
// search, measured alongside under the same load.
void MatchStart() {
    const std::string doc = bench::WatchedBattle("US Counties", 4, 5);
    bench::Samples read, place, total, plainPlace;
    for (int r = 0; r < 14; ++r) {
        const bool plain = r % 2 == 1;
        ml::Engine::Get().LoadSceneNow(GameScenes::kLevelSelect);
        ml::Engine::Get().Tick(kTick);
        MapTemplates::UseFolder("Templates");
        ml::Physics2D::useOutlineShortcut = !plain;
        auto t0 = bench::Clock::now();
        MapTemplates::Find("US Counties");
        auto t1 = bench::Clock::now();
        PlayDocument(doc);
        auto t2 = bench::Clock::now();
        ml::Physics2D::useOutlineShortcut = true;
        if (plain) {
            plainPlace.Add(bench::Seconds(t2 - t1) * 1e3);
            continue;
        }
        read.Add(bench::Seconds(t1 - t0) * 1e3);
        place.Add(bench::Seconds(t2 - t1) * 1e3);
        total.Add(bench::Seconds(t2 - t0) * 1e3);
    }
    std::printf("match start on US Counties (layout read cold each time)\n");
    read.Print("read the layout", "ms");
    place.Print("place it, first frames", "ms");
    total.Print("whole start", "ms");
    plainPlace.Print("place, general outline test", "ms");
    std::printf("  %-28s %.2fx\n", "placing, general / shortcut", plainPlace.Median() / place.Median());
}

// Placing from loading the scene until every tile has found its neighbours.
void Placing() {
    std::printf("placing a map: scene load, document, layout copy, neighbours (ms)\n");
    for (const std::string& name : {std::string("USA"), std::string("US Counties")}) {
        const std::string doc = bench::WatchedBattle(name, 4, 5);
        const int reps = name == "USA" ? 20 : 5;
        std::vector<double> warm, cold;
        for (int r = 0; r < reps; ++r) {
            auto t0 = bench::Clock::now();
            PlayDocument(doc);
            warm.push_back(bench::Seconds(bench::Clock::now() - t0));
        }
        for (int r = 0; r < 3; ++r) {
            MapTemplates::UseFolder("Templates");  // the layouts are read again
            auto t0 = bench::Clock::now();
            PlayDocument(doc);
            cold.push_back(bench::Seconds(bench::Clock::now() - t0));
        }
        const size_t tiles = Node::instance && Node::instance->map ? Node::instance->MapTiles().size() : 0;
        std::printf("  %s (%zu tiles)\n", name.c_str(), tiles);
        Of(warm, warm.size(), 1e3).Print("layouts read before", "ms");
        Of(cold, cold.size(), 1e3).Print("layouts read again", "ms");
    }
}

// Every tile's neighbours, in order, on every playable layout: one line per tile, to compare
// two builds' neighbour searches with diff.
void Neighbours() {
    for (const std::string& layout : MapTemplates::PlayableNames()) {
        MapData d = MapData::Empty();
        d.templateName = layout;
        d.playerTeam = "Spectator";
        if (!PlayDocument(d.ToText())) continue;
        for (Tile* t : Node::instance->map->gameObject()->GetComponentsInChildren<Tile>()) {
            std::printf("%s | %s:", layout.c_str(), t->gameObject()->name.c_str());
            for (Tile* n : t->GetAdjacentTiles()) std::printf(" %s;", n->gameObject()->name.c_str());
            std::printf("\n");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    ConfigureGamePlatform();
    auto dir = std::filesystem::temp_directory_path() / "marchlands-bench-data";
    std::filesystem::create_directories(dir);
    setenv("MARCHLANDS_DATA_DIR", dir.c_str(), 1);
    ml::Log::BeginCapture();  // the battles' log lines are not the point here
    GameScenes::RegisterAll();
    GameScenes::CreateRunLongObjects();
    ml::Engine::Get().Tick(kTick);  // the catalogue reads the built-in maps

    // With arguments, only the parts named: counties, usa, placing (start: only its match start);
    // "neighbours" lists every tile's neighbours instead of measuring.
    std::vector<std::string> parts;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("peak=", 0) == 0)
            givenPeak = std::atof(a.c_str() + 5);
        else if (a.rfind("ticks=", 0) == 0)
            indexTicks = std::atoi(a.c_str() + 6);
        else if (a == "noscan")
            scan = false;
        else if (a == "--quick")
            quick = true, scan = false, indexTicks = 240, parts.push_back("counties");
        else
            parts.push_back(a);
    }
    auto wanted = [&](const char* part) {
        return parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end();
    };
    if (wanted("counties")) CountiesAtWar();
    if (wanted("usa")) UsaBattles();
    if (wanted("placing")) Placing();
    if (wanted("placing") || wanted("start")) MatchStart();
    if (std::find(parts.begin(), parts.end(), "neighbours") != parts.end()) Neighbours();
    ml::Log::EndCapture();
    ml::Engine::Get().Reset();
    std::filesystem::remove_all(dir);
    return bench::ExitCode();
}
