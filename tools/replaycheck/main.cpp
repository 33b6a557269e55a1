// Checks one replay file as the map server does before it keeps a record:
//   marchlands-replay-check [--resources DIR] [--map FILE] [--cpu-seconds N] [--memory-mb N] REPLAY
// REPLAY is a file the game wrote (- for standard input); --map gives the document of a
// community map's replay; --resources the game's Resources folder with the built-in maps (else
// the one the game would find). Prints one line of JSON on standard output:
//   {"accepted":true,"time":SECONDS,"steps":N,"hash":"HEX"}  or  {"accepted":false,"reason":"..."}
// and exits 0 when accepted, 1 when refused, 2 when it could not check (a command line not
// understood, a file it cannot read, a limit it cannot set). --cpu-seconds and --memory-mb put
// the process under those limits: past them it is ended by the system.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "maps/Replay.h"
#include "replaycheck/ReplayCheck.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: marchlands-replay-check [--resources DIR] [--map FILE] [--cpu-seconds N] "
                 "[--memory-mb N] REPLAY\n");
    return 2;
}

bool ReadAll(const std::string& path, std::string& out, size_t limit) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) return false;
        in = &file;
    }
    out.clear();
    char buf[65536];
    while (in->read(buf, sizeof buf) || in->gcount() > 0) {
        out.append(buf, static_cast<size_t>(in->gcount()));
        if (out.size() > limit) return false;
    }
    return !in->bad();
}

// AddressSanitizer reserves terabytes of address space for its shadow memory, so the sanitizer
// build (a test build) cannot run under an address-space limit; it keeps the CPU limit only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressLimit = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressLimit = false;
#else
constexpr bool kAddressLimit = true;
#endif
#else
constexpr bool kAddressLimit = true;
#endif

bool Limit(int resource, unsigned long long value) {
    rlimit l{};
    l.rlim_cur = l.rlim_max = static_cast<rlim_t>(value);
    return setrlimit(resource, &l) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string replayPath, mapPath;
    unsigned long long cpuSeconds = 0, memoryMb = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        try {
            if (a == "--resources" && hasValue)
                setenv("MARCHLANDS_RESOURCES", argv[++i], 1);
            else if (a == "--map" && hasValue)
                mapPath = argv[++i];
            else if (a == "--cpu-seconds" && hasValue)
                cpuSeconds = std::stoull(argv[++i]);
            else if (a == "--memory-mb" && hasValue)
                memoryMb = std::stoull(argv[++i]);
            else if (replayPath.empty() && (a == "-" || a.rfind("--", 0) != 0))
                replayPath = a;
            else
                return Usage();
        } catch (const std::exception&) {
            return Usage();
        }
    }
    if (replayPath.empty()) return Usage();
    if ((cpuSeconds && !Limit(RLIMIT_CPU, cpuSeconds)) ||
        (memoryMb && kAddressLimit && !Limit(RLIMIT_AS, memoryMb << 20))) {
        std::fprintf(stderr, "marchlands-replay-check: cannot set the limits\n");
        return 2;
    }
    std::string bytes, document;
    if (!ReadAll(replayPath, bytes, Replay::kMaxBytes)) {
        std::fprintf(stderr, "marchlands-replay-check: cannot read %s\n", replayPath.c_str());
        return 2;
    }
    if (!mapPath.empty() && !ReadAll(mapPath, document, Replay::kMaxBytes)) {
        std::fprintf(stderr, "marchlands-replay-check: cannot read %s\n", mapPath.c_str());
        return 2;
    }

    ReplayChecker::Verdict verdict;
    {
        ReplayChecker checker;
        verdict = checker.Check(bytes, mapPath.empty() ? nullptr : &document);
    }
    nlohmann::json out;
    out["accepted"] = verdict.accepted;
    if (verdict.accepted) {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(verdict.endHash));
        out["time"] = std::round(verdict.seconds * 1000) / 1000;
        out["steps"] = verdict.steps;
        out["hash"] = hash;
    } else {
        out["reason"] = verdict.reason;
    }
    std::cout << out.dump() << std::endl;
    return verdict.accepted ? 0 : 1;
}
