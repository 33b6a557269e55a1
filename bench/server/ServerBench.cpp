// The map server under load, measured against itself: requests per second of the popular list
// with 100,000 stored maps as a ratio to the server's trivial /health path (same process, same
// TLS, same threads), latency percentiles at a fixed request rate, and the server's memory.
//
//   build/default/bench/server/ServerBench [maps=100000] [seconds=3] [connections=32]
//
// The load generator is a libcurl-multi driver on loopback: a closed loop of kept-alive
// connections on four driver threads for throughput, and an open loop that starts requests on a fixed
// schedule (latency counted from the scheduled start, so a stalled server cannot hide its queue) for
// percentiles.
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Database.h"
#include "Text.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

struct Driver {
    std::string ca;
    int port;

    CURL* NewHandle(const std::string& path) const {
        CURL* h = curl_easy_init();
        const std::string url = "https://127.0.0.1:" + std::to_string(port) + path;
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Discard);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_TIMEOUT, 30L);
        return h;
    }

    // Requests per second with `connections` requests always in flight, spread over a few
    // driver threads so that the client's TLS work does not cap the measurement.
    double Throughput(const std::string& path, int connections, double seconds, long& failures) const {
        constexpr int kThreads = 4;
        std::vector<std::thread> threads;
        std::vector<double> rates(kThreads);
        std::vector<long> failed(kThreads);
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                rates[t] =
                    ThroughputOnOneThread(path, std::max(1, connections / kThreads), seconds, failed[t]);
            });
        }
        for (auto& t : threads) t.join();
        failures = 0;
        double total = 0;
        for (int t = 0; t < kThreads; ++t) {
            total += rates[t];
            failures += failed[t];
        }
        return total;
    }

    double ThroughputOnOneThread(const std::string& path, int connections, double seconds,
                                 long& failures) const {
        CURLM* multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(connections));
        for (int i = 0; i < connections; ++i) curl_multi_add_handle(multi, NewHandle(path));
        long done = 0;
        failures = 0;
        const auto start = Clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        int running = connections;
        while (running > 0) {
            curl_multi_perform(multi, &running);
            int left;
            while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
                if (m->msg != CURLMSG_DONE) continue;
                long status = 0;
                curl_easy_getinfo(m->easy_handle, CURLINFO_RESPONSE_CODE, &status);
                if (m->data.result != CURLE_OK || status != 200) ++failures;
                ++done;
                curl_multi_remove_handle(multi, m->easy_handle);
                if (Clock::now() < end) {
                    curl_multi_add_handle(multi, m->easy_handle);  // the same handle reuses its connection
                    ++running;
                } else {
                    curl_easy_cleanup(m->easy_handle);
                }
            }
            if (running > 0) curl_multi_poll(multi, nullptr, 0, 10, nullptr);
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        curl_multi_cleanup(multi);
        return done / elapsed;
    }

    // Latencies in milliseconds of requests started at `rate` per second for `seconds`.
    std::vector<double> AtFixedRate(const std::string& path, double rate, double seconds,
                                    int maxConnections) const {
        CURLM* multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(maxConnections));
        std::vector<CURL*> idle;
        std::vector<double> latencies;
        const auto start = Clock::now();
        const long total = static_cast<long>(rate * seconds);
        long started = 0;
        int running = 0;
        std::vector<std::pair<CURL*, Clock::time_point>> scheduled;
        while (started < total || running > 0) {
            const auto now = Clock::now();
            while (started < total && start + std::chrono::duration<double>(started / rate) <= now) {
                CURL* h;
                if (idle.empty()) {
                    h = NewHandle(path);
                } else {
                    h = idle.back();
                    idle.pop_back();
                }
                scheduled.emplace_back(h, start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(started / rate)));
                curl_multi_add_handle(multi, h);
                ++started;
            }
            curl_multi_perform(multi, &running);
            int left;
            while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
                if (m->msg != CURLMSG_DONE) continue;
                const auto it = std::find_if(scheduled.begin(), scheduled.end(),
                                             [&](const auto& s) { return s.first == m->easy_handle; });
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - it->second).count());
                scheduled.erase(it);
                curl_multi_remove_handle(multi, m->easy_handle);
                idle.push_back(m->easy_handle);
            }
            curl_multi_poll(multi, nullptr, 0, 1, nullptr);
        }
        for (CURL* h : idle) curl_easy_cleanup(h);
        curl_multi_cleanup(multi);
        std::sort(latencies.begin(), latencies.end());
        return latencies;
    }
};

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()))];
}

long ResidentKiB(pid_t pid) {
    std::istringstream status(ReadText("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Stores `count` maps of a few kilobytes with spread-out likes, dislikes and views.
void Fill(const std::string& database, int count) {
    auto c = mapserver::ConnectionFactory(database)();
    mapserver::Migrate(*c);
    std::string document = R"({"tiles":[)";
    for (int i = 0; i < 40; ++i) {
        if (i > 0) document += ',';
        document += R"({"e":true,"t":)" + std::to_string(i % 5) + R"(,"tn":"Tile )" + std::to_string(i) +
                    R"(","p":10,"mp":50})";
    }
    document += R"(],"templateName":"USA","mapName":"M","mapDescription":"","mapId":"1","playerTeam":"Red"})";
    mapserver::InWriteTransaction(*c, [&] {
        for (int i = 0; i < count; ++i) {
            const std::string name = "Map number " + std::to_string(i);
            const std::string author = "author " + std::to_string(i % 5000);
            const auto id =
                c->Run(mapserver::Sql::InsertMap,
                       {name, author, std::string("A map for the benchmark"), mapserver::FoldCase(name),
                        mapserver::FoldCase(author), int64_t{0}, int64_t{0}, int64_t{1700000000 + i}});
            c->Run(mapserver::Sql::InsertDocument, {mapserver::CellInt(id.at(0), 0), document});
        }
        c->Execute(
            "UPDATE maps SET likes = (CAST(id AS BIGINT) * 7919) % 97, dislikes = (CAST(id AS BIGINT) * "
            "104729) "
            "% 13, views = (CAST(id AS BIGINT) * 31) % 1000;"
            "UPDATE maps SET score = likes - dislikes");
    });
}

}  // namespace

int main(int argc, char** argv) {
    // `ServerBench fill DB N`: only store N maps in a new SQLite file (for bench/server/against-nginx).
    if (argc == 4 && std::string(argv[1]) == "fill") {
        Fill(argv[2], std::atoi(argv[3]));
        return 0;
    }
    const int maps = argc > 1 ? std::atoi(argv[1]) : 100000;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    const int connections = argc > 3 ? std::atoi(argv[3]) : 32;
    curl_global_init(CURL_GLOBAL_DEFAULT);

    char pattern[] = "/tmp/marchlands-server-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = pattern;
    const std::string cert = folder + "/cert.pem", key = folder + "/key.pem", database = folder + "/maps.db";
    if (std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -addext "
                     "subjectAltName=IP:127.0.0.1 -keyout " +
                     key + " -out " + cert + " >/dev/null 2>&1")
                        .c_str()) != 0) {
        std::fprintf(stderr, "openssl failed\n");
        return 1;
    }
    auto fillStart = Clock::now();
    Fill(database, maps);
    std::printf("stored %d maps in %.1f s (database %.1f MiB)\n", maps,
                std::chrono::duration<double>(Clock::now() - fillStart).count(),
                std::filesystem::file_size(database) / 1048576.0);

    const std::string out = folder + "/server.out";
    std::vector<std::string> args = {MARCHLANDS_SERVER_BINARY,
                                     "--bind",
                                     "127.0.0.1",
                                     "--map-port",
                                     "0",
                                     "--admin-port",
                                     "0",
                                     "--message-port",
                                     "0",
                                     "--cert",
                                     cert,
                                     "--key",
                                     key,
                                     "--database",
                                     database,
                                     "--seed",
                                     "none",
                                     "--requests-per-minute",
                                     "1000000000"};
    std::vector<char*> argvServer;
    for (auto& a : args) argvServer.push_back(a.data());
    argvServer.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawn(&pid, argvServer[0], &actions, nullptr, argvServer.data(), environ) != 0) return 1;
    int port = 0, messagePort = 0;
    for (int i = 0; i < 1000 && port == 0; ++i) {
        std::sscanf(ReadText(out).c_str(), "ready map_port=%d message_port=%d", &port, &messagePort);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (port == 0) return 1;
    const long idleMemory = ResidentKiB(pid);

    const Driver driver{cert, port};
    long failures = 0;
    driver.Throughput("/health", connections, 0.5, failures);  // warm up TLS sessions and caches
    struct Row {
        const char* name;
        std::string path;
    };
    const std::vector<Row> rows = {{"health (reference)", "/health"},
                                   {"popular, first page", "/popular?item_index=0&count=6"},
                                   {"popular, page 10000", "/popular?item_index=50000&count=6"},
                                   {"most_recent, first page", "/most_recent?item_index=0&count=6"},
                                   {"map_name search", "/map_name?map_name=number+99&item_index=0&count=7"}};
    double reference = 0;
    std::printf("\n%-26s %12s %10s %9s\n", "request", "req/s", "ratio", "failures");
    for (const auto& row : rows) {
        const double rps = driver.Throughput(row.path, connections, seconds, failures);
        if (reference == 0) reference = rps;
        std::printf("%-26s %12.0f %10.3f %9ld\n", row.name, rps, rps / reference, failures);
    }
    const long loadedMemory = ResidentKiB(pid);

    const double rate = 500;
    std::printf("\nlatency at a fixed %.0f requests/s over %.0f s (ms from the scheduled start):\n", rate,
                seconds);
    std::printf("%-26s %8s %8s %8s\n", "request", "p50", "p99", "max");
    for (const auto& row : {rows[0], rows[1]}) {
        const auto latencies = driver.AtFixedRate(row.path, rate, seconds, connections);
        std::printf("%-26s %8.2f %8.2f %8.2f\n", row.name, Percentile(latencies, 0.5),
                    Percentile(latencies, 0.99), latencies.empty() ? 0.0 : latencies.back());
    }
    std::printf("\nserver memory with %d maps: %.1f MiB resident at start, %.1f MiB after the load\n", maps,
                idleMemory / 1024.0, ResidentKiB(pid) / 1024.0);
    (void)loadedMemory;

    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(folder);
    curl_global_cleanup();
    return 0;
}
