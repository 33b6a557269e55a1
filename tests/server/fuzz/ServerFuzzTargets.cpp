#include "fuzz/ServerFuzzTargets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "HttpFront.h"
#include "Replies.h"
#include "Service.h"
#include "community/MapServer.h"

using namespace mapserver;

namespace {

// The game's own readers (src/community/MapServer.cpp), as the server's replies reach them.
std::optional<std::vector<MapListing>> GameReadList(const std::string& body) {
    OnlineMapInformation page;
    if (!MapServer::ReadListReply(body, page)) return std::nullopt;
    std::vector<MapListing> maps;
    for (const OnlineMapInformation2& m : page.strData)
        maps.push_back({m.map_id, m.map_name, m.author, m.description, m.views, m.likes, m.dislikes});
    return maps;
}

std::optional<std::string> GameReadDownload(const std::string& body) {
    return MapServer::ReadDownloadReply(body);
}

std::optional<std::string> GameReadNews(const std::string& body) {
    return MapServer::ReadNewsReply(body);
}

std::string EncodeValue(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

// A port nobody listens on now (the server binds it a moment later).
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

// The time-outs' second in the fuzzed server: its deadlines pass in milliseconds, so inputs
// that stall cost little.
constexpr auto kUnit = std::chrono::milliseconds(10);
constexpr int kReadTimeout = 5, kIdleTimeout = 3, kUploadTimeout = 8;
// A pause every deadline outlasts, and a stall that outlasts every deadline but the write one.
constexpr auto kPause = kUnit;
constexpr auto kStall = kUnit * 10;
// A slow database answers after the health check's deadline (two units).
constexpr auto kSlowAnswer = kUnit * 4;
// The server's deadlines all end a stalled connection well before this.
constexpr int kQuietSeconds = 3;
// Pauses and stalls an input may ask for, and slow answers of the database an input gets: an
// input with thousands of pipelined requests stays fast.
constexpr int kMaxPauses = 3;
constexpr int kMaxSlowAnswers = 3;

// What the store does for one input, chosen by the input.
enum class StoreMode { Sound, Failing, Full, Lost, Slow, FailingAtTimes };
std::atomic<StoreMode> storeMode{StoreMode::Sound};
std::atomic<unsigned> statements{0};
std::atomic<int> slowAnswersLeft{0};

void AnswerSlowly() {
    if (storeMode == StoreMode::Slow && slowAnswersLeft-- > 0) std::this_thread::sleep_for(kSlowAnswer);
}

bool IsWrite(Sql id) {
    switch (id) {
        case Sql::InsertMap:
        case Sql::InsertDocument:
        case Sql::CountView:
        case Sql::AddLike:
        case Sql::AddDislike:
        case Sql::AddReport:
        case Sql::RecountReports:
        case Sql::SetMessage:
        case Sql::RateHit:
        case Sql::PruneRates:
        case Sql::SetMeta:
        case Sql::SetFiltered:
        case Sql::SetModeration:
        case Sql::DeleteMap:
            return true;
        default:
            return false;
    }
}

// The SQLite connection, failing as the current input asks: every statement, only writes (a
// full disk), every other one, or as a lost connection that cannot be opened again; or slow
// to be lent.
class FaultyConnection : public Connection {
public:
    explicit FaultyConnection(std::unique_ptr<Connection> real) : real_(std::move(real)) {}

    static void FailOnOpen() {
        if (storeMode == StoreMode::Lost)
            throw StoreError("the database cannot be reached", StoreError::ConnectionLost);
        AnswerSlowly();
    }

    Dialect GetDialect() const override { return real_->GetDialect(); }
    void Execute(const std::string& sql) override {
        Fail(false);
        real_->Execute(sql);
    }
    std::vector<SqlRow> Query(const std::string& sql) override {
        Fail(false);
        return real_->Query(sql);
    }
    std::vector<SqlRow> Run(Sql id, const std::vector<SqlValue>& params) override {
        Fail(IsWrite(id));
        return real_->Run(id, params);
    }
    void BeginWrite(bool durable) override {
        Fail(true);
        real_->BeginWrite(durable);
    }
    void Commit() override {
        Fail(true);
        real_->Commit();
    }
    void Rollback() override { real_->Rollback(); }
    bool IsUsable() const override { return !lost_ && real_->IsUsable(); }
    bool StillConnected() override {
        AnswerSlowly();
        return storeMode != StoreMode::Lost && real_->StillConnected();
    }
    void BackupTo(const std::string& path) override { real_->BackupTo(path); }

private:
    void Fail(bool write) {
        switch (storeMode.load()) {
            case StoreMode::Failing:
                throw StoreError("the database failed");
            case StoreMode::Full:
                if (write) throw StoreError("database or disk is full", StoreError::StorageFull);
                break;
            case StoreMode::Lost:
                lost_ = true;
                throw StoreError("the connection to the database broke", StoreError::ConnectionLost);
            case StoreMode::FailingAtTimes:
                if (++statements % 2 == 0) throw StoreError("the database is busy");
                break;
            default:
                break;
        }
    }

    std::unique_ptr<Connection> real_;
    bool lost_ = false;
};

struct Answer {
    std::string bytes;
    bool leftOpen = false;  // the server neither answered nor closed for kQuietSeconds
};

// The real server in this process: its HTTPS front end on loopback ports over one store and
// service in a temporary SQLite file, for the whole run. Stopped by a signal of its own, sent to
// its thread only, as SIGTERM stops the real one.
struct Harness {
    std::filesystem::path folder;
    TemplateList templates{{"USA", "US Southwest"}};
    std::unique_ptr<Store> store;
    std::unique_ptr<Service> service;
    Settings settings;
    sigset_t stop{};
    std::thread thread;
    SSL_CTX* client = nullptr;
    bool ready = false;

    Harness() {
        char pattern[] = "/tmp/marchlands-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        settings.cert = (folder / "cert.pem").string();
        settings.key = (folder / "key.pem").string();
        const std::string make =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -keyout '" + settings.key +
            "' -out '" + settings.cert + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        std::signal(SIGPIPE, SIG_IGN);  // a server that hangs up mid-request is an answer too
        auto open = [sqlite =
                         ConnectionFactory((folder / "maps.db").string())]() -> std::unique_ptr<Connection> {
            FaultyConnection::FailOnOpen();
            return std::make_unique<FaultyConnection>(sqlite());
        };
        store = std::make_unique<Store>(open, WordFilter({"badword"}), 2);
        store->Open();
        Limits& limits = settings.limits;
        limits.uploadsPerHour = limits.metricsPerMinute = limits.requestsPerMinute = 1 << 30;
        limits.maxBody = 1 << 16;
        limits.maxDocument = 1 << 15;
        limits.ioThreads = 1;
        limits.threads = 2;
        limits.timeoutUnit = kUnit;
        limits.readTimeoutSeconds = kReadTimeout;
        limits.idleTimeoutSeconds = kIdleTimeout;
        limits.uploadTimeoutSeconds = kUploadTimeout;
        service = std::make_unique<Service>(*store, templates, limits);
        store->Upload({"seed", "seed", "seed", R"({"templateName":"USA","mapName":"seed"})", true});
        settings.bind = settings.adminBind = "127.0.0.1";
        settings.mapPort = FreePort();
        settings.messagePort = FreePort();
        settings.adminPort = FreePort();
        // Requests come from loopback, so the forwarded addresses they carry are believed.
        settings.trustedProxies = {"127.0.0.1"};
        sigemptyset(&stop);
        sigaddset(&stop, SIGRTMIN + 3);
        sigset_t old;
        pthread_sigmask(SIG_BLOCK, &stop, &old);  // the server's threads inherit the mask
        thread = std::thread([this] { Serve(settings, *service, *store, stop); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        client = SSL_CTX_new(TLS_client_method());
        for (int i = 0; i < 500 && !ready; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ready = Exchange(settings.mapPort, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n")
                        .bytes.rfind("HTTP/1.1", 0) == 0;
        }
    }
    ~Harness() {
        if (thread.joinable()) {
            pthread_kill(thread.native_handle(), SIGRTMIN + 3);
            thread.join();
        }
        if (client) SSL_CTX_free(client);
        service.reset();
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Sends `bytes` over a new TLS connection and returns all the server answered until it
    // closed. Plain: the bytes at once, then the end of the request (close_notify). Scripted:
    // 0xFF and the byte after it are a step (its value modulo 5): 0 the bytes so far go out as
    // their own TLS record, 1 the same and a short pause, 2 the same and a stall past the
    // server's deadlines, 3 a hang-up at once (a reset), 4 nothing more is sent and the client
    // waits for the server to end the connection.
    Answer Exchange(int port, std::string_view bytes, bool scripted = false) const {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Answer answer;
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            timeval tv{kQuietSeconds, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // a split is its own segment
            SSL* ssl = SSL_new(client);
            SSL_set_fd(ssl, fd);
            if (SSL_connect(ssl) == 1) {
                enum class End { Close, HangUp, Wait } end = End::Close;
                std::string part;
                const auto send = [&] {
                    if (!part.empty()) SSL_write(ssl, part.data(), int(part.size()));
                    part.clear();
                };
                int pauses = 0;
                for (size_t i = 0; i < bytes.size() && end == End::Close; ++i) {
                    if (!scripted || uint8_t(bytes[i]) != 0xFF || i + 1 == bytes.size()) {
                        part += bytes[i];
                        continue;
                    }
                    const int step = uint8_t(bytes[++i]) % 5;
                    send();
                    if ((step == 1 || step == 2) && pauses++ < kMaxPauses)
                        std::this_thread::sleep_for(step == 1 ? kPause : kStall);
                    if (step == 3) end = End::HangUp;
                    if (step == 4) end = End::Wait;
                }
                send();
                if (end == End::HangUp) {
                    const linger reset{1, 0};
                    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                } else {
                    if (end == End::Close) SSL_shutdown(ssl);  // close_notify: the request is complete
                    char buf[16384];
                    int n;
                    while ((n = SSL_read(ssl, buf, sizeof buf)) > 0) answer.bytes.append(buf, size_t(n));
                    answer.leftOpen = SSL_get_error(ssl, n) == SSL_ERROR_SYSCALL &&
                                      (errno == EAGAIN || errno == EWOULDBLOCK);
                }
            }
            SSL_free(ssl);
        }
        close(fd);
        ERR_clear_error();
        return answer;
    }
};

Harness& GetHarness() {
    static Harness harness;
    return harness;
}

// Every reply in what the server sent: a status line (HTTP/1.0 answers a 1.0 request) with a
// status in range, none that says a handler failed, and none that says a request succeeded
// while the store failed every statement.
std::string CheckReplies(const std::string& answer, bool storeDown) {
    if (answer.empty()) return {};
    if (answer.rfind("HTTP/1.", 0) != 0) return "an answer that is not HTTP";
    for (size_t at = 0; at != std::string::npos; at = answer.find("\r\nHTTP/1.", at + 1)) {
        const size_t start = at == 0 ? 0 : at + 2;
        if (start + 12 > answer.size()) return "a cut status line";
        const int status = std::atoi(answer.substr(start + 9, 3).c_str());
        if (status < 100 || status > 599) return "a status out of range: " + answer.substr(start, 12);
        if (status == 500) return "a request made a handler fail";
        if (storeDown && status >= 200 && status < 300) return "a success without a working store";
    }
    return {};
}

}  // namespace

namespace {

struct Outcome {
    Answer answer;
    bool storeDown = false;
};

// The first byte picks the service (bit 0), how the store behaves (bits 1-3) and whether the
// rest is sent as it is or as a script (bit 4); the rest is what the client sends after the
// handshake.
std::optional<Outcome> Send(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    Harness& h = GetHarness();
    if (!h.ready) return std::nullopt;  // no openssl to make a certificate: nothing to fuzz
    const auto control = uint8_t(bytes[0]);
    const int port = (control & 1) ? h.settings.messagePort : h.settings.mapPort;
    const int mode = (control >> 1) & 7;
    storeMode = mode <= int(StoreMode::FailingAtTimes) ? StoreMode(mode) : StoreMode::Sound;
    statements = 0;
    slowAnswersLeft = kMaxSlowAnswers;
    Outcome outcome;
    outcome.answer = h.Exchange(port, bytes.substr(1), (control & 16) != 0);
    outcome.storeDown = storeMode == StoreMode::Failing || storeMode == StoreMode::Lost;
    storeMode = StoreMode::Sound;
    return outcome;
}

}  // namespace

std::string FuzzServerRequest(std::string_view bytes) {
    const auto outcome = Send(bytes);
    if (!outcome) return "";
    if (outcome->answer.leftOpen) return "the server left a connection open past its deadlines";
    return CheckReplies(outcome->answer.bytes, outcome->storeDown);
}

std::string ServerRequestAnswer(std::string_view bytes) {
    const auto outcome = Send(bytes);
    return outcome ? outcome->answer.bytes : "";
}

std::string FuzzServerReplies(std::string_view bytes) {
    const std::string text(bytes);
    if (IsValidUtf8(text)) {
        const auto read = GameReadList(WriteListReply({{7, text, text, text, 1, 2, 3}}));
        if (!read || read->size() != 1) return "list reply unreadable";
        const MapListing& m = read->front();
        if (m.mapName != text || m.author != text || m.description != text || m.mapId != 7) {
            return "list texts changed";
        }
        const auto form = ParseForm("a=" + EncodeValue(text) + "&" + EncodeValue(text) + "=b");
        if (text != "a" && (!form || form->at("a") != text || form->at(text) != "b"))
            return "form did not read back";
    }
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_discarded()) {
        const auto document = GameReadDownload(WriteDownloadReply(text));
        if (!document || nlohmann::json::parse(*document, nullptr, false) != json) return "document changed";
    }
    if (GameReadNews(WriteNewsReply(text)) != text) return "news changed";
    return "";
}
