#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace mapserver {

// Limits the server enforces; each has a flag (and an environment variable) to change it.
struct Limits {
    size_t maxBody = 4 * 1024 * 1024;  // bytes of one request body (413 above)
    size_t maxDocument = 1024 * 1024;  // bytes of json_data after decoding (413 above)
    int uploadsPerHour = 10;           // per client address (429 above)
    int metricsPerMinute = 60;         // likes, dislikes and reports per client address
    int requestsPerMinute = 240;       // lists, searches, downloads and news per client address
    int reportThreshold = 3;           // distinct reporting clients that hide a map
    int readTimeoutSeconds = 10;       // the whole request head, TLS handshake included (closed after)
    int uploadTimeoutSeconds = 60;     // a whole request body (408 after)
    int idleTimeoutSeconds = 5;        // a kept-alive connection without a request
    int connectionsPerAddress = 256;   // open connections per client address (trusted proxies exempt)
    int threads = 0;                   // database workers; 0: 16 for PostgreSQL, 2 a core for SQLite
    int ioThreads = 0;                 // event-loop threads; 0: one per core, at most 4
    // The length of the time-outs' second; tests shorten it to see deadlines pass in milliseconds.
    std::chrono::milliseconds timeoutUnit = std::chrono::seconds(1);
    // Verified records (docs/Records.md): replays checked per client address and hour, checks
    // run at once, and each check's CPU seconds and memory.
    int recordsPerHour = 20;
    int recordCheckers = 2;
    int recordCheckSeconds = 120;
    int recordCheckMemoryMb = 2048;
};

// Request heads larger than these are answered at once (414, 431) and the connection closed.
constexpr size_t kMaxRequestLine = 8 * 1024;
constexpr size_t kMaxHeaderBytes = 16 * 1024;
constexpr size_t kMaxHeaderCount = 100;

// Texts the upload checks against; constants, documented in server/README.md.
constexpr size_t kMaxMapNameLength = 100;       // code points
constexpr size_t kMaxAuthorLength = 50;         // code points
constexpr size_t kMaxDescriptionLength = 1000;  // code points
constexpr long long kMaxPageCount = 50;         // `count` above this is cut to it
constexpr long long kMaxItemIndex = 1000000;    // `item_index` above this is a bad request
constexpr long long kQuickListDepth = 1000;     // list pages before this are cheap index walks
constexpr size_t kMaxLanguageLength = 32;
constexpr const char* kTeamAuthor = "Marchlands Team";

struct Settings {
    std::string bind = "0.0.0.0";
    int mapPort = 8964;
    int messagePort = 9751;
    std::string cert;
    std::string key;
    std::string database = "marchlands-server.db";
    std::string templates;  // defaults to the shipped list
    std::string words;      // defaults to the shipped list
    std::string seed;       // folder of the team's own maps; defaults to the shipped ones, "none" for none
    std::vector<std::string> trustedProxies;
    std::string adminBind = "127.0.0.1";  // /metrics; loopback unless the operator says otherwise
    int adminPort = 9752;
    std::string webRoot;  // the browser build's folder, served on the map port; empty for none
    // Verified records: the game's Resources folder (built-in maps and map layouts) and the
    // replay checker; defaults beside the server as installed, records are off without them.
    std::string gameResources;
    std::string replayChecker;
    Limits limits;
};

// What the command line asked for.
struct Command {
    enum Kind { Serve, Admin, Help, Version, Error } kind = Serve;
    Settings settings;
    std::vector<std::string> adminArgs;
    std::string error;
};

// Reads flags and their environment variables (MARCHLANDS_SERVER_<FLAG>, e.g.
// MARCHLANDS_SERVER_MAP_PORT for --map-port); a flag wins over its variable.
Command ParseCommandLine(int argc, char** argv, const std::vector<std::string>& environment);
std::string HelpText();

}  // namespace mapserver
