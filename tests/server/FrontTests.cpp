// The HTTPS front end of the real server binary, driven byte by byte: limits on request heads,
// idle and slow clients, the per-address cap, shutdown, TLS settings, metrics and the browser
// build's files. The back end does not matter here, so these run on SQLite.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "support/Https.h"
#include "support/RawClient.h"
#include "support/ServerProcess.h"
#include "support/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

class FrontTest : public testing::Test {
protected:
    void StartServer(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = TestServerArgs(
            folder_.File("maps.db"), {"--trusted-proxy", "127.0.0.1", "--requests-per-minute", "100000"});
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(server_.Start(args, folder_.Path().string())) << server_.Log();
    }

    // One request on a new TLS connection; the whole response text.
    std::string Exchange(const std::string& request, const std::string& from = "127.0.0.1") {
        RawConnection c;
        if (!c.Connect(server_.mapPort, {}, from)) return "";
        c.Send(request);
        return c.ReadResponse(5000);
    }

    long VmRssKb() const {
        std::ifstream status("/proc/" + std::to_string(server_.Pid()) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
        }
        return 0;
    }

    TempFolder folder_;
    ServerProcess server_;
    HttpsClient https_{GetTestCertificate().cert};
};

// Every oversized or malformed head is answered at once, with the connection closed.
TEST_F(FrontTest, RequestHeadLimitsAndBadFramingAreAnsweredAtOnce) {
    StartServer();
    std::string manyHeaders = "GET /popular?item_index=0&count=6 HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 101; ++i) manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
    struct Case {
        std::string request;
        int status;
        std::string allow;
    };
    const std::vector<Case> cases = {
        {manyHeaders + "\r\n", 431, ""},
        {"GET /popular HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(17 * 1024, 'a') + "\r\n\r\n", 431, ""},
        {"GET /popular?" + std::string(9 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414, ""},
        {"POST /upload_map HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400, ""},
        {"POST /upload_map HTTP/1.1\r\nHost: x\r\nContent-Length: 12abc\r\n\r\n", 400, ""},
        {"POST /upload_map HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999\r\n\r\n", 413, ""},
        {"PUT /popular?item_index=0&count=6 HTTP/1.1\r\nHost: x\r\n\r\n", 405, "GET"},
        {"GET /upload_map HTTP/1.1\r\nHost: x\r\n\r\n", 405, "POST"},
        {"GET /no_such_thing HTTP/1.1\r\nHost: x\r\n\r\n", 404, ""},
        {"GARBAGE\r\n\r\n", 400, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 60));
        const auto start = Clock::now();
        const std::string response = Exchange(c.request);
        EXPECT_EQ(StatusOf(response), c.status) << response;
        EXPECT_EQ(HeaderOf(response, "Allow"), c.allow);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    }
}

// A request of a million header lines is refused after its first few kilobytes; the process
// keeps none of it.
TEST_F(FrontTest, AMillionHeadersDoNotGrowTheProcess) {
    StartServer();
    const long before = VmRssKb();
    std::string head = "GET /popular HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 1000000; ++i) head += "X-A: b\r\n";
    head += "\r\n";
    std::vector<std::thread> senders;
    std::vector<int> statuses(4);
    // On the admin port, whose plain TCP lets one thread send while another reads (one TLS
    // stream cannot); its connections go through the same request reading as the others.
    RawConnection::Tls plain;
    plain.on = false;
    for (int i = 0; i < 4; ++i) {
        senders.emplace_back([&, i] {
            RawConnection c;
            ASSERT_TRUE(c.Connect(server_.adminPort, plain));
            std::thread writer([&] { c.Send(head); });
            statuses[i] = StatusOf(c.ReadResponse(10000));
            writer.join();
        });
    }
    for (auto& t : senders) t.join();
    for (const int s : statuses) EXPECT_EQ(s, 431);
    EXPECT_LT(VmRssKb() - before, 20 * 1024) << "kB grown";
    EXPECT_EQ(https_.Get(server_.mapPort, "/health").status, 200);
}

// Idle TCP connections and slow request heads hold no worker: the service answers meanwhile,
// and each of them is closed when its deadline passes.
TEST_F(FrontTest, IdleAndSlowClientsDoNotHoldTheServiceUp) {
    StartServer({"--read-timeout", "2", "--idle-timeout", "1"});
    std::vector<std::unique_ptr<RawConnection>> idle, slow;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<RawConnection>());
        ASSERT_TRUE(idle.back()->ConnectPlain(server_.mapPort));
    }
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<RawConnection>());
        ASSERT_TRUE(slow.back()->Connect(server_.mapPort, {}));
        slow.back()->Send("GET /popular?item_index=0&count=6 HTTP/1.1\r\nHost: x\r\n");
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(https_.Get(server_.mapPort, "/health").status, 200);
        EXPECT_EQ(https_.Get(server_.mapPort, "/popular?item_index=0&count=6").status, 200);
    }
    for (auto& c : slow) EXPECT_TRUE(c->ClosedWithin(4000));
    for (auto& c : idle) EXPECT_TRUE(c->ClosedWithin(4000));

    // A kept-alive connection is closed after the idle time.
    RawConnection kept;
    ASSERT_TRUE(kept.Connect(server_.mapPort, {}));
    kept.Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(StatusOf(kept.ReadResponse(3000)), 200);
    EXPECT_TRUE(kept.ClosedWithin(3000));
}

TEST_F(FrontTest, ABodyThatStallsGets408) {
    StartServer({"--upload-timeout", "1"});
    const std::string response = Exchange(
        "POST /upload_map HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 1000\r\n\r\nauthor=a");
    EXPECT_EQ(StatusOf(response), 408) << response;
}

// Connections from one address beyond the cap are closed before any TLS work; other addresses
// and trusted proxies are not affected.
TEST_F(FrontTest, OpenConnectionsPerAddressAreCapped) {
    StartServer({"--connections-per-address", "3"});
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<RawConnection>());
        ASSERT_TRUE(open.back()->Connect(server_.mapPort, {}, "127.0.0.2"));
    }
    RawConnection over;
    ASSERT_TRUE(over.ConnectPlain(server_.mapPort, "127.0.0.2"));
    EXPECT_TRUE(over.ClosedWithin(2000));
    EXPECT_EQ(StatusOf(Exchange("GET /health HTTP/1.1\r\nHost: x\r\n\r\n", "127.0.0.3")), 200);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(https_.Get(server_.mapPort, "/health").status, 200);  // the proxy
    open.pop_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(StatusOf(Exchange("GET /health HTTP/1.1\r\nHost: x\r\n\r\n", "127.0.0.2")), 200);
}

TEST_F(FrontTest, SigtermWithManyIdleConnectionsExitsAtOnce) {
    StartServer();
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 100; ++i) {
        idle.push_back(std::make_unique<RawConnection>());
        ASSERT_TRUE(idle.back()->Connect(server_.mapPort, {}));
        if (i % 2 == 0) {
            idle.back()->Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
            EXPECT_EQ(StatusOf(idle.back()->ReadResponse(3000)), 200);
        }
    }
    const auto start = Clock::now();
    EXPECT_EQ(server_.Stop(), 0);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    for (auto& c : idle) EXPECT_TRUE(c->ClosedWithin(1000));
}

// TLS 1.2 only with forward secrecy and AEAD, the server's cipher order, ALPN http/1.1.
TEST_F(FrontTest, TlsOffersOnlyTheIntermediateProfile) {
    StartServer();
    struct Case {
        int maxVersion;
        std::string ciphers;
        bool works;
        std::string cipher;
    };
    const std::vector<Case> cases = {
        {TLS1_1_VERSION, "", false, ""},
        {TLS1_2_VERSION, "AES128-SHA:AES256-GCM-SHA384", false, ""},  // static RSA key exchange
        {TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA:ECDHE-RSA-AES256-SHA384", false, ""},  // CBC
        {TLS1_2_VERSION, "ECDHE-RSA-CHACHA20-POLY1305:ECDHE-RSA-AES128-GCM-SHA256", true,
         "ECDHE-RSA-AES128-GCM-SHA256"},  // the server's order wins
        {0, "", true, "TLS_AES_128_GCM_SHA256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ciphers);
        RawConnection connection;
        RawConnection::Tls tls;
        tls.maxVersion = c.maxVersion;
        tls.ciphers = c.ciphers;
        tls.alpn = {"h2", "http/1.1"};
        const bool works = connection.Connect(server_.mapPort, tls);
        EXPECT_EQ(works, c.works);
        if (!works || !c.works) continue;
        EXPECT_EQ(connection.Cipher(), c.cipher);
        EXPECT_EQ(connection.Alpn(), "http/1.1");
    }
}

// The log names the client: the forwarded address from a trusted proxy, else the peer's own.
TEST_F(FrontTest, LogLinesAndMetricsNameClientsAndRoutes) {
    StartServer();
    Exchange(
        "GET /popular?item_index=0&count=6 HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 1.2.3.4, "
        "10.9.8.7\r\n\r\n");
    Exchange("GET /popular?item_index=0&count=6 HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 10.9.8.6\r\n\r\n",
             "127.0.0.2");
    Exchange("GET /popular?item_index=0&count=6 HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: <script>\r\n\r\n");
    const std::string log = server_.Log();
    EXPECT_NE(log.find(" map 10.9.8.7 GET /popular?item_index&count 200 "), std::string::npos) << log;
    EXPECT_NE(log.find(" map 127.0.0.2 GET /popular?item_index&count 200 "), std::string::npos) << log;
    EXPECT_EQ(log.find("10.9.8.6"), std::string::npos) << log;
    EXPECT_EQ(log.find("<script>"), std::string::npos) << log;

    // Metrics: plain HTTP on the admin port.
    RawConnection admin;
    RawConnection::Tls plain;
    plain.on = false;
    ASSERT_TRUE(admin.Connect(server_.adminPort, plain));
    admin.Send("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string metrics = admin.ReadResponse(3000);
    EXPECT_EQ(StatusOf(metrics), 200);
    EXPECT_NE(metrics.find("marchlands_requests_total{service=\"map\",route=\"/popular\",status=\"200\"} 3"),
              std::string::npos)
        << metrics;
    EXPECT_NE(metrics.find("marchlands_request_duration_seconds_count 3"), std::string::npos);
    EXPECT_NE(metrics.find("marchlands_open_connections "), std::string::npos);
    EXPECT_NE(metrics.find("marchlands_database_errors_total 0"), std::string::npos);
}

}  // namespace
