#include <algorithm>

#include "fuzz/FuzzMatch.h"
#include "fuzz/FuzzTargets.h"
#include "maps/MapData.h"
#include "maps/MapTemplates.h"
#include "match/Node.h"
#include "match/Perks.h"
#include "platform/Engine.h"
#include "simulation/GameMap.h"
#include "simulation/Tile.h"

namespace {

// What the player does in the match, from the bytes after the document: three bytes a move.
constexpr size_t kMaxMoves = 16;
// Frames are rendered (labels included); big layouts play fewer of them per input.
constexpr int kFramesPerMove = 2;
constexpr int kFramesAfter = 8;

std::vector<Tile*> Tiles() {
    Node* node = Node::instance.Get();
    if (!node || !node->map) return {};
    return node->map->gameObject()->GetComponentsInChildren<Tile>(true);
}

// One move: a send of part of a tile's people to a neighbour, a perk dropped on a tile, or a
// pause of a few frames.
void PlayMove(const std::vector<Tile*>& tiles, unsigned char op, unsigned char a, unsigned char b) {
    Tile* from = tiles[a % tiles.size()];
    switch (op % 3) {
        case 0: {
            std::vector<Tile*> next = from->GetAdjacentTiles();
            if (!next.empty()) from->SendPopulation(next[b % next.size()], float(op % 100 + 1) / 100.f);
            break;
        }
        case 1: {
            const auto perk = Perk(b % Perks::kCount);
            const bool own = from->GetTeam() == Node::instance->map->GetPlayerTeam();
            if (Perks::CanTarget(perk, own)) Perks::Apply(perk, *from, from->transform()->GetPosition());
            break;
        }
        default:
            for (int i = 0; i < b % 20; ++i) ml::Engine::Get().Tick(1.0 / 60);
    }
}

}  // namespace

std::string FuzzMapDocument(std::string_view input) {
    // The document, then (after a NUL byte) the moves; without one the document's last bytes
    // make the moves, so shipped maps are played too.
    const size_t split = input.find('\0');
    const std::string_view text = input.substr(0, split);
    const std::string_view moves = split == std::string_view::npos
                                       ? input.substr(input.size() - std::min(input.size(), kMaxMoves * 3))
                                       : input.substr(split + 1);
    MapData d = MapData::Empty();
    try {
        d = MapData::Parse(std::string(text));
    } catch (const MapDataError&) {
        return {};
    }
    // What reading keeps to holds for every document.
    if (d.aiDifficulty < MapData::kMinDifficulty || d.aiDifficulty > MapData::kMaxDifficulty)
        return "difficulty outside its range";
    if (!(d.cameraZoom >= MapData::kMinCameraZoom && d.cameraZoom <= MapData::kMaxCameraZoom))
        return "zoom outside its range";
    for (const TileInfo& t : d.tiles)
        if (t.p > MapData::kMaxPopulation || t.mp > MapData::kMaxPopulation)
            return "population outside its range";
    const std::string written = d.ToText();
    MapData again = MapData::Empty();
    try {
        again = MapData::Parse(written);
    } catch (const MapDataError&) {
        return "a written document does not read";
    }
    if (again.ToText() != written) return "a document changes through writing and reading";

    FuzzMatch::Ensure("Templates", /*draw=*/true);
    ml::GameObject* layout = MapTemplates::Find(d.templateName);
    const bool big = layout && layout->transform().GetChildCount() > FuzzMatch::kBigLayoutTiles;
    FuzzMatch::Play(written, 1);
    const std::vector<Tile*> tiles = Tiles();
    if (!tiles.empty()) {
        for (size_t i = 0; i + 2 < moves.size() && i / 3 < kMaxMoves; i += 3) {
            PlayMove(tiles, moves[i], moves[i + 1], moves[i + 2]);
            for (int f = 0; f < (big ? 1 : kFramesPerMove); ++f) ml::Engine::Get().Tick(1.0 / 60);
        }
        for (int f = 0; f < (big ? 4 : kFramesAfter); ++f) ml::Engine::Get().Tick(1.0 / 60);
    }
    for (Tile* t : Tiles())
        if (t->currentPopulation < 0) return "a tile's population went negative";
    return {};
}
