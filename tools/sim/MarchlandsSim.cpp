// Plays built-in levels headless, as the player with PlayerBot or, on a watched map, looking on,
// and prints how each went; with several seeds it is the balance report for map authors:
//   marchlands-sim [--category C | --battle] [--level I ... | --all] [--seed S] [--seeds N] [--jobs J]
//                  [--max-minutes 15] [--speed 8] [--map FILE...]
// Every level is played with the seeds S, S+1, ... S+N-1 (the game's random state at the start,
// as `marchlands --level C:I --seed S` starts it), one line per run; a watched battle that does
// not end also prints the state at the limit (tiles per team, units in flight, time since the
// last capture). Then, per level, a played level's win rate and median time, or a watched
// battle's table: the share of runs that ended (and within 15 minutes), the median and longest
// length, the winner's median share of the tiles at the end, the share of runs in which it held
// at least half of them, the most units in flight in any run, and every team's win rate. --jobs
// runs that many plays at once in child processes. --map plays map documents from files instead
// (for trying out a level). Category 0 is the campaign, 1 the election maps, 2 the AI battles
// (--battle). A run keeps its saved data in a fresh temporary folder, so the player's own save is
// never touched.
// Exit status: 0 when every played level was won in every run and every battle ended in every
// run, in 99 % of them within 15 minutes, with no team winning more than 60 % of 20 runs or
// more; 1 otherwise; 2 for a command line not understood.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bot/PlayerBot.h"
#include "maps/MapManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "playerdata/MyPlayerPrefs.h"
#include "scenes/GameScenes.h"
#include "scenes/GameSetup.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: marchlands-sim [--category C | --battle] [--level I ... | --all] [--seed S] [--seeds N] "
        "[--jobs J] [--max-minutes 15] [--speed 8] [--map FILE...]\n");
    return 2;
}

std::string Clock(float seconds) {
    int s = static_cast<int>(std::lround(seconds));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

struct Job {
    int level = 0;
    uint64_t seed = 1;
};

struct Settings {
    int category = 0;
    PlayerBot::Options options;
    std::vector<std::string> files;
};

// The game in this process, set up once: scenes, run-long objects and a save folder of its own.
class Game {
public:
    explicit Game(const Settings& s) : settings_(s) {
        ConfigureGamePlatform();
        std::random_device rd;
        data_ = std::filesystem::temp_directory_path() /
                ("marchlands-sim-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(data_);
        setenv("MARCHLANDS_DATA_DIR", data_.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        GameScenes::RegisterAll();
        GameScenes::CreateRunLongObjects();
        ml::Engine::Get().Tick(1.0 / 60.0);
        if (!settings_.files.empty()) {
            // The documents stand in for the AI battles' list, which leaves the campaign's unlocks alone.
            MapManager::systemMaps[2].clear();
            for (const std::string& f : settings_.files) {
                std::ifstream in(f, std::ios::binary);
                if (!in) {
                    std::fprintf(stderr, "cannot read %s\n", f.c_str());
                    ok_ = false;
                }
                MapManager::systemMaps[2].emplace_back(std::istreambuf_iterator<char>(in),
                                                       std::istreambuf_iterator<char>());
            }
        }
    }
    ~Game() {
        ml::Engine::Get().Reset();
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    bool ok() const { return ok_; }
    int Levels() const {
        return static_cast<int>(MapManager::systemMaps[static_cast<size_t>(settings_.category)].size());
    }
    PlayerBot::Report Play(const Job& job) {
        PlayerBot::Options o = settings_.options;
        o.seed = job.seed;
        return PlayerBot::PlayLevel(settings_.category, job.level, o);
    }

private:
    Settings settings_;
    std::filesystem::path data_;
    bool ok_ = true;
};

// A report as one line of text, for a child process to hand its result to the parent.
std::string Encode(const PlayerBot::Report& r) {
    std::ostringstream out;
    out << r.level << '\t' << static_cast<int>(r.result) << '\t' << static_cast<int>(r.winner) << '\t'
        << (r.watched ? 1 : 0) << '\t' << r.gameSeconds << '\t' << r.commands << '\t' << r.difficulty << '\t'
        << r.computerTeams << '\t' << r.tiles << '\t' << r.closestShare << '\t' << r.unitsInFlight << '\t'
        << r.lastCaptureSeconds << '\t' << r.peakUnits;
    for (int held : r.tilesHeld) out << '\t' << held;
    out << '\t' << r.mapName << '\t' << r.templateName << '\n';
    return out.str();
}

bool Decode(const std::string& line, PlayerBot::Report& r) {
    std::istringstream in(line);
    int result = 0, winner = 0, watched = 0;
    in >> r.level >> result >> winner >> watched >> r.gameSeconds >> r.commands >> r.difficulty >>
        r.computerTeams >> r.tiles >> r.closestShare >> r.unitsInFlight >> r.lastCaptureSeconds >>
        r.peakUnits;
    for (int& held : r.tilesHeld) in >> held;
    if (!in || result < 0 || result > static_cast<int>(PlayerBot::Result::Decided) || winner < 0 ||
        winner >= kTeamCount)
        return false;
    in.get();
    std::getline(in, r.mapName, '\t');
    std::getline(in, r.templateName);
    r.result = static_cast<PlayerBot::Result>(result);
    r.winner = static_cast<Team>(winner);
    r.watched = watched != 0;
    return true;
}

std::string Outcome(const PlayerBot::Report& r) {
    if (r.result == PlayerBot::Result::Decided) return std::string(TeamName(r.winner)) + " won";
    return PlayerBot::ResultName(r.result);
}

// A watched battle that did not end, as it stood at the limit: who held how much, what was still
// moving and how long nothing had changed hands, so that a stalled seed can be looked into.
void PrintStall(const PlayerBot::Report& r, uint64_t seed) {
    std::printf("      not ended: seed %llu at %s:", static_cast<unsigned long long>(seed),
                Clock(r.gameSeconds).c_str());
    for (int team = 0; team < kTeamCount; ++team)
        if (int held = r.tilesHeld[static_cast<size_t>(team)])
            std::printf(" %s %d", TeamName(static_cast<Team>(team)), held);
    std::printf(" tiles; %d units in flight; last capture %s ago\n", r.unitsInFlight,
                Clock(r.gameSeconds - r.lastCaptureSeconds).c_str());
}

void PrintRun(const PlayerBot::Report& r, uint64_t seed) {
    std::printf("%-5d %-5llu %-24s %-20s %4d %5d %6d %-13s %7s %6d %6d\n", r.level,
                static_cast<unsigned long long>(seed), r.mapName.c_str(), r.templateName.c_str(),
                r.difficulty, r.computerTeams, r.tiles, Outcome(r).c_str(), Clock(r.gameSeconds).c_str(),
                r.commands, r.peakUnits);
    if (r.watched && r.result == PlayerBot::Result::Timeout) PrintStall(r, seed);
    std::fflush(stdout);
}

// Plays the jobs `jobs` at a time, each in a child process of its own; reports come back in the
// jobs' order, and each run's line is printed as it ends. A child that dies leaves a report that was not
// placed.
std::vector<PlayerBot::Report> RunInChildren(const Settings& settings, const std::vector<Job>& list,
                                             int jobs) {
    std::vector<PlayerBot::Report> out(list.size());
    struct Child {
        pid_t pid;
        int fd;
        size_t index;
    };
    std::vector<Child> running;
    size_t next = 0;
    // A child writes its one short line and ends, so the pipe holds the line until it is read.
    auto collect = [&](const Child& c, int status) {
        std::string text;
        char buf[512];
        ssize_t n;
        while ((n = read(c.fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) text.append(buf, static_cast<size_t>(n));
        close(c.fd);
        PlayerBot::Report& r = out[c.index];
        r.level = list[c.index].level;
        if (!WIFEXITED(status) || !Decode(text, r)) r.result = PlayerBot::Result::NotPlaced;
        PrintRun(r, list[c.index].seed);
    };
    while (next < list.size() || !running.empty()) {
        while (next < list.size() && static_cast<int>(running.size()) < jobs) {
            int fds[2];
            if (pipe(fds) != 0) {
                std::perror("pipe");
                std::exit(1);
            }
            std::fflush(stdout);
            pid_t pid = fork();
            if (pid < 0) {
                std::perror("fork");
                std::exit(1);
            }
            if (pid == 0) {
                close(fds[0]);
                int code = 1;
                {
                    ml::LogCapture log;
                    Game game(settings);
                    if (game.ok() && list[next].level < game.Levels()) {
                        std::string line = Encode(game.Play(list[next]));
                        code = write(fds[1], line.data(), line.size()) == static_cast<ssize_t>(line.size())
                                   ? 0
                                   : 1;
                    }
                }
                close(fds[1]);
                std::fflush(stdout);
                _exit(code);
            }
            close(fds[1]);
            running.push_back({pid, fds[0], next++});
        }
        // Whichever child ends first makes room for the next job.
        int status = 0;
        pid_t done = waitpid(-1, &status, 0);
        if (done < 0) {
            if (errno == EINTR) continue;
            std::perror("waitpid");
            std::exit(1);
        }
        auto it = std::find_if(running.begin(), running.end(), [&](const Child& c) { return c.pid == done; });
        if (it == running.end()) continue;
        Child c = *it;
        running.erase(it);
        collect(c, status);
    }
    return out;
}

constexpr float kQuarterHour = 900;
constexpr int kRunsToJudgeWinners = 20;  // fewer runs say little about who wins how often
constexpr int kMostWinsPercent = 60;

float Median(std::vector<float> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5f * (v[m - 1] + v[m]);
}

// The balance summary of one level's runs. Returns whether it passed: a played level won every
// time; a battle ended in every run, in at least 99 % of them within a quarter hour, and (over
// 20 runs or more) no team won more than 60 % of them.
bool Summarise(const std::vector<const PlayerBot::Report*>& runs, float& medianOut) {
    const PlayerBot::Report& first = *runs.front();
    const int n = static_cast<int>(runs.size());
    std::vector<float> times;
    if (!first.watched) {
        int wins = 0;
        for (const PlayerBot::Report* r : runs)
            if (r->result == PlayerBot::Result::Win) {
                ++wins;
                times.push_back(r->gameSeconds);
            }
        medianOut = Median(times);
        // The closest call: the player's lowest share against its strongest rival, median of the runs.
        std::vector<float> closest;
        closest.reserve(runs.size());
        for (const PlayerBot::Report* r : runs) closest.push_back(r->closestShare);
        std::printf("%-5d %-24s won %3d of %3d (%3.0f%%)  median %s  longest %s  closest %2.0f%%\n",
                    first.level, first.mapName.c_str(), wins, n, 100.0 * wins / n, Clock(medianOut).c_str(),
                    Clock(times.empty() ? 0 : *std::max_element(times.begin(), times.end())).c_str(),
                    100.0 * Median(closest));
        return wins == n;
    }
    // A battle: how many ended, and within the quarter hour; how long they took; who won; and
    // whether the winner had filled the map (held at least half of its tiles) by the end.
    int ended = 0, quick = 0, filled = 0;
    std::map<int, int> wins;
    std::vector<float> shares;
    for (const PlayerBot::Report* r : runs) {
        if (r->result != PlayerBot::Result::Decided) continue;
        ++ended;
        quick += r->gameSeconds <= kQuarterHour ? 1 : 0;
        ++wins[static_cast<int>(r->winner)];
        times.push_back(r->gameSeconds);
        const float share = r->tiles > 0 ? static_cast<float>(r->tilesHeld[static_cast<size_t>(r->winner)]) /
                                               static_cast<float>(r->tiles)
                                         : 0.f;
        shares.push_back(share);
        filled += share >= 0.5f ? 1 : 0;
    }
    medianOut = Median(times);
    int peak = 0;
    for (const PlayerBot::Report* r : runs) peak = std::max(peak, r->peakUnits);
    auto percent = [n](int count) { return static_cast<int>(std::lround(100.0 * count / n)); };
    std::printf("%-5d %-24s %5d %5d%% %5d%% %7s %7s %7d%% %7d%% %6d ", first.level, first.mapName.c_str(), n,
                percent(ended), percent(quick), Clock(medianOut).c_str(),
                Clock(times.empty() ? 0 : *std::max_element(times.begin(), times.end())).c_str(),
                static_cast<int>(std::lround(100.0 * Median(shares))), percent(filled), peak);
    for (auto [team, count] : wins)
        std::printf(" %s %d%%", TeamName(static_cast<Team>(team)), percent(count));
    std::printf("\n");
    // No battle is decided before it starts: over enough runs no team wins most of them.
    int top = 0;
    for (auto [team, count] : wins) top = std::max(top, count);
    const bool open = n < kRunsToJudgeWinners || top * 100 <= kMostWinsPercent * n;
    return ended == n && quick * 100 >= 99 * n && open;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    std::vector<int> chosen;
    int seeds = 1, jobs = 1;
    bool all = false;
    uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* a = argv[i];
        const char* v = nullptr;
        if (!std::strcmp(a, "--all"))
            all = true;
        else if (!std::strcmp(a, "--battle"))
            settings.category = 2;
        else if (!std::strcmp(a, "--category") && (v = value()))
            settings.category = std::atoi(v);
        else if (!std::strcmp(a, "--level") && (v = value()))
            chosen.push_back(std::atoi(v));
        else if (!std::strcmp(a, "--seed") && (v = value()))
            seed = std::strtoull(v, nullptr, 10);
        else if (!std::strcmp(a, "--seeds") && (v = value()))
            seeds = std::atoi(v);
        else if (!std::strcmp(a, "--jobs") && (v = value()))
            jobs = std::atoi(v);
        else if (!std::strcmp(a, "--max-minutes") && (v = value()))
            settings.options.maxGameSeconds = 60.f * std::strtof(v, nullptr);
        else if (!std::strcmp(a, "--speed") && (v = value()))
            settings.options.timeScale = std::strtof(v, nullptr);
        else if (!std::strcmp(a, "--map") && (v = value()))
            settings.files.push_back(v);
        else
            return Usage();
    }
    if (!settings.files.empty()) {
        settings.category = 2;
        all = true;
    }
    if (settings.category < 0 || settings.category > 2 || settings.options.timeScale <= 0 || seeds < 1 ||
        jobs < 1)
        return Usage();

    // How many levels there are: the catalogue of a game set up for a moment.
    int count = 0;
    {
        ml::LogCapture log;
        Game game(settings);
        if (!game.ok()) return 1;
        count = game.Levels();
    }
    std::vector<int> levels = chosen;
    if (all || levels.empty()) {
        levels.clear();
        for (int l = 0; l < (all ? count : 1); ++l) levels.push_back(l);
    }
    for (int l : levels)
        if (l < 0 || l >= count) {
            std::fprintf(stderr, "category %d has %d levels\n", settings.category, count);
            return 1;
        }
    std::vector<Job> list;
    for (int l : levels)
        for (int s = 0; s < seeds; ++s) list.push_back({l, seed + static_cast<uint64_t>(s)});

    std::printf("%-5s %-5s %-24s %-20s %4s %5s %6s %-13s %7s %6s %6s\n", "level", "seed", "name", "template",
                "diff", "teams", "tiles", "result", "time", "moves", "peak");
    std::vector<PlayerBot::Report> reports;
    if (jobs == 1) {
        // The game's log would drown the table; it is kept and only warnings are counted.
        ml::LogCapture log;
        Game game(settings);
        for (const Job& j : list) {
            reports.push_back(game.Play(j));
            PrintRun(reports.back(), j.seed);
        }
    } else {
        reports = RunInChildren(settings, list, jobs);
    }

    bool passed = true;
    std::vector<float> medians;
    if (seeds > 1 || levels.size() > 1) {
        std::printf("\n");
        if (reports.front().watched)
            std::printf("%-5s %-24s %5s %6s %6s %7s %7s %8s %8s %6s  %s\n", "level", "name", "runs", "ended",
                        "<15:00", "median", "longest", "winner's", "half+", "peak", "wins");
        for (int l : levels) {
            std::vector<const PlayerBot::Report*> runs;
            for (const PlayerBot::Report& r : reports)
                if (r.level == l) runs.push_back(&r);
            float median = 0;
            passed &= Summarise(runs, median);
            medians.push_back(median);
        }
        // Whether a campaign's levels take longer the further on they are.
        if (medians.size() >= 20 && !reports.front().watched) {
            double early = 0, late = 0;
            for (size_t i = 0; i < 10; ++i) {
                early += medians[i] / 10;
                late += medians[medians.size() - 10 + i] / 10;
            }
            std::printf("median time, first ten levels %s on average, last ten %s\n",
                        Clock(static_cast<float>(early)).c_str(), Clock(static_cast<float>(late)).c_str());
        }
    } else {
        for (const PlayerBot::Report& r : reports)
            passed &= r.watched ? r.result == PlayerBot::Result::Decided : r.result == PlayerBot::Result::Win;
    }
    return passed ? 0 : 1;
}
