#pragma once

#include <openssl/ssl.h>

#include <string>
#include <string_view>
#include <vector>

// One connection to a test server that the test drives byte by byte: partial heads, huge
// heads, stalled bodies, chosen TLS versions and ciphers. Blocking, with timeouts.
class RawConnection {
public:
    struct Tls {
        bool on = true;
        int maxVersion = 0;   // e.g. TLS1_2_VERSION; 0 for the library's newest
        std::string ciphers;  // TLS 1.2 cipher list; empty for the default
        std::vector<std::string> alpn;
    };

    RawConnection() = default;
    RawConnection(const RawConnection&) = delete;
    ~RawConnection();

    // Connects from the loopback address `from` (127.0.0.0/8) to 127.0.0.1:port; with TLS on,
    // also completes the handshake. False when either fails.
    bool Connect(int port, const Tls& tls, const std::string& from = "127.0.0.1");
    // TCP only: no handshake at all.
    bool ConnectPlain(int port, const std::string& from = "127.0.0.1");
    bool Send(std::string_view data);
    // One response: its head and a Content-Length body; empty when none came in time.
    std::string ReadResponse(int timeoutMs);
    // True when the server closes the connection within the time.
    bool ClosedWithin(int timeoutMs);

    std::string Alpn() const;
    std::string Cipher() const;
    std::string Version() const;

private:
    // Bytes read, 0 at the end of the stream, -1 on a timeout or error.
    int Read(char* buffer, int size, int timeoutMs);

    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
};

// The status of a response text ("HTTP/1.1 431 ..."), 0 when there is none.
int StatusOf(const std::string& response);
// One header's value in a response text, empty when absent.
std::string HeaderOf(const std::string& response, const std::string& name);
