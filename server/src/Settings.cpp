#include "Settings.h"

#include <functional>
#include <map>
#include <sstream>

#include "Text.h"

namespace mapserver {

namespace {

struct Flag {
    const char* name;
    const char* value;
    const char* help;
    std::function<bool(Settings&, const std::string&)> apply;
};

std::function<bool(Settings&, const std::string&)> Text(std::string Settings::*field) {
    return [field](Settings& s, const std::string& v) {
        s.*field = v;
        return true;
    };
}

template <typename T>
std::function<bool(Settings&, const std::string&)> Number(T Limits::*field, long long min, long long max) {
    return [=](Settings& s, const std::string& v) {
        const auto n = ParseCount(v, max);
        if (!n || *n < min) return false;
        s.limits.*field = static_cast<T>(*n);
        return true;
    };
}

std::function<bool(Settings&, const std::string&)> Port(int Settings::*field) {
    return [field](Settings& s, const std::string& v) {
        const auto n = ParseCount(v, 65535);
        if (!n) return false;
        s.*field = static_cast<int>(*n);
        return true;
    };
}

const std::vector<Flag>& Flags() {
    static const std::vector<Flag> flags = {
        {"bind", "ADDR", "address both services listen on (default 0.0.0.0)", Text(&Settings::bind)},
        {"map-port", "PORT", "map service port (default 8964; 0 picks a free one)", Port(&Settings::mapPort)},
        {"message-port", "PORT", "message service port (default 9751; 0 picks a free one)",
         Port(&Settings::messagePort)},
        {"cert", "FILE", "TLS certificate chain, PEM (required to serve)", Text(&Settings::cert)},
        {"key", "FILE", "TLS private key, PEM (required to serve)", Text(&Settings::key)},
        {"database", "DB",
         "SQLite file path (default marchlands-server.db), or postgresql://... / postgres:<conninfo>; may "
         "hold a "
         "password, so prefer the environment variable",
         Text(&Settings::database)},
        {"templates", "FILE", "list of map layout names a map may use (default: the shipped list)",
         Text(&Settings::templates)},
        {"words", "FILE", "word filter list, one word a line (default: the shipped list)",
         Text(&Settings::words)},
        {"seed", "DIR",
         "team maps loaded into an empty database (default: the shipped ones; \"none\" for none)",
         Text(&Settings::seed)},
        {"trusted-proxy", "ADDR",
         "a load balancer whose X-Forwarded-For names the client; comma-separated list (default none)",
         [](Settings& s, const std::string& v) {
             std::stringstream in(v);
             std::string part;
             while (std::getline(in, part, ',')) {
                 if (!part.empty()) s.trustedProxies.push_back(part);
             }
             return true;
         }},
        {"max-body", "BYTES", "largest request body (default 4194304)",
         Number(&Limits::maxBody, 1024, 1LL << 30)},
        {"max-document", "BYTES", "largest json_data (default 1048576)",
         Number(&Limits::maxDocument, 1024, 1LL << 30)},
        {"uploads-per-hour", "N", "uploads per client address and hour (default 10)",
         Number(&Limits::uploadsPerHour, 1, 1000000000)},
        {"metrics-per-minute", "N", "likes, dislikes, reports per client address and minute (default 60)",
         Number(&Limits::metricsPerMinute, 1, 1000000000)},
        {"requests-per-minute", "N",
         "lists, searches, downloads and news per client address and minute (default 240)",
         Number(&Limits::requestsPerMinute, 1, 1000000000)},
        {"report-threshold", "N", "distinct reporting clients that hide a map (default 3)",
         Number(&Limits::reportThreshold, 1, 1000000)},
        {"read-timeout", "SECONDS", "time for a whole request head, TLS handshake included (default 10)",
         Number(&Limits::readTimeoutSeconds, 1, 3600)},
        {"upload-timeout", "SECONDS", "time for a whole request body, 408 after (default 60)",
         Number(&Limits::uploadTimeoutSeconds, 1, 3600)},
        {"idle-timeout", "SECONDS", "keep-alive idle timeout (default 5)",
         Number(&Limits::idleTimeoutSeconds, 1, 3600)},
        {"connections-per-address", "N",
         "open connections per client address; trusted proxies are exempt (default 256)",
         Number(&Limits::connectionsPerAddress, 1, 1000000)},
        {"threads", "N", "database worker threads (default 0: 16 for PostgreSQL, two a core for SQLite)",
         Number(&Limits::threads, 0, 1024)},
        {"io-threads", "N", "event-loop threads (default 0: one per core, at most 4)",
         Number(&Limits::ioThreads, 0, 256)},
        {"admin-bind", "ADDR", "address of the admin port with /metrics (default 127.0.0.1)",
         Text(&Settings::adminBind)},
        {"admin-port", "PORT", "admin port, plain HTTP (default 9752; 0 picks a free one)",
         Port(&Settings::adminPort)},
        {"web-root", "DIR", "folder of the browser build, served on the map port (default none)",
         Text(&Settings::webRoot)},
        {"game-resources", "DIR",
         "the game's Resources folder, for verified records (default: the installed game's, or the build "
         "tree's)",
         Text(&Settings::gameResources)},
        {"replay-checker", "FILE", "the replay checker (default: marchlands-replay-check beside the server)",
         Text(&Settings::replayChecker)},
        {"records-per-hour", "N", "records sent per client address and hour (default 20)",
         Number(&Limits::recordsPerHour, 1, 1000000000)},
        {"record-checkers", "N", "records checked at once (default 2)",
         Number(&Limits::recordCheckers, 1, 256)},
        {"record-check-seconds", "SECONDS", "CPU time one record's check may take (default 120)",
         Number(&Limits::recordCheckSeconds, 1, 3600)},
        {"record-check-memory", "MB", "memory one record's check may take (default 2048)",
         Number(&Limits::recordCheckMemoryMb, 64, 1 << 20)},
    };
    return flags;
}

std::string EnvName(const std::string& flag) {
    std::string name = "MARCHLANDS_SERVER_";
    for (const char c : flag)
        name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

const Flag* FindFlag(const std::string& name) {
    for (const auto& f : Flags()) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

}  // namespace

std::string HelpText() {
    std::ostringstream out;
    out << "Usage: marchlands-server [FLAGS]            serve the map and message services over HTTPS\n"
           "       marchlands-server [FLAGS] admin CMD  work on the database directly\n\n"
           "Flags (each also read from the environment variable shown; a flag wins):\n";
    for (const auto& f : Flags()) {
        out << "  --" << f.name << " " << f.value << "\n      " << f.help << "\n      [" << EnvName(f.name)
            << "]\n";
    }
    out << "  --help\n      this text\n"
           "  --version\n      the version\n\n"
           "Admin commands:\n"
           "  admin reported              maps with reports or hidden, most urgent first\n"
           "  admin show ID               one map's counts and state\n"
           "  admin hide ID               hide a map from every list and download\n"
           "  admin unhide ID             list a map again; later reports no longer hide it\n"
           "  admin delete ID             remove a map for good\n"
           "  admin message LANGUAGE TEXT set the news message (English is the fallback)\n"
           "  admin counts                totals over all maps\n"
           "  admin backup FILE           copy an SQLite database, while it serves, into a new FILE\n";
    return out.str();
}

Command ParseCommandLine(int argc, char** argv, const std::vector<std::string>& environment) {
    Command command;
    std::map<std::string, std::string> env;
    for (const auto& entry : environment) {
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& f : Flags()) {
        const auto it = env.find(EnvName(f.name));
        if (it != env.end() && !f.apply(command.settings, it->second)) {
            command.kind = Command::Error;
            command.error = "bad value in " + EnvName(f.name);
            return command;
        }
    }
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            command.kind = Command::Help;
            return command;
        }
        if (arg == "--version") {
            command.kind = Command::Version;
            return command;
        }
        if (arg == "admin") {
            command.kind = Command::Admin;
            for (++i; i < argc; ++i) command.adminArgs.push_back(argv[i]);
            if (command.adminArgs.empty()) {
                command.kind = Command::Error;
                command.error = "admin needs a command (see --help)";
            }
            return command;
        }
        if (arg.rfind("--", 0) != 0) {
            command.kind = Command::Error;
            command.error = "unknown argument " + arg;
            return command;
        }
        std::string value;
        bool hasValue = false;
        if (const size_t eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        const Flag* flag = FindFlag(arg.substr(2));
        if (!flag) {
            command.kind = Command::Error;
            command.error = "unknown flag " + arg;
            return command;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                command.kind = Command::Error;
                command.error = arg + " needs a value";
                return command;
            }
            value = argv[++i];
        }
        if (!flag->apply(command.settings, value)) {
            command.kind = Command::Error;
            command.error = "bad value for " + arg;
            return command;
        }
    }
    return command;
}

}  // namespace mapserver
