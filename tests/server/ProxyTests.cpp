// Real nginx, with the configuration shipped in server/deploy, in front of three server
// processes on one PostgreSQL database: the forwarded client address is what counts, write
// counters hold across the processes, and what one process stores the others show.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "support/ClientSteps.h"
#include "support/Https.h"
#include "support/PgCluster.h"
#include "support/RawClient.h"
#include "support/ServerProcess.h"
#include "support/TempFolder.h"

namespace {

// Binding to port 0 makes the kernel pick a free port, which getsockname then reads back in
// network byte order. The socket is closed before the return because nginx has to bind the port
// itself.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Replaces the first occurrence only. A missing one fails the test, so a change in the shipped
// configuration shows up here instead of leaving nginx on a port the test does not know.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// nginx started on the shipped configuration, with ports and files of the test put in.
class Nginx {
public:
    // Needs at least three servers, already started, since their ports are written into the
    // configuration. On failure why holds the reason; the caller skips the test when it begins
    // with "no nginx" and fails it otherwise, so keep that wording.
    bool Start(const TempFolder& folder, const std::vector<ServerProcess*>& servers, std::string& why) {
        const std::string binary = "/usr/sbin/nginx";
        if (!std::filesystem::exists(binary)) {
            why = "no nginx (scripts/setup installs it)";
            return false;
        }
        prefix_ = folder.File("nginx");
        std::filesystem::create_directories(prefix_ + "/logs");
        const TestCertificate& cert = GetTestCertificate();
        std::string site = ReadFileText(MARCHLANDS_SERVER_DATA "/deploy/nginx-marchlands.conf");
        const char* mapPorts[] = {"18964", "28964", "38964"};
        const char* messagePorts[] = {"19751", "29751", "39751"};
        for (size_t i = 0; i < 3; ++i) {
            // The semicolon is part of the search text, so a whole port number is matched and not
            // the beginning of a longer one.
            site = Replace(site, std::string("127.0.0.1:") + mapPorts[i] + ";",
                           "127.0.0.1:" + std::to_string(servers[i]->mapPort) + ";");
            site = Replace(site, std::string("127.0.0.1:") + messagePorts[i] + ";",
                           "127.0.0.1:" + std::to_string(servers[i]->messagePort) + ";");
        }
        // Kept for the clients of the test. The message port below is not kept, because nothing
        // here connects to it.
        mapPort = FreePort();
        site = Replace(site, "listen 8964 ssl;", "listen 127.0.0.1:" + std::to_string(mapPort) + " ssl;");
        site = Replace(site, "listen 9751 ssl;", "listen 127.0.0.1:" + std::to_string(FreePort()) + " ssl;");
        // Unlike Replace, regex_replace changes each occurrence, so the certificate may be named
        // in more than one server block.
        site = std::regex_replace(site, std::regex("/etc/marchlands-server/cert.pem"), cert.cert);
        site = std::regex_replace(site, std::regex("/etc/marchlands-server/key.pem"), cert.key);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before nginx reads it.
        std::ofstream(prefix_ + "/marchlands.conf") << site;
        // The pid file, error log and temporary folders all go under prefix_, so nginx can run
        // without root rights. When it is started as root its workers would switch to an
        // unprivileged user, who may have no access to the test's folder; "user root;" prevents
        // that.
        std::ofstream(prefix_ + "/nginx.conf")
            << (geteuid() == 0 ? "user root;\n" : "") << "worker_processes 1;\npid " << prefix_
            << "/nginx.pid;\nerror_log " << prefix_
            << "/logs/error.log;\nevents { worker_connections 512; }\n"
            << "http {\n  access_log off;\n  client_body_temp_path " << prefix_
            << "/body;\n  proxy_temp_path " << prefix_ << "/proxy;\n  fastcgi_temp_path " << prefix_
            << "/fastcgi;\n  uwsgi_temp_path " << prefix_ << "/uwsgi;\n  scgi_temp_path " << prefix_
            << "/scgi;\n  include " << prefix_ << "/marchlands.conf;\n}\n";
        command_ = binary + " -p " + prefix_ + " -c " + prefix_ + "/nginx.conf";
        // nginx puts itself in the background, so the command returns once it has started, and a
        // status other than 0 means it refused the configuration or could not bind.
        if (std::system((command_ + " >" + prefix_ + "/start.out 2>&1").c_str()) != 0) {
            why = "nginx did not start: " + ReadFileText(prefix_ + "/start.out");
            return false;
        }
        // Set before the probing, so the destructor stops nginx even when it never accepts a
        // connection.
        started_ = true;
        // Up to 200 tries with 10 ms between them, so about two seconds of waiting.
        for (int i = 0; i < 200; ++i) {
            RawConnection probe;
            if (probe.ConnectPlain(mapPort)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        why = "nginx does not listen";
        return false;
    }

    ~Nginx() {
        // The stop command finds the running nginx through the pid file named in the
        // configuration, so the folder given to Start must outlive this object.
        if (started_) std::system((command_ + " -s stop >/dev/null 2>&1").c_str());
    }

    int mapPort = 0;

private:
    std::string prefix_, command_;
    bool started_ = false;
};

// The document of a one-tile map the server takes.
std::string SmallMap(const std::string& name) {
    // The extra braces inside json::array make an array of one object, not an array of key and
    // value pairs.
    const nlohmann::ordered_json doc = {
        {"tiles", nlohmann::json::array({{{"e", true}, {"t", 1}, {"tn", "Texas"}}})},
        {"templateName", "US Southwest"},
        {"mapName", name}};
    return doc.dump();
}

std::string UploadRequest(const std::string& name) {
    // The name goes in twice, as a form field and inside the document. Both are form-encoded, and
    // Content-Length counts the encoded bytes.
    const std::string body =
        "author=proxied&map_name=" + Encode(name) + "&description=d&json_data=" + Encode(SmallMap(name));
    return "POST /upload_map HTTP/1.1\r\nHost: maps\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A response without the blank line after its head gives an empty body, so a failed exchange fails
// the check on the body instead of throwing.
std::string Body(const std::string& response) {
    const size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? "" : response.substr(end + 4);
}

// The three processes share nothing but the database, so what holds across them must come from
// there. The nginx object is declared after the folder and the servers, so it is destroyed, and
// nginx stopped, before they go.
TEST(ProxyTest, NginxInFrontOfThreeServerProcesses) {
    std::string why;
    PgCluster* cluster = PgCluster::Get(why);
    if (!cluster) GTEST_SKIP() << "PostgreSQL tests skipped: " << why;
    TempFolder folder;
    const std::string database = cluster->NewDatabase();
    const TestCertificate& cert = GetTestCertificate();
    ServerProcess servers[3];
    for (auto& server : servers) {
        ASSERT_TRUE(server.Start(
            TestServerArgs(database, {"--trusted-proxy", "127.0.0.1", "--uploads-per-hour", "3"}),
            folder.Path().string()))
            << server.Log();
    }
    Nginx nginx;
    if (!nginx.Start(folder, {&servers[0], &servers[1], &servers[2]}, why)) {
        if (why.rfind("no nginx", 0) == 0) GTEST_SKIP() << why;
        FAIL() << why;
    }
    const auto viaProxy = [&](const std::string& request, const std::string& from) {
        RawConnection c;
        if (!c.Connect(nginx.mapPort, {}, from)) return std::string();
        c.Send(request);
        return c.ReadResponse(10000);
    };

    // Three uploads a client and hour, counted in the database whichever process takes them.
    for (int i = 0; i < 3; ++i) {
        // The names differ so that no upload is refused as a duplicate.
        const std::string r = viaProxy(UploadRequest("proxied " + std::to_string(i)), "127.0.0.5");
        EXPECT_NE(Body(r).find("successful"), std::string::npos) << r;
    }
    EXPECT_EQ(StatusOf(viaProxy(UploadRequest("one too many"), "127.0.0.5")), 429);
    // Another client behind the same proxy has its own count.
    EXPECT_NE(Body(viaProxy(UploadRequest("from another client"), "127.0.0.6")).find("successful"),
              std::string::npos);
    int processesThatTookUploads = 0;
    for (auto& server : servers) {
        const std::string log = server.Log();
        // The comparison adds 1 for a process whose log has an upload from this client, and 0
        // otherwise.
        processesThatTookUploads += log.find(" map 127.0.0.5 POST /upload_map ") != std::string::npos;
        EXPECT_EQ(log.find(" map 127.0.0.1 "), std::string::npos) << log;  // never the proxy's own
    }
    // If one process had taken all the requests, a count kept in its own memory would have passed
    // the test as well.
    EXPECT_GE(processesThatTookUploads, 2);

    // A rating through the proxy shows through every process.
    const auto page = ClientReadList(
        Body(viaProxy("GET /most_recent?item_index=0&count=6 HTTP/1.1\r\nHost: maps\r\n\r\n", "127.0.0.7")));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->size(), 4u);
    const std::string rate = "GET /add_metrics_new?mode=1&map_id=" + std::to_string((*page)[0].mapId) +
                             " HTTP/1.1\r\nHost: maps\r\n\r\n";
    // The rating reaches just one process, whichever nginx picks.
    EXPECT_EQ(StatusOf(viaProxy(rate, "127.0.0.7")), 200);
    HttpsClient direct(cert.cert);
    // Asked directly, past nginx, so that each process has to answer for itself. The rated map
    // must come first in its popular list, with the one like.
    for (auto& server : servers) {
        const auto seen = ClientReadList(direct.Get(server.mapPort, "/popular?item_index=0&count=6").body);
        ASSERT_TRUE(seen);
        ASSERT_FALSE(seen->empty());
        EXPECT_EQ((*seen)[0].likes, 1);
        EXPECT_EQ((*seen)[0].mapId, (*page)[0].mapId);
    }
}

}  // namespace

namespace {

// The shipped unit's sandbox, as systemd itself scores it (lower is tighter; 2.5 and below
// is what we hold it to).
TEST(DeployTest, ShippedUnitScoresLowInSystemdSecurity) {
    const std::string analyze = "/usr/bin/systemd-analyze";
    if (!std::filesystem::exists(analyze)) GTEST_SKIP() << "no systemd-analyze here";
    std::string out;
    // With --offline=yes the unit file itself is analysed, so no running service manager is
    // needed.
    const int status = RunToEnd(
        {analyze, "security", "--offline=yes", MARCHLANDS_SERVER_DATA "/deploy/marchlands-server.service"},
        out);
    std::smatch match;
    // A line such as "Overall exposure level for marchlands-server.service: 1.8 OK" gives "1.8" as
    // the first group. The match points into out, so out must not change while match is in use.
    ASSERT_TRUE(std::regex_search(out, match, std::regex("Overall exposure level for [^:]+: ([0-9.]+)")))
        << status << "\n"
        << out;
    EXPECT_LE(std::stod(match[1].str()), 2.5) << out;
}

// There is no service manager here to start the unit, so the server runs under the unit's
// run-time limits applied by server/deploy/run-confined (its system-call filter, address
// families, no writable code, no capabilities, its umask, and an unprivileged user when the
// test runs as root), and does a player's round of requests and a clean stop.
TEST(DeployTest, TheServerWorksUnderTheUnitsLimits) {
    for (const char* tool : {"/usr/bin/systemd-analyze", "/usr/bin/python3"}) {
        if (!std::filesystem::exists(tool)) GTEST_SKIP() << "no " << tool << " here";
    }
    TempFolder folder;
    const TestCertificate& cert = GetTestCertificate();
    // Copies, because the files may be handed to another user below, and the shared test
    // certificate must keep its owner.
    std::filesystem::copy_file(cert.cert, folder.File("cert.pem"));
    std::filesystem::copy_file(cert.key, folder.File("key.pem"));
    std::vector<std::string> args = {MARCHLANDS_SERVER_DATA "/deploy/run-confined"};
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody) GTEST_SKIP() << "no user nobody";
        // The empty name stands for the folder itself. The server needs to own it to create its
        // database there, and the 0700 below then shuts other users out.
        for (const char* name : {"", "cert.pem", "key.pem"})
            ASSERT_EQ(chown(folder.File(name).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        chmod(folder.Path().c_str(), 0700);
        args.insert(args.end(), {"--user", "nobody"});
    }
    // Ends the options of run-confined; what follows is the server's own command line.
    args.emplace_back("--");
    // The arguments carry the paths of the shared certificate, so they are found by value and
    // exchanged for the copies.
    for (std::string& a : TestServerArgs(folder.File("maps.db"))) {
        if (a == cert.cert) a = folder.File("cert.pem");
        if (a == cert.key) a = folder.File("key.pem");
        args.push_back(std::move(a));
    }
    // A sanitizer build's leak check traces the process at exit, which the filter forbids, as
    // it should: the check is left out for this one run.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // The server inherits the environment when it is started, so this has to be set before Start.
    // Options that were already there are kept.
    setenv("ASAN_OPTIONS", (std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0").c_str(), 1);
    ServerProcess server;
    const bool started = server.Start(args, folder.Path().string());
    // Put back before the assert, so that a failed start does not leave the leak check off for the
    // tests that follow.
    if (sanitizer) {
        setenv("ASAN_OPTIONS", sanitizer, 1);
    } else {
        unsetenv("ASAN_OPTIONS");
    }
    ASSERT_TRUE(started) << server.Log();

    HttpsClient https(cert.cert);
    const HttpResult upload = https.PostForm(server.mapPort, "/upload_map",
                                             {{"author", "a"},
                                              {"map_name", "Confined"},
                                              {"description", "d"},
                                              {"json_data", SmallMap("Confined")}});
    EXPECT_NE(upload.body.find("successful"), std::string::npos) << upload.body << server.Log();
    // The database is new, so the map just uploaded has id 1. These requests also leave the traces
    // checked below: one download and one rating.
    for (const char* path : {"/popular?item_index=0&count=6", "/map_name?map_name=conf&item_index=0&count=6",
                             "/get_map_new?map_id=1&downloaded=0", "/add_metrics_new?mode=1&map_id=1",
                             "/messages_get?language=English", "/health"}) {
        EXPECT_EQ(https.Get(server.mapPort, path).status, 200) << path << server.Log();
    }
    const auto maps = ClientReadList(https.Get(server.mapPort, "/popular?item_index=0&count=6").body);
    ASSERT_TRUE(maps && maps->size() == 1u) << server.Log();
    EXPECT_EQ((*maps)[0].likes, 1);
    EXPECT_EQ((*maps)[0].views, 1);
    struct stat info {};
    ASSERT_EQ(stat(folder.File("maps.db").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others. This is the umask of the unit at work.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(server.Stop(), 0) << server.Log();
    // "not permitted" is how the system words a refused operation, so this finds one that the
    // server logged but survived. It is read after Stop so that the shutdown is covered too.
    EXPECT_EQ(server.Log().find("not permitted"), std::string::npos) << server.Log();
}

}  // namespace
