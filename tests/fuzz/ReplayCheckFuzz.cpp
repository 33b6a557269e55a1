#include "fuzz/ReplayCheckFuzz.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

#include "maps/Replay.h"
#include "platform/Log.h"
#include "replaycheck/ReplayCheck.h"

#ifndef MARCHLANDS_FUZZ_CORPUS
#define MARCHLANDS_FUZZ_CORPUS "tests/fuzz/corpus"
#endif

namespace {

// Kept past the end of the process: the engine's own statics may be destroyed before it at exit,
// and the checker's destructor resets the engine (the corpus test drops it while all is alive).
std::unique_ptr<ReplayChecker>& Checker() {
    static auto* checker = new std::unique_ptr<ReplayChecker>();
    if (!*checker) *checker = std::make_unique<ReplayChecker>();
    return *checker;
}

std::string Fixture(const char* name) {
    std::ifstream in(std::string(MARCHLANDS_FUZZ_CORPUS) + "/../../data/replays/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Bytes {
    std::string_view in;
    size_t at = 0;
    unsigned Byte() { return at < in.size() ? static_cast<unsigned char>(in[at++]) : 0u; }
    bool Left() const { return at < in.size(); }
};

// The recorded win changed as the bytes say; the file's bytes (perhaps cut).
std::string Changed(Replay r, Bytes& b) {
    auto pick = [&](size_t n) { return n ? b.Byte() * 257u % n : 0u; };
    size_t cut = std::string::npos;
    while (b.Left()) {
        const unsigned op = b.Byte() % 12;
        const unsigned x = b.Byte(), y = b.Byte();
        auto& ev = r.events;
        switch (op) {
            case 0:
                cut = x;  // cut the file to that share of its bytes
                break;
            case 1:
                if (!ev.empty()) std::swap(ev[pick(ev.size())], ev[pick(ev.size())]);
                break;
            case 2:
                if (!ev.empty() && ev.size() < 60000) {
                    // Repeated in its own step, by the thousand at most.
                    const size_t at = pick(ev.size());
                    const Replay::Event e = ev[at];
                    ev.insert(ev.begin() + static_cast<std::ptrdiff_t>(at), y == 255 ? 20000u : x % 16, e);
                }
                break;
            case 3:
                if (!ev.empty()) ev[pick(ev.size())].step += y * 64u;
                break;
            case 4:
                if (!ev.empty()) {
                    Replay::Event& e = ev[pick(ev.size())];
                    e.kind = Replay::Event::Kind::Send;
                    e.a = static_cast<int32_t>(x) - 128;
                    e.b = static_cast<int32_t>(y) - 128;
                }
                break;
            case 5: {
                Replay::Event e;
                e.step = static_cast<uint32_t>(pick(r.deltas.size()));
                e.kind = Replay::Event::Kind::Perk;
                e.a = static_cast<int32_t>(x % 4);
                e.b = static_cast<int32_t>(y) - 128;
                ev.push_back(e);
                r.perks[x % 3] = y % 2 ? 0 : -5;  // a perk the player does not have
                break;
            }
            case 6:
                r.perks[x % 3] = std::numeric_limits<int32_t>::max();
                r.skills[y % 2] = y % 4 < 2 ? std::numeric_limits<int32_t>::max() : -1000;
                break;
            case 7:
                r.gameSeconds += (static_cast<float>(x) - 128.f) / 16.f;
                break;
            case 8:
                r.result = static_cast<Replay::Result>(x % 4);
                r.winner = static_cast<Team>(y % 8);
                break;
            case 9:
                if (!r.checkpoints.empty()) r.checkpoints[pick(r.checkpoints.size())].hash ^= 1u + y;
                break;
            case 10:
                if (!r.checkpoints.empty())
                    r.checkpoints.erase(r.checkpoints.begin() + pick(r.checkpoints.size()));
                break;
            default:
                if (!r.deltas.empty()) {
                    float& d = r.deltas[pick(r.deltas.size())];
                    d = y % 3 == 0 ? 0.f : y % 3 == 1 ? d * 2 : 10.f;
                }
                if (x == 255 && r.deltas.size() < Replay::kMaxSteps)
                    r.deltas.resize(Replay::kMaxSteps, 1.f / 60);
                break;
        }
    }
    std::string bytes = r.Encode();
    if (cut != std::string::npos) bytes.resize(bytes.size() * cut / 256);
    return bytes;
}

bool Printable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

std::string FuzzReplayCheck(std::string_view input) {
    static const std::string won = Fixture("western-win.replay"), document = Fixture("western-win.json");
    const std::optional<Replay> base = Replay::Decode(won);
    if (!base || document.empty()) return "the recorded win in tests/data/replays is missing";
    ml::LogCapture quiet;
    ReplayChecker& checker = *Checker();

    Bytes b{input};
    const bool asFile = b.Byte() % 2 == 0;
    const std::string bytes =
        asFile ? std::string(input.substr(std::min<size_t>(1, input.size()))) : Changed(*base, b);
    const ReplayChecker::Verdict v = checker.Check(bytes, &document);
    const ReplayChecker::Verdict again = checker.Check(bytes, &document);
    if (v.accepted != again.accepted || v.reason != again.reason || v.seconds != again.seconds ||
        v.endHash != again.endHash)
        return "the same replay checked twice gave two verdicts: " + v.reason + " / " + again.reason;
    if (!v.accepted) {
        if (v.reason.empty() || !Printable(v.reason)) return "a refusal without a readable reason";
        if (!asFile && input.size() == 1) return "the recorded win was refused: " + v.reason;
        return {};
    }
    const std::optional<Replay> read = Replay::Decode(bytes);
    if (!read) return "a file that is no replay was accepted";
    if (read->result != Replay::Result::Won) return "a replay that is not of a win was accepted";
    if (v.steps != read->deltas.size()) return "a replay accepted before its end";
    if (std::fabs(v.seconds - read->gameSeconds) > 0.01) return "an accepted time is not the claimed one";
    return {};
}

void DropReplayCheckFuzz() {
    Checker().reset();
}
