#include "replaycheck/ReplayCheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "maps/MapManager.h"
#include "maps/Replay.h"
#include "match/MatchReplay.h"
#include "match/Node.h"
#include "platform/Engine.h"
#include "platform/Text.h"
#include "playerdata/MyPlayerPrefs.h"
#include "scenes/GameScenes.h"
#include "scenes/GameSetup.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
// The claimed time is the match's own sum of its steps, kept in single precision.
constexpr double kTimeTolerance = 0.01;

ReplayChecker::Verdict Refuse(std::string reason) {
    ReplayChecker::Verdict v;
    v.reason = std::move(reason);
    return v;
}

std::string Clock(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", seconds);
    return buf;
}

std::optional<std::string> Variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

}  // namespace

ReplayChecker::ReplayChecker()
    : locale_(Variable("MARCHLANDS_LOCALE")),
      dataDir_(Variable("MARCHLANDS_DATA_DIR")),
      approximate_(ml::Text::UsingApproximateMetrics()) {
    ml::Engine::Get().Reset();
    // The reasons are given in English, whatever the machine's language.
    setenv("MARCHLANDS_LOCALE", "en", 1);
    ConfigureGamePlatform();
    // Nothing is drawn: text is measured the quick way.
    ml::Text::SetApproximateMetrics(true);
    std::random_device rd;
    data_ = std::filesystem::temp_directory_path() /
            ("marchlands-replay-check-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(data_);
    setenv("MARCHLANDS_DATA_DIR", data_.c_str(), 1);
    MyPlayerPrefs::instance = nullptr;
    GameScenes::RegisterAll();
    GameScenes::CreateRunLongObjects();
    ml::Engine::Get().Tick(kFrame);  // the catalogue reads the built-in maps
}

ReplayChecker::~ReplayChecker() {
    MatchReplay::Stop();
    ml::Engine::Get().Reset();
    MyPlayerPrefs::instance = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
    Restore("MARCHLANDS_LOCALE", locale_);
    Restore("MARCHLANDS_DATA_DIR", dataDir_);
    ml::Text::SetApproximateMetrics(approximate_);
}

ReplayChecker::Verdict ReplayChecker::Check(std::string_view replayBytes,
                                            const std::string* communityDocument) {
    std::string why;
    std::optional<Replay> replay = Replay::Decode(replayBytes, &why);
    if (!replay) return Refuse("This is not a replay the game wrote (" + why + ")");
    if (replay->gameVersion != Replay::CurrentVersion())
        return Refuse("This replay was recorded by another version of the game (" + replay->gameVersion +
                      "; the server checks " + Replay::CurrentVersion() + ")");
    if (replay->result != Replay::Result::Won) return Refuse("This replay is not of a win");
    if (replay->playerMap) {
        if (!communityDocument) return Refuse("The map of this replay is not on the server");
        MapManager::playerMaps = {*communityDocument};
    }
    const size_t length = replay->deltas.size();
    const float claimed = replay->gameSeconds;

    // As in the game, a replay is watched from the replays screen: no match of an earlier check
    // may still run when it starts.
    MatchReplay::Stop();
    ml::Engine::Get().LoadSceneNow(GameScenes::kReplays);
    if (std::string refusal = MatchReplay::Watch(std::move(*replay)); !refusal.empty())
        return Refuse(refusal);
    // Every step at once, undrawn, as a jump through the replay does it.
    MatchReplay::SeekToStep(length);
    // Headless, a jump runs in one frame; a few more let the match's end be seen.
    for (int frame = 0; frame < 8 && MatchReplay::Step() < length; ++frame) ml::Engine::Get().Tick(kFrame);
    ml::Engine::Get().Tick(kFrame);
    const MatchReplay::Outcome played = MatchReplay::Played();

    Verdict v;
    v.steps = MatchReplay::Step();
    if (Node::instance) v.endHash = MatchReplay::StateHash(*Node::instance);
    MatchReplay::Stop();
    ml::Engine::Get().LoadSceneNow(GameScenes::kReplays);

    if (played.diverged)
        return Refuse("This replay went differently from the recorded match (at step " +
                      std::to_string(v.steps) + ")");
    if (!played.ended || played.result != Replay::Result::Won)
        return Refuse("This replay does not end in a win");
    if (played.step != length) return Refuse("This replay goes on after its match ended");
    if (std::fabs(played.seconds - double(claimed)) > kTimeTolerance)
        return Refuse("This replay claims " + Clock(claimed) + " but its match took " +
                      Clock(played.seconds));
    v.accepted = true;
    v.seconds = claimed;
    return v;
}
