#include "Records.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>

#include "Log.h"
#include "Text.h"
#include "maps/MapManager.h"
#include "maps/Replay.h"
#include "platform/Resources.h"

namespace mapserver {

namespace {

namespace fs = std::filesystem;

// A reason as the game shows it: one line of printable text, short enough for its popup (the
// game drops longer ones), cut between characters.
std::string Shown(std::string reason) {
    constexpr size_t kLongest = 150;
    if (!IsValidUtf8(reason) || HasControlCharacter(reason)) return "This replay does not check out.";
    if (reason.size() > kLongest) {
        size_t cut = kLongest - 3;
        while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;
        reason = reason.substr(0, cut) + "...";
    }
    return reason;
}

Reply Bad(const std::string& why) {
    return {400, Shown(why)};
}

std::string NewTicket() {
    std::random_device rd;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string t;
    for (int i = 0; i < 4; ++i) {
        const uint32_t r = rd();
        for (int shift = 0; shift < 32; shift += 4) t += kHex[(r >> shift) & 15];
    }
    return t;
}

bool IsTicket(const std::string& t) {
    static const std::regex form("^[0-9a-f]{32}$");
    return std::regex_match(t, form);
}

bool IsMapKey(const std::string& key) {
    static const std::regex form(R"(^(b[0-2]\.[0-9]{1,6}|c[0-9]{1,10})$)");
    return std::regex_match(key, form);
}

double Seconds(int64_t timeMs) {
    return static_cast<double>(timeMs) / 1000.0;
}

// The author names of records follow the map authors' rules; empty when the name is fine.
std::string AuthorProblem(const std::string& author) {
    if (!IsValidUtf8(author) || HasControlCharacter(author))
        return "The author name can't contain line breaks, tabs or other control characters.";
    if (author.empty() || CodePointCount(author) > kMaxAuthorLength)
        return "The author name must be 1 to " + std::to_string(kMaxAuthorLength) + " characters long.";
    return {};
}

struct ChildRun {
    int exitCode = -1;  // -1: ended by a signal, or never started
    int signal = 0;
    bool timedOut = false;
    std::string output;
};

// Runs `args` with standard output read back, standard error dropped, a clean environment and
// the default signals, killed when it runs past `wallSeconds`.
ChildRun Run(const std::vector<std::string>& args, int wallSeconds) {
    ChildRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The server blocks its stop signals and ignores SIGPIPE; the checker starts from the defaults.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string tmp = "TMPDIR=" + fs::temp_directory_path().string();
    char path[] = "PATH=/usr/bin:/bin";
    char* envp[] = {path, tmp.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &files, &attr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wallSeconds);
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (run.output.size() < 65536) run.output.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

std::string Beside(const char* name) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(name) : (exe.parent_path() / name).lexically_normal().string();
}

// The game's Resources folder as installed beside the server, else the build tree's (whose
// Resources links to the sources).
std::string GameResources() {
    std::error_code ec;
    for (const char* candidate : {"../share/marchlands/Resources", "../Resources"})
        if (std::string path = Beside(candidate); fs::is_directory(path, ec)) return path;
    return Beside("../share/marchlands/Resources");
}

}  // namespace

Records::Records(Store& maps, RecordStore& records, const Settings& settings)
    : maps_(maps),
      records_(records),
      limits_(settings.limits),
      checker_(settings.replayChecker.empty() ? Beside("marchlands-replay-check") : settings.replayChecker),
      resources_(settings.gameResources.empty() ? GameResources() : settings.gameResources),
      reads_(settings.limits.requestsPerMinute) {
    std::error_code ec;
    if (!fs::is_directory(fs::path(resources_) / "Maps", ec)) {
        off_ = "no game Resources folder at " + resources_ + " (--game-resources)";
    } else if (access(checker_.c_str(), X_OK) != 0) {
        off_ = "no replay checker at " + checker_ + " (--replay-checker)";
    }
    if (!off_.empty()) {
        LogLine(std::string("verified records are off: ") + off_);
        return;
    }
    // The built-in maps as the game's catalogue reads them, in its order.
    ml::Resources::SetRoot(resources_);
    for (size_t c = 0; c < builtIn_.size(); ++c)
        for (auto& asset : ml::Resources::LoadAllText(MapManager::kCategoryFolders[c]))
            builtIn_[c].push_back(std::move(asset.text));
    std::string scratch = (fs::temp_directory_path() / "marchlands-records-XXXXXX").string();
    if (!mkdtemp(scratch.data())) {
        off_ = "cannot make a folder for the checks in " + fs::temp_directory_path().string();
        LogLine(std::string("verified records are off: ") + off_);
        return;
    }
    scratch_ = scratch;
    for (int i = 0; i < limits_.recordCheckers; ++i) workers_.emplace_back([this] { Work(); });
}

Records::~Records() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w.join();
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
}

const char* Records::MethodFor(std::string_view path) {
    if (path == "/records_submit") return "POST";
    if (path == "/records_status" || path == "/records_get") return "GET";
    return nullptr;
}

Reply Records::Handle(const Request& request) {
    if (!off_.empty()) return {503, "verified records are not kept on this server"};
    if (request.path == "/records_submit") return Submit(request);
    if (const int64_t wait = reads_.Take(request.client, clock()); wait > 0)
        return {429, "too many requests", wait};
    if (request.path == "/records_status") return Status(request);
    return Get(request);
}

bool Records::FindMap(const ::Replay& replay, std::string& key, std::string& document, std::string& why) {
    why = "The server does not have the map of this replay";
    if (!replay.playerMap) {
        if (replay.category < 0 || static_cast<size_t>(replay.category) >= builtIn_.size()) return false;
        const auto& maps = builtIn_[static_cast<size_t>(replay.category)];
        if (replay.level < 0 || static_cast<size_t>(replay.level) >= maps.size()) return false;
        if (MapDocumentHash(maps[static_cast<size_t>(replay.level)]) != replay.mapHash) {
            why = "The map of this replay is not the one on the server (another version of the game?)";
            return false;
        }
        key = "b" + std::to_string(replay.category) + "." + std::to_string(replay.level);
        return true;
    }
    if (replay.mapId.empty()) return false;
    for (const int64_t id : records_.MapsWithDocumentId(replay.mapId)) {
        const auto doc = maps_.Download(id, false);
        if (!doc) continue;
        if (MapDocumentHash(*doc) != replay.mapHash) {
            why = "The map of this replay is not the one on the server (it was changed)";
            continue;
        }
        key = "c" + std::to_string(id);
        document = *doc;
        return true;
    }
    return false;
}

Reply Records::Submit(const Request& request) {
    const int64_t now = clock();
    if (maps_.CountHit(request.client, "records", now - now % 3600) > limits_.recordsPerHour)
        return {429, "Too many records sent: please wait a while before sending another.", 3600 - now % 3600};
    if (request.bodyTooLarge || request.body.size() > kMaxReplayBytes)
        return {413, "This replay is larger than the server takes."};
    const auto params = ParseForm(request.query);
    if (!params) return Bad("bad request: unreadable query");
    const auto author = params->find("author");
    if (author == params->end()) return Bad("The author name is missing.");
    if (const std::string problem = AuthorProblem(author->second); !problem.empty()) return Bad(problem);

    std::string why;
    const std::optional<::Replay> replay = ::Replay::Decode(request.body, &why);
    if (!replay) return Bad("This is not a replay the game wrote (" + why + ").");
    if (replay->gameVersion != ::Replay::CurrentVersion())
        return Bad("This replay was recorded by another version of the game (the server checks " +
                   std::string(::Replay::CurrentVersion()) + ").");
    if (replay->result != ::Replay::Result::Won) return Bad("This replay is not of a win.");
    Job job;
    if (!FindMap(*replay, job.mapKey, job.document, why)) return Bad(why + ".");

    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= kQueuedPerChecker * workers_.size())
            return {503, "The server is busy checking records: please try again in a few minutes."};
    }
    job.ticket = NewTicket();
    job.replay = request.body;
    job.author = author->second;
    job.claimedSeconds = replay->gameSeconds;
    records_.PruneTickets(now - kKeepTicketsSeconds);
    records_.AddTicket(job.ticket, job.mapKey, job.author, now);
    const std::string ticket = job.ticket;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return {202, nlohmann::json{{"ticket", ticket}, {"state", "checking"}}.dump()};
}

Reply Records::Status(const Request& request) {
    const auto params = ParseForm(request.query);
    if (!params) return Bad("bad request: unreadable query");
    const auto ticket = params->find("ticket");
    if (ticket == params->end() || !IsTicket(ticket->second)) return {404, "no such ticket"};
    const auto t = records_.GetTicket(ticket->second);
    if (!t) return {404, "no such ticket"};
    nlohmann::json out;
    if (t->state == RecordStore::Ticket::Accepted) {
        out = {{"state", "accepted"}, {"rank", t->rank}, {"time", Seconds(t->timeMs)}};
    } else if (t->state == RecordStore::Ticket::Refused) {
        out = {{"state", "refused"}, {"reason", t->reason}};
    } else if (clock() - t->createdAt > kLostAfterSeconds) {
        out = {{"state", "refused"}, {"reason", "The check of this record was lost: please send it again."}};
    } else {
        out = {{"state", "checking"}};
    }
    return {200, out.dump()};
}

Reply Records::Get(const Request& request) {
    const auto params = ParseForm(request.query);
    if (!params) return Bad("bad request: unreadable query");
    const auto map = params->find("map");
    if (map == params->end() || !IsMapKey(map->second)) return Bad("bad request: map");
    const auto author = params->find("author");
    const std::string name = author == params->end() ? std::string() : author->second;
    if (!name.empty() && !AuthorProblem(name).empty()) return Bad("bad request: author");
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : records_.Top(map->second, kTopCount))
        list.push_back({{"rank", e.rank}, {"author", e.author}, {"time", Seconds(e.timeMs)}});
    nlohmann::json own = nullptr;
    if (!name.empty())
        if (const auto mine = records_.Own(map->second, name))
            own = {{"rank", mine->rank}, {"time", Seconds(mine->timeMs)}};
    return {200, nlohmann::json{{"records", list}, {"own", own}}.dump()};
}

void Records::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        RecordStore::Ticket verdict;
        try {
            verdict = Check(job);
        } catch (const std::exception& e) {
            Failures().Report("records", std::string("record check failed: ") + e.what());
            verdict.state = RecordStore::Ticket::Refused;
            verdict.reason = "The server could not check this replay: please try again later.";
        }
        try {
            records_.SetVerdict(job.ticket, verdict);
        } catch (const StoreError& e) {
            // The ticket stays "checking" until it is given up as lost.
            Failures().Report("store", std::string("record verdict not stored: ") + e.what());
        }
    }
}

RecordStore::Ticket Records::Check(const Job& job) {
    RecordStore::Ticket verdict;
    verdict.state = RecordStore::Ticket::Refused;
    const fs::path replayFile = fs::path(scratch_) / (job.ticket + ".replay");
    const fs::path mapFile = fs::path(scratch_) / (job.ticket + ".json");
    std::ofstream(replayFile, std::ios::binary) << job.replay;
    std::vector<std::string> args = {checker_,
                                     "--resources",
                                     resources_,
                                     "--cpu-seconds",
                                     std::to_string(limits_.recordCheckSeconds),
                                     "--memory-mb",
                                     std::to_string(limits_.recordCheckMemoryMb),
                                     replayFile.string()};
    if (!job.document.empty()) {
        std::ofstream(mapFile, std::ios::binary) << job.document;
        args.insert(args.end(), {"--map", mapFile.string()});
    }
    // Waiting on a busy machine is not the replay's fault: the wall clock gets some more.
    const ChildRun run = Run(args, limits_.recordCheckSeconds * 2 + 30);
    std::error_code ec;
    fs::remove(replayFile, ec);
    fs::remove(mapFile, ec);

    if (run.timedOut || run.signal == SIGXCPU || run.signal == SIGKILL) {
        verdict.reason = "The check of this replay took longer than the server allows.";
        return verdict;
    }
    const auto line = nlohmann::json::parse(run.output.substr(0, run.output.find('\n')), nullptr, false);
    if ((run.exitCode != 0 && run.exitCode != 1) || !line.is_object() || !line.contains("accepted")) {
        Failures().Report("records", "the replay checker gave no verdict (exit " +
                                         std::to_string(run.exitCode) + ", signal " +
                                         std::to_string(run.signal) + ")");
        verdict.reason = "The server could not check this replay: please try again later.";
        return verdict;
    }
    if (!line.value("accepted", false)) {
        std::string reason = line.value("reason", std::string("This replay does not check out"));
        if (!reason.empty() && reason.back() != '.') reason += '.';
        verdict.reason = Shown(reason);
        return verdict;
    }
    const double seconds = line.value("time", -1.0);
    if (!(seconds >= 0) || std::fabs(seconds - job.claimedSeconds) > 0.01) {
        verdict.reason = "This replay does not check out.";
        return verdict;
    }
    verdict.state = RecordStore::Ticket::Accepted;
    verdict.timeMs = static_cast<int64_t>(std::llround(seconds * 1000));
    verdict.rank = records_.Keep(job.mapKey, job.author, verdict.timeMs, clock());
    return verdict;
}

}  // namespace mapserver
