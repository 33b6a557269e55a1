#include "fuzz/ServerFuzzTargets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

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
        store = std::make_unique<Store>(ConnectionFactory((folder / "maps.db").string()),
                                        WordFilter({"badword"}), 2);
        store->Open();
        Limits& limits = settings.limits;
        limits.uploadsPerHour = limits.metricsPerMinute = limits.requestsPerMinute = 1 << 30;
        limits.maxBody = 1 << 16;
        limits.maxDocument = 1 << 15;
        limits.ioThreads = 1;
        limits.threads = 2;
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
            ready =
                Exchange(settings.mapPort, "GET /health HTTP/1.1\r\nHost: x\r\n\r\n").rfind("HTTP/1.1", 0) ==
                0;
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

    // Sends `bytes` over a new TLS connection, ends the sending side and returns all the
    // server answered until it closed (or went quiet for two seconds).
    std::string Exchange(int port, std::string_view bytes) const {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string answer;
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            timeval tv{2, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            SSL* ssl = SSL_new(client);
            SSL_set_fd(ssl, fd);
            if (SSL_connect(ssl) == 1) {
                if (!bytes.empty()) SSL_write(ssl, bytes.data(), int(bytes.size()));
                SSL_shutdown(ssl);  // close_notify: the request is complete
                char buf[16384];
                for (int n; (n = SSL_read(ssl, buf, sizeof buf)) > 0;) answer.append(buf, size_t(n));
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
// status in range, and none that says a handler failed.
std::string CheckReplies(const std::string& answer) {
    if (answer.empty()) return {};
    if (answer.rfind("HTTP/1.", 0) != 0) return "an answer that is not HTTP";
    for (size_t at = 0; at != std::string::npos; at = answer.find("\r\nHTTP/1.", at + 1)) {
        const size_t start = at == 0 ? 0 : at + 2;
        if (start + 12 > answer.size()) return "a cut status line";
        const int status = std::atoi(answer.substr(start + 9, 3).c_str());
        if (status < 100 || status > 599) return "a status out of range: " + answer.substr(start, 12);
        if (status == 500) return "a request made a handler fail";
    }
    return {};
}

}  // namespace

std::string FuzzServerRequest(std::string_view bytes) {
    if (bytes.empty()) return "";
    Harness& h = GetHarness();
    if (!h.ready) return "";  // no openssl to make a certificate: nothing to fuzz
    // The first byte picks the service; the rest is what the client sends after the handshake.
    const int port = (bytes[0] & 1) ? h.settings.messagePort : h.settings.mapPort;
    return CheckReplies(h.Exchange(port, bytes.substr(1)));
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
