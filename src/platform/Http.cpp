#include "platform/Http.h"
#include "platform/HttpTransport.h"

#include <curl/curl.h>

#include <memory>
#include <unordered_map>

#include "platform/Log.h"
#include "platform/SharedLibrary.h"

namespace ml {

namespace {

// libcurl is opened with the first request instead of with the program: it brings some thirty
// libraries of its own (TLS, Kerberos, LDAP, ...) whose loading would slow every start and whose
// pages would stay in memory through a run that never goes online.
struct CurlLibrary {
    bool ok = false;
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_global_cleanup) global_cleanup = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
};

CurlLibrary OpenCurl() {
    CurlLibrary c;
    void* h = OpenLibrary("libcurl.so.4", "http: cannot load libcurl");
    if (!h) return c;
    c.ok = BindFunction(h, "curl_global_init", c.global_init) &&
           BindFunction(h, "curl_global_cleanup", c.global_cleanup) &&
           BindFunction(h, "curl_easy_init", c.easy_init) &&
           BindFunction(h, "curl_easy_setopt", c.easy_setopt) &&
           BindFunction(h, "curl_easy_getinfo", c.easy_getinfo) &&
           BindFunction(h, "curl_easy_cleanup", c.easy_cleanup) &&
           BindFunction(h, "curl_easy_strerror", c.easy_strerror) &&
           BindFunction(h, "curl_slist_append", c.slist_append) &&
           BindFunction(h, "curl_slist_free_all", c.slist_free_all) &&
           BindFunction(h, "curl_multi_init", c.multi_init) &&
           BindFunction(h, "curl_multi_add_handle", c.multi_add_handle) &&
           BindFunction(h, "curl_multi_remove_handle", c.multi_remove_handle) &&
           BindFunction(h, "curl_multi_perform", c.multi_perform) &&
           BindFunction(h, "curl_multi_info_read", c.multi_info_read) &&
           BindFunction(h, "curl_multi_cleanup", c.multi_cleanup);
    if (!c.ok) Log::Warning("http: the libcurl found lacks functions the game uses");
    return c;  // the library stays loaded for the run
}

// nullptr when libcurl cannot be used: every request then fails with a reason.
const CurlLibrary* Curl() {
    static const CurlLibrary library = OpenCurl();
    return library.ok ? &library : nullptr;
}

struct Transfer {
    Pending<HttpReply> result;
    std::string body;
    std::string postFields;
    curl_slist* headers = nullptr;
    bool tooBig = false;
    size_t cap = 0;
    char error[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (headers) Curl()->slist_free_all(headers);
    }
};

struct Client {
    CURLM* multi = nullptr;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers;
    HttpSettings settings;

    ~Client() { Close(); }

    CURLM* Multi() {
        if (!multi) {
            Curl()->global_init(CURL_GLOBAL_DEFAULT);
            multi = Curl()->multi_init();
        }
        return multi;
    }

    void Finish(CURL* easy, HttpReply reply) {
        auto it = transfers.find(easy);
        if (it == transfers.end()) return;
        std::unique_ptr<Transfer> t = std::move(it->second);
        transfers.erase(it);
        Curl()->multi_remove_handle(multi, easy);
        Curl()->easy_cleanup(easy);
        t->result.Complete(std::move(reply));
    }

    void Close() {
        while (!transfers.empty()) Finish(transfers.begin()->first, {false, 0, {}, "cancelled"});
        if (multi) {
            Curl()->multi_cleanup(multi);
            multi = nullptr;
            Curl()->global_cleanup();
        }
    }
};

Client& TheClient() {
    static Client client;
    return client;
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->body.size() + n > t->cap) {
        t->tooBig = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

}  // namespace

Pending<HttpReply> HttpTransport::StartRequest(const std::string& url, const PostBody* post) {
    Client& c = TheClient();
    auto t = std::make_unique<Transfer>();
    Pending<HttpReply> result = t->result;
    const CurlLibrary* curl = Curl();
    if (!curl) {
        result.Complete({false, 0, {}, "no HTTP library"});
        return result;
    }
    CURL* easy = curl->easy_init();
    if (!easy) {
        result.Complete({false, 0, {}, "cannot start a request"});
        return result;
    }
    t->cap = c.settings.maxReplyBytes;
    curl->easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl->easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!c.settings.caFile.empty()) curl->easy_setopt(easy, CURLOPT_CAINFO, c.settings.caFile.c_str());
    curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, c.settings.connectTimeoutMs);
    curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, c.settings.totalTimeoutMs);
    curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
    curl->easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error);
    curl->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->cap));
    if (post) {
        t->postFields = post->bytes;
        t->headers = curl->slist_append(nullptr, ("Content-Type: " + post->contentType).c_str());
        curl->easy_setopt(easy, CURLOPT_POST, 1L);
        curl->easy_setopt(easy, CURLOPT_POSTFIELDS, t->postFields.data());
        curl->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->postFields.size()));
        if (t->headers) curl->easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    }
    if (curl->multi_add_handle(c.Multi(), easy) != CURLM_OK) {
        curl->easy_cleanup(easy);
        result.Complete({false, 0, {}, "cannot start a request"});
        return result;
    }
    c.transfers.emplace(easy, std::move(t));
    return result;
}

HttpSettings& HttpTransport::Settings() {
    return TheClient().settings;
}

namespace {

bool IsHttpStatus(long status) {
    return status >= 100 && status <= 599;
}

}  // namespace

void Http::Poll() {
    Client& c = TheClient();
    if (!c.multi || c.transfers.empty()) return;
    int running = 0;
    const CurlLibrary* curl = Curl();  // loaded: a transfer runs
    curl->multi_perform(c.multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl->multi_info_read(c.multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        auto it = c.transfers.find(easy);
        if (it == c.transfers.end()) continue;
        Transfer& t = *it->second;
        HttpReply reply;
        curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
        if (msg->data.result == CURLE_OK && !IsHttpStatus(reply.status)) {
            // libcurl lets a broken status line through ("HTTP/200 OK" reads as status 0).
            reply.error = "reply without a valid status line";
        } else if (msg->data.result == CURLE_OK) {
            reply.ok = true;
            reply.body = std::move(t.body);
        } else {
            reply.error = t.tooBig
                              ? "reply over the size cap"
                              : std::string(t.error[0] ? t.error : curl->easy_strerror(msg->data.result));
        }
        c.Finish(easy, std::move(reply));
    }
}

size_t Http::InFlight() {
    return TheClient().transfers.size();
}

void Http::Shutdown() {
    TheClient().Close();
}

}  // namespace ml
