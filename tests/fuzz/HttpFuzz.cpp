// Replies of a hostile HTTPS server as the game's HTTP client takes them: the input is the raw
// bytes the server sends after the TLS handshake (status line, headers, body, then it hangs
// up). Every reply ends as a whole reply within the size cap or as a failure with no body.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "fuzz/FuzzTargets.h"
#include "platform/Http.h"
#include "platform/Log.h"

namespace {

constexpr size_t kCap = 64 * 1024;

// A loopback TLS server that answers each connection with the current reply bytes.
class RawReplyServer {
public:
    RawReplyServer() {
        char pattern[] = "/tmp/marchlands-fuzz-http-XXXXXX";
        folder_ = mkdtemp(pattern);
        cert = (folder_ / "cert.pem").string();
        const std::string key = (folder_ / "key.pem").string();
        const std::string make =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
            "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
            key + "' -out '" + cert + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        ctx_ = SSL_CTX_new(TLS_server_method());
        if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, cert.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx_, key.c_str(), SSL_FILETYPE_PEM) != 1)
            return;
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(listener_, 8) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawReplyServer() {
        stopping_ = true;
        if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
        if (ctx_) SSL_CTX_free(ctx_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    void SetReply(std::string_view bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = std::string(bytes);
    }

    std::string cert;
    int port = 0;

private:
    void Serve() {
        while (!stopping_) {
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            timeval tv{2, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1) {
                ReadRequest(ssl);
                std::string reply;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    reply = reply_;
                }
                if (!reply.empty()) SSL_write(ssl, reply.data(), int(reply.size()));
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            close(fd);
            ERR_clear_error();
        }
    }
    // Up to the end of the request's headers (the game's requests carry small bodies at most).
    static void ReadRequest(SSL* ssl) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) return;
            request.append(buf, size_t(n));
        }
    }

    std::filesystem::path folder_;
    SSL_CTX* ctx_ = nullptr;
    int listener_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_ = false;
    std::mutex mutex_;
    std::string reply_;
};

}  // namespace

std::string FuzzHttpReply(std::string_view bytes) {
    static RawReplyServer server;
    if (server.port == 0) return {};  // no openssl to make a certificate: nothing to fuzz
    server.SetReply(bytes);
    const ml::HttpSettings previous = ml::Http::Settings();
    ml::HttpSettings settings;
    settings.caFile = server.cert;
    settings.connectTimeoutMs = 2000;
    settings.totalTimeoutMs = 3000;
    settings.maxReplyBytes = kCap;
    ml::Http::Configure(settings);
    std::string broken;
    {
        ml::LogCapture quiet;
        const std::string url = "https://127.0.0.1:" + std::to_string(server.port) + "/list";
        auto reply = (bytes.size() % 2) ? ml::Http::PostForm(url, {{"name", "a b"}}) : ml::Http::Get(url);
        while (!reply.Done()) {
            ml::Http::Poll();
            usleep(200);
        }
        const ml::HttpReply& r = reply.Value();
        if (r.ok && r.body.size() > kCap) broken = "a reply over the cap was taken";
        if (r.ok && (r.status < 100 || r.status > 599)) broken = "a whole reply with no status";
        if (!r.ok && !r.body.empty()) broken = "a failed reply kept a body";
    }
    ml::Http::Configure(previous);
    return broken;
}
