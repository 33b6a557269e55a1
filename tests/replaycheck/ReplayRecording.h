#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "maps/ReplayStore.h"
#include "match/MatchReplay.h"
#include "scenes/GameScenes.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "support/MatchSceneFixture.h"

// A community map's match played by a script and kept as a replay, and replays watched back in
// this process, for the checker's and the cross-build tests.
class ReplayRecordingTest : public MatchSceneTest {
protected:
    void TearDown() override {
        MatchReplay::Stop();
        MatchSceneTest::TearDown();
    }

    // A small map the player wins in about a minute: two lands against two weak ones.
    static std::string Map() { return Western("Red", 30); }

    // Plays `doc` as the player's own map (as a downloaded one is played), dragging from a land
    // with ten people or more to a neighbour that is not the player's every third of a second,
    // until the match ends; the match is kept when the scene goes. The replay, and the state hash at
    // the end of the match.
    std::pair<Replay, uint64_t> RecordScriptedWin(const std::string& doc, uint64_t seed) {
        MapManager::playerMaps = {doc};
        MapManager::isEditor = false;
        MapManager::isPlayerMap = true;
        MapManager::mapCategory = 0;
        MapManager::mapIndex = 0;
        GameScenes::SeedNextMatch(seed);
        ml::Engine::Get().LoadSceneNow(GameScenes::kMatch);
        Step(3);
        Node* node = Node::instance.Get();
        EXPECT_TRUE(node && node->map);
        if (!node || !node->map) return {};
        const Team player = node->map->GetPlayerTeam();
        // As a player does it: a drag from the land to its neighbour.
        for (int frame = 0; frame < 60 * 600 && !node->gameOver(); ++frame) {
            Step(1);
            if (frame % 20 != 0) continue;
            for (const auto& h : node->MapTiles()) {
                Tile* from = h.Get();
                if (!from || !from->isEnabled || from->team != player || from->currentPopulation < 10)
                    continue;
                Tile* to = nullptr;
                for (const auto& t : node->MapTiles())
                    if (Tile* c = t.Get(); c && c->isEnabled && c->team != player && from->IsAdjacentTo(c)) {
                        to = c;
                        break;
                    }
                if (!to) continue;
                Press(ScreenOf(from));
                Move(ScreenOf(to));
                Release(ScreenOf(to));
                break;
            }
        }
        EXPECT_TRUE(node->gameOver());
        const uint64_t endHash = MatchReplay::StateHash(*node);
        ml::Engine::Get().LoadSceneNow(GameScenes::kMainMenu);  // the match is kept as it goes
        Step(1);
        auto kept = ReplayStore::List();
        EXPECT_FALSE(kept.empty());
        if (kept.empty()) return {};
        return {kept.front().replay, endHash};
    }

    // Watches `replay` of the community map `doc` to its end in this process.
    static MatchReplay::Outcome WatchHere(const Replay& replay, const std::string& doc, uint64_t& endHash) {
        MapManager::playerMaps = {doc};
        EXPECT_EQ(MatchReplay::Watch(replay), "");
        MatchReplay::SeekToStep(replay.deltas.size());
        Step(3);
        const MatchReplay::Outcome o = MatchReplay::Played();
        endHash = Node::instance ? MatchReplay::StateHash(*Node::instance) : 0;
        MatchReplay::Stop();
        return o;
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The server's checker run on files, as the server runs it: its line of output and status.
    struct CheckerRun {
        std::string output;
        int status = -1;
    };
    static CheckerRun RunChecker(const std::string& replayFile, const std::string& mapFile) {
        std::string command = std::string("'") + MARCHLANDS_REPLAY_CHECK + "' --resources '" +
                              MARCHLANDS_RESOURCES_DIR + "' --cpu-seconds 60 '" + replayFile + "'";
        if (!mapFile.empty()) command += " --map '" + mapFile + "'";
        CheckerRun run;
        FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
        if (!p) return run;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.output.append(buf, n);
        const int status = pclose(p);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
};
