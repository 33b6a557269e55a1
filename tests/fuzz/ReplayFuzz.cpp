#include <algorithm>
#include <cstring>

#include "fuzz/FuzzMatch.h"
#include "fuzz/FuzzTargets.h"
#include "maps/MapManager.h"
#include "maps/Replay.h"
#include "match/MatchReplay.h"
#include "match/Node.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "playerdata/Tools.h"
#include "scenes/GameScenes.h"

namespace {

// The catalogue level the built replays are played on: a small one, so an input is quick.
constexpr int kCategory = 0, kLevel = 1;
// Steps of a built replay at most; a file's own may be longer and is then only read.
constexpr size_t kMaxBuiltSteps = 900;
constexpr size_t kMaxPlayedSteps = 2000;

struct Bytes {
    std::string_view in;
    size_t at = 0;
    unsigned Byte() { return at < in.size() ? static_cast<unsigned char>(in[at++]) : 0u; }
    int32_t Small() { return static_cast<int32_t>(static_cast<int8_t>(Byte())); }
    uint32_t Word() { return Byte() | Byte() << 8; }
    bool Left() const { return at < in.size(); }
};

// A step's length as a hostile file might give it: usual, none, long, the longest allowed.
float Delta(unsigned b) {
    switch (b % 8) {
        case 0:
            return 0;
        case 1:
            return 0.5f;
        case 2:
            return 10;
        case 3:
            return 8.f / 60;
        default:
            return 1.f / 60;
    }
}

// A replay of the small level made from the bytes: steps, the player's stock and skills (any
// numbers), commands of every kind from any tile to any tile at any step (in order or not, the
// same step many times, past the end), and checkpoints that cannot hold.
Replay Build(Bytes& b, const std::string& document) {
    Replay r;
    r.gameVersion = Replay::CurrentVersion();
    r.mapHash = MapDocumentHash(document);
    r.category = kCategory;
    r.level = kLevel;
    r.mapName = "fuzz";
    for (uint64_t& s : r.randomState) s = b.Word() * 2654435761u + 1;
    for (int32_t& s : r.skills) s = b.Small() * 1000;
    for (int32_t& p : r.perks) p = b.Small() * 100000;
    r.deltas.resize(std::min<size_t>(kMaxBuiltSteps, 30 + b.Word() % kMaxBuiltSteps));
    const unsigned deltaBits = b.Byte();
    for (size_t i = 0; i < r.deltas.size(); ++i) r.deltas[i] = Delta(i % 97 == 0 ? deltaBits + i : 7);
    const bool keepOrder = b.Byte() % 4 != 0;
    while (b.Left() && r.events.size() < 256) {
        Replay::Event e;
        e.step = static_cast<uint32_t>(b.Word() % (r.deltas.size() + 8));
        e.kind = static_cast<Replay::Event::Kind>(1 + b.Byte() % 6);  // 6 is no command
        e.a = b.Small();
        e.b = b.Small();
        const unsigned share = b.Byte();
        e.share = share == 255 ? 1e30f : static_cast<float>(share) / 100.f - 0.2f;
        e.x = static_cast<float>(b.Small());
        e.y = static_cast<float>(b.Small());
        const unsigned repeat = b.Byte() % 8;
        for (unsigned i = 0; i <= repeat; ++i) r.events.push_back(e);
        if (b.Byte() % 16 == 0) r.checkpoints.push_back({e.step, b.Word()});
    }
    if (keepOrder) {
        std::stable_sort(r.events.begin(), r.events.end(),
                         [](const Replay::Event& x, const Replay::Event& y) { return x.step < y.step; });
        std::sort(r.checkpoints.begin(), r.checkpoints.end(),
                  [](const Replay::Checkpoint& x, const Replay::Checkpoint& y) { return x.step < y.step; });
    }
    return r;
}

// Watches `replay` to its end; the broken property, if any.
std::string Watch(const Replay& replay) {
    const std::string refused = MatchReplay::Watch(replay);
    if (!refused.empty()) return {};  // said instead of playing: that is the rule
    // Every frame plays at least one step until the end or a stop: the work is bounded by the
    // replay's length, whatever its commands.
    for (int i = 0; i < 4; ++i) MatchReplay::NextSpeed();
    const size_t frames = replay.deltas.size() + 10;
    for (size_t f = 0; f < frames && MatchReplay::Step() < MatchReplay::Length(); ++f) {
        ml::Engine::Get().Tick(1.0 / 60);
        if (!MatchReplay::Watching()) return "the replay stopped watching by itself";
    }
    const std::string banner = MatchReplay::Banner();
    const bool done = MatchReplay::Step() >= MatchReplay::Length() ||
                      banner == Tools::TranslateText(
                                    "This replay went differently from the recorded match and was stopped");
    MatchReplay::Stop();
    ml::Engine::Get().LoadSceneNow(GameScenes::kMainMenu);
    if (!done) return "the replay did not reach its end in its length of frames: " + banner;
    return {};
}

}  // namespace

std::string FuzzReplay(std::string_view input) {
    FuzzMatch::Ensure("Templates");
    ml::LogCapture quiet;
    const auto& maps = MapManager::systemMaps[kCategory];
    if (maps.size() <= static_cast<size_t>(kLevel)) return "the small level is missing";
    const std::string& document = maps[kLevel];

    // Bytes as a file: read, or refused with a reason; what is read writes back the same.
    std::string why;
    if (auto file = Replay::Decode(input, &why)) {
        if (file->Encode() != input) return "a read replay does not write back the same bytes";
        if (file->deltas.size() <= kMaxPlayedSteps) return Watch(*file);
        return {};
    }
    if (why.empty()) return "a refused replay gives no reason";

    // Bytes as what a replay holds, written and read as a file would be, then watched.
    Bytes b{input};
    const Replay built = Build(b, document);
    const std::string bytes = built.Encode();
    auto read = Replay::Decode(bytes, &why);
    const bool ordered =
        std::is_sorted(built.events.begin(), built.events.end(),
                       [](const Replay::Event& x, const Replay::Event& y) { return x.step < y.step; }) &&
        std::is_sorted(
            built.checkpoints.begin(), built.checkpoints.end(),
            [](const Replay::Checkpoint& x, const Replay::Checkpoint& y) { return x.step < y.step; });
    const bool inside =
        std::all_of(built.events.begin(), built.events.end(),
                    [&](const Replay::Event& e) {
                        return e.step < built.deltas.size() && static_cast<unsigned>(e.kind) <= 5;
                    }) &&
        std::all_of(built.checkpoints.begin(), built.checkpoints.end(),
                    [&](const Replay::Checkpoint& c) { return c.step < built.deltas.size(); });
    if (read.has_value() != (ordered && inside))
        return read ? "a replay with commands out of order or past its end was read"
                    : "a well-formed replay was refused: " + why;
    if (!read) return {};
    return Watch(*read);
}
