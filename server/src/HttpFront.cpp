#include "HttpFront.h"

// Asio's awaitable.hpp uses std::exchange without including <utility> itself.
#include <utility>

#include <openssl/ssl.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "Log.h"
#include "Metrics.h"
#include "WebRoot.h"

namespace mapserver {

namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// TLS 1.2 with forward secrecy and authenticated encryption only, the TLS 1.3 suites, and the
// server's order: the common "intermediate" profile.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
constexpr const char* kTls13Suites =
    "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";

// In seconds of the limits' time unit, as the configurable time-outs.
constexpr int kWriteTimeout = 60;
constexpr int kLingerTime = 2;
constexpr int kHealthTimeout = 2;
constexpr auto kShutdownGrace = std::chrono::seconds(5);
constexpr auto kShutdownDeadline = std::chrono::milliseconds(9500);
// Room for the request line and the header fields; the parts are checked on their own after.
constexpr uint32_t kHeadLimit = kMaxRequestLine + kMaxHeaderBytes;

enum class Port { Map, Message, Admin };

const char* PortName(Port p) {
    return p == Port::Map ? "map" : p == Port::Message ? "message" : "admin";
}

// Chooses http/1.1 when the client offers it (ALPN); a client offering only other protocols
// gets no ALPN answer and may still speak HTTP/1.1.
int SelectAlpn(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* in,
               unsigned int inLength, void*) {
    static const unsigned char kHttp11[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
    unsigned char* chosen = nullptr;
    if (SSL_select_next_proto(&chosen, outLength, kHttp11, sizeof kHttp11, in, inLength) !=
        OPENSSL_NPN_NEGOTIATED) {
        return SSL_TLSEXT_ERR_NOACK;
    }
    *out = chosen;
    return SSL_TLSEXT_ERR_OK;
}

bool SetUpTls(ssl::context& tls, const Settings& settings) {
    tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                    ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::no_compression |
                    ssl::context::single_dh_use);
    SSL_CTX* native = tls.native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    SSL_CTX_set_options(native, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
    // An idle connection gives its TLS buffers back: many open connections stay small.
    SSL_CTX_set_mode(native, SSL_MODE_RELEASE_BUFFERS);
    if (SSL_CTX_set_cipher_list(native, kTls12Ciphers) != 1 ||
        SSL_CTX_set_ciphersuites(native, kTls13Suites) != 1 ||
        SSL_CTX_set1_groups_list(native, "X25519:prime256v1:secp384r1") != 1) {
        std::fprintf(stderr, "the TLS library refused the cipher settings\n");
        return false;
    }
    SSL_CTX_set_alpn_select_cb(native, SelectAlpn, nullptr);
    beast::error_code ec;
    tls.use_certificate_chain_file(settings.cert, ec);
    if (!ec) tls.use_private_key_file(settings.key, ssl::context::pem, ec);
    if (ec) {
        std::fprintf(stderr, "cannot load the certificate %s or its key %s: %s\n", settings.cert.c_str(),
                     settings.key.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

class SessionBase {
public:
    virtual ~SessionBase() = default;
    // On SIGTERM: idle connections close at once, requests in flight are finished.
    virtual void Stop() = 0;
    // After the grace time: closes whatever is left.
    virtual void ForceClose() = 0;
};

// Everything the connections share.
// The cores this process may run on (a taskset or a CPU quota narrows them).
int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int EventLoopCount(const Limits& limits) {
    return limits.ioThreads > 0 ? limits.ioThreads : std::clamp(UsableCores(), 1, 4);
}

// SQLite answers from this machine's memory and disk: a few workers per core keep it busy
// without crowding the cores. PostgreSQL's answers come over the network, so more wait at once.
int WorkerCount(const Settings& settings) {
    if (settings.limits.threads > 0) return settings.limits.threads;
    if (settings.database.rfind("postgres", 0) == 0) return 16;
    return std::clamp(2 * UsableCores(), 4, 16);
}

struct Front {
    Front(const Settings& s, Service& svc)
        : settings(s),
          service(svc),
          quickReadsInline(s.database.rfind("postgres", 0) != 0),
          workers(WorkerCount(s)) {
        for (int i = 0; i < EventLoopCount(s.limits); ++i)
            loops.push_back(std::make_unique<net::io_context>(1));
    }

    // Connections are spread over the event loops, one thread each, like separate processes.
    net::io_context& NextLoop() { return *loops[nextLoop++ % loops.size()]; }

    // False when the address has its share of connections open already.
    bool TakeAddressSlot(const std::string& address) {
        for (const auto& proxy : settings.trustedProxies) {
            if (proxy == address) return true;
        }
        const std::lock_guard lock(addressMutex);
        int& open = perAddress[address];
        if (open >= settings.limits.connectionsPerAddress) return false;
        ++open;
        return true;
    }

    void ReleaseAddressSlot(const std::string& address) {
        for (const auto& proxy : settings.trustedProxies) {
            if (proxy == address) return;
        }
        const std::lock_guard lock(addressMutex);
        const auto it = perAddress.find(address);
        if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
    }

    bool IsTrustedProxy(const std::string& address) const {
        for (const auto& proxy : settings.trustedProxies) {
            if (proxy == address) return true;
        }
        return false;
    }

    std::list<std::weak_ptr<SessionBase>>::iterator Register(const std::shared_ptr<SessionBase>& s) {
        const std::lock_guard lock(sessionsMutex);
        return sessions.insert(sessions.end(), s);
    }

    void Unregister(std::list<std::weak_ptr<SessionBase>>::iterator it) {
        const std::lock_guard lock(sessionsMutex);
        sessions.erase(it);
    }

    std::vector<std::shared_ptr<SessionBase>> LiveSessions() {
        std::vector<std::shared_ptr<SessionBase>> live;
        const std::lock_guard lock(sessionsMutex);
        for (const auto& weak : sessions) {
            if (auto s = weak.lock()) live.push_back(std::move(s));
        }
        return live;
    }

    const Settings& settings;
    Service& service;
    // A quick read on a local (SQLite) database costs less than the trip to a worker and back;
    // PostgreSQL's answers come over the network, so every request goes to the workers there.
    const bool quickReadsInline;
    std::optional<WebRoot> webRoot;
    Metrics metrics;
    std::atomic<bool> stopping = false;

    std::mutex addressMutex;
    std::unordered_map<std::string, int> perAddress;
    std::mutex sessionsMutex;
    std::list<std::weak_ptr<SessionBase>> sessions;

    // Destroyed in reverse: the workers first (their jobs hold sessions), then the event loop
    // (its handlers hold sessions), while the tables above still exist.
    ssl::context tls{ssl::context::tls_server};
    std::vector<std::unique_ptr<net::io_context>> loops;
    std::atomic<size_t> nextLoop = 0;
    net::thread_pool workers;
};

// The parameter names of a query (their values may hold personal text), for the log.
std::string ParameterNames(std::string_view query) {
    std::string names;
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view piece = query.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        names += names.empty() ? "?" : "&";
        names += piece.substr(0, piece.find('='));
    }
    return names;
}

std::string Printable(std::string_view text, size_t max) {
    std::string out(text.substr(0, max));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ') c = '?';
    }
    if (text.size() > max) out += "...";
    return out;
}

// One client connection: TLS handshake, then requests one after another until the client or a
// limit ends it. Runs on its own strand; the database work of a request goes to the workers.
template <typename Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    Session(Front& front, Port port, Stream&& stream, std::string peer)
        : front_(front),
          port_(port),
          stream_(std::move(stream)),
          peer_(std::move(peer)),
          timer_(stream_.get_executor()) {
        front_.metrics.ConnectionOpened();
    }

    ~Session() override {
        front_.metrics.ConnectionClosed();
        front_.ReleaseAddressSlot(peer_);
        if (registered_) front_.Unregister(entry_);
    }

    void Start() {
        entry_ = front_.Register(this->shared_from_this());
        registered_ = true;
        net::dispatch(stream_.get_executor(), [self = this->shared_from_this()] { self->Begin(); });
    }

    void Stop() override {
        net::post(stream_.get_executor(), [self = this->shared_from_this()] {
            // A request whose first bytes arrived is in flight; a connection that sent none is idle.
            const bool idle = self->state_ == State::Handshake || self->state_ == State::Idle ||
                              (self->state_ == State::Head && self->buffer_.size() == 0);
            if (idle) self->CloseNow();
        });
    }

    void ForceClose() override {
        net::post(stream_.get_executor(), [self = this->shared_from_this()] { self->CloseNow(); });
    }

private:
    enum class State { Handshake, Idle, Head, Body, Working, Writing, Closed };

    beast::tcp_stream& Tcp() { return beast::get_lowest_layer(stream_); }

    std::chrono::milliseconds Seconds(int n) const { return front_.settings.limits.timeoutUnit * n; }

    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    void Begin() {
        if (front_.stopping) return CloseNow();
        Tcp().expires_after(Seconds(front_.settings.limits.readTimeoutSeconds));
        if constexpr (kTls) {
            state_ = State::Handshake;
            stream_.async_handshake(ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        if (ec) return self->CloseNow();
                                        self->ReadHead();
                                    });
        } else {
            ReadHead();
        }
    }

    void NewParser() {
        parser_.emplace();
        parser_->header_limit(kHeadLimit);
        parser_->body_limit(front_.settings.limits.maxBody);
    }

    // A kept-alive connection: the next request must start within the idle time, then its head
    // must be complete within the head time.
    void WaitForNextRequest() {
        if (front_.stopping) return CloseNow();
        if (buffer_.size() > 0) {
            Tcp().expires_after(Seconds(front_.settings.limits.readTimeoutSeconds));
            return ReadHead();
        }
        state_ = State::Idle;
        Tcp().expires_after(Seconds(front_.settings.limits.idleTimeoutSeconds));
        stream_.async_read_some(
            buffer_.prepare(4096), [self = this->shared_from_this()](beast::error_code ec, size_t n) {
                if (ec) return self->CloseNow();
                self->buffer_.commit(n);
                self->Tcp().expires_after(self->Seconds(self->front_.settings.limits.readTimeoutSeconds));
                self->ReadHead();
            });
    }

    void ReadHead() {
        if (state_ == State::Closed) return;
        state_ = State::Head;
        NewParser();
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](beast::error_code ec, size_t) { self->OnHead(ec); });
    }

    void OnHead(beast::error_code ec) {
        if (state_ == State::Closed) return;
        started_ = Clock::now();
        if (ec == http::error::header_limit) {
            // The request line alone is too long when no line end came within its limit.
            const std::string_view seen(static_cast<const char*>(buffer_.data().data()), buffer_.size());
            const bool lineTooLong =
                seen.substr(0, kMaxRequestLine + 2).find("\r\n") == std::string_view::npos;
            return Refuse(lineTooLong ? 414 : 431,
                          lineTooLong ? "request line too long" : "request header too large");
        }
        if (ec == http::error::body_limit) return Refuse(413, "request body too large");
        if (ec == http::error::bad_content_length) return Refuse(400, "bad request: Content-Length");
        if (ec == beast::error::timeout) {
            Failures().Report("head", "closed connections that sent no complete request in time");
            return CloseNow();
        }
        if (ec) {
            const bool clientLeft =
                ec == http::error::end_of_stream || ec == net::error::eof ||
                ec == net::error::operation_aborted || ec == net::error::connection_reset ||
                ec.category() == net::error::get_ssl_category() || ec == net::ssl::error::stream_truncated;
            if (clientLeft || buffer_.size() == 0) return CloseNow();
            return Refuse(400, "bad request");
        }
        const auto& request = parser_->get();
        if (request.method_string().size() + request.target().size() + 10 > kMaxRequestLine)
            return Refuse(414, "request line too long");
        size_t fields = 0, fieldBytes = 0;
        for (const auto& field : request) {
            ++fields;
            fieldBytes += field.name_string().size() + field.value().size() + 4;
        }
        if (fields > kMaxHeaderCount) return Refuse(431, "too many header fields");
        if (fieldBytes > kMaxHeaderBytes) return Refuse(431, "request header too large");
        ResolveClient();
        if (parser_->is_done()) return Dispatch();
        ReadBody();
    }

    // The client's address: the last X-Forwarded-For entry when the connection comes from a
    // trusted proxy and that entry is an address, else the connection's own.
    void ResolveClient() {
        client_ = peer_;
        if (!front_.IsTrustedProxy(peer_)) return;
        const auto& request = parser_->get();
        const auto it = request.find("X-Forwarded-For");
        if (it == request.end()) return;
        std::string_view forwarded(it->value().data(), it->value().size());
        if (const size_t comma = forwarded.rfind(','); comma != std::string_view::npos)
            forwarded.remove_prefix(comma + 1);
        while (!forwarded.empty() && forwarded.front() == ' ') forwarded.remove_prefix(1);
        while (!forwarded.empty() && forwarded.back() == ' ') forwarded.remove_suffix(1);
        beast::error_code ec;
        const auto address = net::ip::make_address(std::string(forwarded), ec);
        if (!ec) client_ = address.to_string();
    }

    void ReadBody() {
        state_ = State::Body;
        const auto& request = parser_->get();
        const auto expect = request[http::field::expect];
        if (beast::iequals(expect, "100-continue")) {
            auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            Tcp().expires_after(Seconds(kWriteTimeout));
            http::async_write(stream_, *go,
                              [self = this->shared_from_this(), go](beast::error_code ec, size_t) {
                                  if (ec) return self->CloseNow();
                                  self->ReadBodyNow();
                              });
            return;
        }
        ReadBodyNow();
    }

    // The body gets its own deadline; when it passes, the read is cancelled and the client
    // hears 408 (the stream's own timer would close the connection without a word).
    void ReadBodyNow() {
        const auto limit = Seconds(front_.settings.limits.uploadTimeoutSeconds);
        Tcp().expires_after(limit + Seconds(5));
        timedOut_ = false;
        timer_.expires_after(limit);
        timer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (ec || self->state_ != State::Body) return;
            self->timedOut_ = true;
            beast::error_code ignored;
            self->Tcp().socket().cancel(ignored);
        });
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, size_t) {
                             self->timer_.cancel();
                             if (self->state_ == State::Closed) return;
                             if (self->timedOut_)
                                 return self->Refuse(408, "request timeout: the body came too slowly");
                             if (ec == http::error::body_limit)
                                 return self->Refuse(413, "request body too large");
                             if (ec) return self->CloseNow();
                             self->Dispatch();
                         });
    }

    std::string RouteLabel(std::string_view path) const {
        if (path == "/health" || (port_ == Port::Admin && path == "/metrics")) return std::string(path);
        if (port_ != Port::Admin && Service::MethodFor(port_ == Port::Message, path))
            return std::string(path);
        return port_ == Port::Map && front_.webRoot ? "static" : "other";
    }

    void Dispatch() {
        state_ = State::Working;
        const auto& request = parser_->get();
        const std::string_view target(request.target().data(), request.target().size());
        const size_t q = target.find('?');
        const std::string path(target.substr(0, q));
        const std::string method(request.method_string());

        if (port_ == Port::Admin) {
            if (path != "/metrics") return Respond({404, "not found"});
            if (method != "GET") return Respond({405, "method not allowed"}, "GET");
            Reply r{200, front_.metrics.Text(front_.service.DatabaseErrors())};
            return Respond(std::move(r), {}, "text/plain; version=0.0.4; charset=utf-8");
        }
        if (path == "/health") return Health();
        if (const char* allowed = Service::MethodFor(port_ == Port::Message, path)) {
            if (method != allowed) return Respond({405, "method not allowed"}, allowed);
            Request r;
            r.method = method;
            r.path = path;
            if (q != std::string_view::npos) r.query = std::string(target.substr(q + 1));
            const auto type = request[http::field::content_type];
            r.contentType = std::string(type.data(), type.size());
            r.client = client_;
            r.body = std::move(parser_->get().body());
            if (front_.quickReadsInline && Service::IsQuickRead(r)) return Respond(Handle(front_.service, r));
            return RunOnWorker([r = std::move(r), this](Service& service) { return Handle(service, r); });
        }
        if (port_ == Port::Map && front_.webRoot) {
            if (method != "GET" && method != "HEAD") return Respond({405, "method not allowed"}, "GET, HEAD");
            const auto encoding = request[http::field::accept_encoding];
            const auto file =
                front_.webRoot->Find(target, std::string_view(encoding.data(), encoding.size()));
            if (!file) return Respond({404, "not found"});
            return SendFile(*file, method == "HEAD");
        }
        Respond({404, "not found"});
    }

    Reply Handle(Service& service, const Request& r) const {
        try {
            return port_ == Port::Message ? service.HandleMessage(r) : service.HandleMap(r);
        } catch (const std::exception& e) {
            Failures().Report("fault", std::string("request failed: ") + e.what());
            return {500, "server error"};
        }
    }

    template <typename Work>
    void RunOnWorker(Work&& work) {
        net::post(front_.workers,
                  [self = this->shared_from_this(), work = std::forward<Work>(work)]() mutable {
                      Reply reply = work(self->front_.service);
                      net::post(self->stream_.get_executor(), [self, reply = std::move(reply)]() mutable {
                          if (self->state_ == State::Closed) return;
                          self->Respond(std::move(reply));
                      });
                  });
    }

    // The database gets a short time to answer; the first of its answer and the deadline wins.
    void Health() {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        timer_.expires_after(Seconds(kHealthTimeout));
        timer_.async_wait([self = this->shared_from_this(), answered](beast::error_code ec) {
            if (ec || answered->exchange(true) || self->state_ == State::Closed) return;
            self->Respond({503, "database not answering"});
        });
        net::post(front_.workers, [self = this->shared_from_this(), answered] {
            Reply reply = self->front_.service.Health();
            net::post(self->stream_.get_executor(), [self, answered, reply = std::move(reply)]() mutable {
                if (answered->exchange(true) || self->state_ == State::Closed) return;
                self->timer_.cancel();
                self->Respond(std::move(reply));
            });
        });
    }

    bool KeepAlive() const { return !front_.stopping && parser_ && parser_->get().keep_alive(); }

    void Respond(Reply reply, const std::string& allow = {},
                 const char* contentType = "text/plain; charset=utf-8") {
        auto response = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(reply.status), parser_ ? parser_->get().version() : 11);
        response->set(http::field::content_type, contentType);
        if (!allow.empty()) response->set(http::field::allow, allow);
        if (reply.retryAfter > 0) response->set(http::field::retry_after, std::to_string(reply.retryAfter));
        response->body() = std::move(reply.body);
        response->keep_alive(KeepAlive());
        response->prepare_payload();
        Send(std::move(response), !KeepAlive(), reply.status);
    }

    void SendFile(const StaticFile& file, bool headOnly) {
        const auto& request = parser_->get();
        const auto setHeaders = [&](auto& response) {
            response.set(http::field::content_type, file.contentType);
            response.set(http::field::cache_control, file.cacheControl);
            response.set(http::field::vary, "Accept-Encoding");
            if (!file.encoding.empty()) response.set(http::field::content_encoding, file.encoding);
            response.keep_alive(KeepAlive());
        };
        if (headOnly) {
            auto response =
                std::make_shared<http::response<http::empty_body>>(http::status::ok, request.version());
            setHeaders(*response);
            response->content_length(file.size);
            return Send(std::move(response), !KeepAlive(), 200);
        }
        http::file_body::value_type body;
        beast::error_code ec;
        body.open(file.path.c_str(), beast::file_mode::scan, ec);
        if (ec) return Respond({404, "not found"});
        auto response = std::make_shared<http::response<http::file_body>>(
            std::piecewise_construct, std::make_tuple(std::move(body)),
            std::make_tuple(http::status::ok, request.version()));
        setHeaders(*response);
        response->prepare_payload();
        Send(std::move(response), !KeepAlive(), 200);
    }

    template <typename Response>
    void Send(std::shared_ptr<Response> response, bool close, int status) {
        Log(status);
        state_ = State::Writing;
        Tcp().expires_after(Seconds(kWriteTimeout));
        http::async_write(stream_, *response,
                          [self = this->shared_from_this(), response, close](beast::error_code ec, size_t) {
                              if (ec || self->state_ == State::Closed) return self->CloseNow();
                              if (close) return self->Linger();
                              self->WaitForNextRequest();
                          });
    }

    // A request answered before it was read to its end (a limit, an error): stop sending, read
    // and drop what the client still sends for a moment, then close, so that the answer is not
    // lost to a reset. Nothing read here is kept.
    void Linger() {
        state_ = State::Closed;
        beast::error_code ec;
        Tcp().socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec) return CloseNow();
        Tcp().expires_after(Seconds(kLingerTime));
        Drain();
    }

    void Drain() {
        Tcp().async_read_some(net::buffer(scratch_),
                              [self = this->shared_from_this()](beast::error_code ec, size_t) {
                                  if (ec) {
                                      self->Tcp().close();
                                      return;
                                  }
                                  self->Drain();
                              });
    }

    void Refuse(int status, const char* why) {
        parser_.reset();
        state_ = State::Working;
        Reply r{status, why};
        auto response =
            std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), 11);
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->body() = why;
        response->keep_alive(false);
        response->prepare_payload();
        buffer_.clear();
        buffer_.shrink_to_fit();
        Send(std::move(response), true, status);
    }

    void Log(int status) {
        const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
        std::string method = "-", path = "-", names;
        if (parser_) {
            const auto& request = parser_->get();
            method = Printable(
                std::string_view(request.method_string().data(), request.method_string().size()), 16);
            const std::string_view target(request.target().data(), request.target().size());
            const size_t q = target.find('?');
            path = Printable(target.substr(0, q), 200);
            if (q != std::string_view::npos) names = Printable(ParameterNames(target.substr(q + 1)), 100);
        }
        front_.metrics.CountRequest(PortName(port_), parser_ ? RouteLabel(path) : "other", status, seconds);
        char ms[32];
        std::snprintf(ms, sizeof ms, " %d %.1fms", status, seconds * 1000.0);
        LogLine(LogTime() + " " + PortName(port_) + " " + (client_.empty() ? peer_ : client_) + " " + method +
                " " + path + names + ms);
    }

    void CloseNow() {
        if (state_ == State::Closed && !Tcp().socket().is_open()) return;
        state_ = State::Closed;
        timer_.cancel();
        beast::error_code ec;
        Tcp().socket().shutdown(tcp::socket::shutdown_both, ec);
        Tcp().close();
    }

    Front& front_;
    Port port_;
    Stream stream_;
    std::string peer_;
    std::string client_;
    net::steady_timer timer_;
    beast::flat_buffer buffer_{kHeadLimit + 4096};
    std::optional<http::request_parser<http::string_body>> parser_;
    State state_ = State::Handshake;
    bool timedOut_ = false;
    Clock::time_point started_ = Clock::now();
    std::array<char, 4096> scratch_{};
    std::list<std::weak_ptr<SessionBase>>::iterator entry_;
    bool registered_ = false;
};

// Accepts connections on one port for as long as it is open.
class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(Front& front, Port port)
        : front_(front), port_(port), acceptor_(*front.loops.front()), retry_(acceptor_.get_executor()) {}

    // False with the reason logged when the address cannot be bound.
    bool Bind(const std::string& host, int& port) {
        beast::error_code ec;
        const auto address = net::ip::make_address(host, ec);
        if (ec) {
            std::fprintf(stderr, "not an address: %s\n", host.c_str());
            return false;
        }
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
        acceptor_.open(endpoint.protocol(), ec);
        if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        // The system's largest backlog, so that a burst of new clients waits in the kernel.
        if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
        if (ec) {
            std::fprintf(stderr, "cannot listen on %s port %d: %s\n", host.c_str(), port,
                         ec.message().c_str());
            return false;
        }
        port = acceptor_.local_endpoint().port();
        return true;
    }

    void Accept() {
        acceptor_.async_accept(front_.NextLoop(),
                               [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                                   self->OnAccept(ec, std::move(socket));
                               });
    }

    void Close() {
        net::post(acceptor_.get_executor(), [self = shared_from_this()] {
            beast::error_code ec;
            self->retry_.cancel();
            self->acceptor_.close(ec);
        });
    }

private:
    void OnAccept(beast::error_code ec, tcp::socket socket) {
        if (!acceptor_.is_open() || front_.stopping) return;
        if (ec) {
            // Out of file descriptors, say: try again shortly instead of spinning.
            Failures().Report("accept", "cannot accept connections: " + ec.message());
            retry_.expires_after(std::chrono::milliseconds(50));
            retry_.async_wait([self = shared_from_this()](beast::error_code e) {
                if (!e) self->Accept();
            });
            return;
        }
        Accept();
        beast::error_code peerError;
        const auto remote = socket.remote_endpoint(peerError);
        if (peerError) return;
        std::string peer = remote.address().to_string();
        if (remote.address().is_v6() && remote.address().to_v6().is_v4_mapped())
            peer = net::ip::make_address_v4(net::ip::v4_mapped, remote.address().to_v6()).to_string();
        if (!front_.TakeAddressSlot(peer)) {
            front_.metrics.ConnectionRefused();
            Failures().Report("cap", "closed connections over the per-address cap, last from " + peer);
            socket.close(peerError);
            return;
        }
        socket.set_option(tcp::no_delay(true), peerError);
        if (port_ == Port::Admin) {
            std::make_shared<Session<beast::tcp_stream>>(front_, port_, beast::tcp_stream(std::move(socket)),
                                                         std::move(peer))
                ->Start();
        } else {
            std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(
                front_, port_, beast::ssl_stream<beast::tcp_stream>(std::move(socket), front_.tls),
                std::move(peer))
                ->Start();
        }
    }

    Front& front_;
    Port port_;
    tcp::acceptor acceptor_;
    net::steady_timer retry_;
};

}  // namespace

int Serve(const Settings& settings, Service& service, Store& store, const sigset_t& stopSignals) {
    Front front(settings, service);
    if (!SetUpTls(front.tls, settings)) return 1;
    if (!settings.webRoot.empty()) {
        front.webRoot = WebRoot::Open(settings.webRoot);
        if (!front.webRoot) {
            std::fprintf(stderr, "the web root %s is not a folder\n", settings.webRoot.c_str());
            return 1;
        }
    }
    auto maps = std::make_shared<Listener>(front, Port::Map);
    auto messages = std::make_shared<Listener>(front, Port::Message);
    auto admin = std::make_shared<Listener>(front, Port::Admin);
    int mapPort = settings.mapPort;
    int messagePort = settings.messagePort;
    int adminPort = settings.adminPort;
    if (!maps->Bind(settings.bind, mapPort) || !messages->Bind(settings.bind, messagePort) ||
        !admin->Bind(settings.adminBind, adminPort)) {
        return 1;
    }
    maps->Accept();
    messages->Accept();
    admin->Accept();

    // The loops keep running while a request is away on a worker and nothing else is pending.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    std::vector<std::thread> threads;
    keepRunning.reserve(front.loops.size());
    threads.reserve(front.loops.size());
    for (auto& loop : front.loops) {
        keepRunning.push_back(net::make_work_guard(*loop));
        threads.emplace_back([&io = *loop] {
            for (;;) {
                try {
                    io.run();
                    return;
                } catch (const std::exception& e) {
                    LogLine(LogTime() + " request failed: " + e.what());
                }
            }
        });
    }

    // Old write counters go once a minute.
    std::mutex pruneMutex;
    std::condition_variable pruneWake;
    bool pruneStop = false;
    std::thread pruner([&] {
        std::unique_lock lock(pruneMutex);
        while (!pruneWake.wait_for(lock, std::chrono::minutes(1), [&] { return pruneStop; })) {
            try {
                store.PruneHits(static_cast<int64_t>(std::time(nullptr)) - 2 * 3600);
            } catch (const StoreError& e) {
                Failures().Report("prune", std::string("store failure: ") + e.what());
            }
        }
    });

    std::printf("ready map_port=%d message_port=%d admin_port=%d\n", mapPort, messagePort, adminPort);
    std::fflush(stdout);
    std::fprintf(stderr, "serving maps on %s:%d, messages on %s:%d, metrics on %s:%d\n",
                 settings.bind.c_str(), mapPort, settings.bind.c_str(), messagePort,
                 settings.adminBind.c_str(), adminPort);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    const auto stopAt = Clock::now();
    // Whatever holds the process up (a database that does not answer), it ends in time; every
    // answered write is already committed.
    std::thread([] {
        std::this_thread::sleep_for(kShutdownDeadline);
        LogLine(LogTime() + " stopped (deadline)");
        std::_Exit(0);
    }).detach();
    LogLine(LogTime() + " stopping: finishing the requests in flight");
    front.stopping = true;
    maps->Close();
    messages->Close();
    admin->Close();
    for (const auto& s : front.LiveSessions()) s->Stop();
    while (front.metrics.OpenConnections() > 0 && Clock::now() - stopAt < kShutdownGrace)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const auto& s : front.LiveSessions()) s->ForceClose();
    const auto closeBy = Clock::now() + std::chrono::milliseconds(500);
    while (front.metrics.OpenConnections() > 0 && Clock::now() < closeBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (auto& loop : front.loops) loop->stop();
    for (auto& t : threads) t.join();
    front.workers.stop();
    front.workers.join();
    {
        std::lock_guard lock(pruneMutex);
        pruneStop = true;
    }
    pruneWake.notify_all();
    pruner.join();
    LogLine(LogTime() + " stopped");
    return 0;
}

}  // namespace mapserver
