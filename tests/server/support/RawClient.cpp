#include "support/RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>

RawConnection::~RawConnection() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    if (fd_ >= 0) close(fd_);
}

bool RawConnection::ConnectPlain(int port, const std::string& from) {
    // A server that closes while the test still sends must not end the test process.
    signal(SIGPIPE, SIG_IGN);
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    return connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
}

bool RawConnection::Connect(int port, const Tls& tls, const std::string& from) {
    if (!ConnectPlain(port, from)) return false;
    if (!tls.on) return true;
    ctx_ = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx_, TLS1_VERSION);
    SSL_CTX_set_security_level(ctx_, 0);  // let the test offer what the server must refuse
    if (tls.maxVersion) SSL_CTX_set_max_proto_version(ctx_, tls.maxVersion);
    if (!tls.ciphers.empty() && SSL_CTX_set_cipher_list(ctx_, tls.ciphers.c_str()) != 1) return false;
    if (!tls.alpn.empty()) {
        std::string wire;
        for (const auto& p : tls.alpn) wire += static_cast<char>(p.size()) + p;
        SSL_CTX_set_alpn_protos(ctx_, reinterpret_cast<const unsigned char*>(wire.data()),
                                static_cast<unsigned>(wire.size()));
    }
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    timeval timeout{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return SSL_connect(ssl_) == 1;
}

bool RawConnection::Send(std::string_view data) {
    while (!data.empty()) {
        const int n = ssl_ ? SSL_write(ssl_, data.data(), static_cast<int>(data.size()))
                           : static_cast<int>(send(fd_, data.data(), data.size(), MSG_NOSIGNAL));
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

int RawConnection::Read(char* buffer, int size, int timeoutMs) {
    if (!ssl_ || SSL_pending(ssl_) == 0) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return -1;
    }
    if (!ssl_) {
        const auto n = recv(fd_, buffer, static_cast<size_t>(size), 0);
        return n < 0 ? 0 : static_cast<int>(n);  // a reset ends the stream too
    }
    const int n = SSL_read(ssl_, buffer, size);
    return n < 0 ? 0 : n;
}

std::string RawConnection::ReadResponse(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string in;
    char buffer[16384];
    while (std::chrono::steady_clock::now() < end) {
        const size_t headEnd = in.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            const std::string length = HeaderOf(in.substr(0, headEnd + 2), "Content-Length");
            if (in.size() >= headEnd + 4 + std::strtoull(length.c_str(), nullptr, 10)) return in;
        }
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count());
        const int n = Read(buffer, sizeof buffer, std::max(left, 1));
        if (n <= 0) break;
        in.append(buffer, static_cast<size_t>(n));
    }
    return in;
}

bool RawConnection::ClosedWithin(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count());
        const int n = Read(buffer, sizeof buffer, std::max(left, 1));
        if (n == 0) return true;
        if (n < 0) return false;
    }
    return false;
}

std::string RawConnection::Alpn() const {
    const unsigned char* data = nullptr;
    unsigned int length = 0;
    SSL_get0_alpn_selected(ssl_, &data, &length);
    return std::string(reinterpret_cast<const char*>(data), length);
}

std::string RawConnection::Cipher() const {
    return SSL_get_cipher_name(ssl_);
}

std::string RawConnection::Version() const {
    return SSL_get_version(ssl_);
}

int StatusOf(const std::string& response) {
    if (response.rfind("HTTP/1.", 0) != 0 || response.size() < 12) return 0;
    return std::atoi(response.c_str() + 9);
}

std::string HeaderOf(const std::string& response, const std::string& name) {
    size_t at = response.find("\r\n");
    while (at != std::string::npos && at + 2 < response.size()) {
        const size_t end = response.find("\r\n", at + 2);
        const std::string line =
            response.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        if (line.empty()) break;
        const size_t colon = line.find(':');
        if (colon == name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
            size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ') ++start;
            return line.substr(start);
        }
        at = end;
    }
    return "";
}
