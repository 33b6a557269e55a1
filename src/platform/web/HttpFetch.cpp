#include <emscripten/fetch.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Http.h"
#include "platform/HttpTransport.h"

// The browser's transport for Http: each request is one fetch of the page's own browser, which
// checks certificates itself. Replies arrive from the browser's event loop between frames; they
// are kept until the next Poll and completed there, on the main thread, as on the desktop.
namespace ml {

namespace {

struct Transfer {
    Pending<HttpReply> result;
    std::string postFields;
    std::string contentType;
    const char* headers[3] = {"Content-Type", nullptr, nullptr};
    emscripten_fetch_t* fetch = nullptr;  // once emscripten_fetch has returned it
};

struct Client {
    // By the transfer each fetch names as its user data: a fetch that fails at once finishes
    // inside emscripten_fetch, before its handle is returned.
    std::unordered_map<Transfer*, std::unique_ptr<Transfer>> transfers;
    std::deque<std::pair<Pending<HttpReply>, HttpReply>> done;
    HttpSettings settings;
    bool starting = false;  // within emscripten_fetch: the caller closes a fetch that finished

    void Close() {
        // Closing a fetch in flight calls its error handler, which finds no transfer any more.
        auto closing = std::move(transfers);
        transfers.clear();
        for (auto& [key, t] : closing) {
            t->result.Complete({false, 0, {}, "cancelled"});
            if (t->fetch) emscripten_fetch_close(t->fetch);
        }
        while (!done.empty()) {
            done.front().first.Complete(std::move(done.front().second));
            done.pop_front();
        }
    }
};

Client& TheClient() {
    static Client client;
    return client;
}

// Called by the browser for every end of a request: a reply of any status, or none. Also called
// by emscripten_fetch_close for a fetch still in flight, whose transfer is gone by then.
void Finished(emscripten_fetch_t* fetch) {
    Client& c = TheClient();
    auto it = c.transfers.find(static_cast<Transfer*>(fetch->userData));
    if (it == c.transfers.end()) return;
    HttpReply reply;
    reply.status = fetch->status;
    const bool answered = fetch->readyState == 4 && fetch->status != 0;
    if (!answered) {
        reply.status = 0;
        reply.error = "no reply (connection failed or timed out)";
    } else if (fetch->numBytes > c.settings.maxReplyBytes) {
        reply.error = "reply over the size cap";
    } else {
        reply.ok = true;
        if (fetch->data && fetch->numBytes > 0) reply.body.assign(fetch->data, size_t(fetch->numBytes));
    }
    c.done.emplace_back(it->second->result, std::move(reply));
    c.transfers.erase(it);
    if (!c.starting) emscripten_fetch_close(fetch);
}

}  // namespace

Pending<HttpReply> HttpTransport::StartRequest(const std::string& url, const PostBody* post) {
    Client& c = TheClient();
    auto t = std::make_unique<Transfer>();
    Pending<HttpReply> result = t->result;
    if (url.rfind("https://", 0) != 0) {
        result.Complete({false, 0, {}, "only https requests are made"});
        return result;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(c.settings.totalTimeoutMs);
    attr.onsuccess = Finished;
    attr.onerror = Finished;
    if (post) {
        std::strcpy(attr.requestMethod, "POST");
        t->postFields = post->bytes;
        t->contentType = post->contentType;
        t->headers[1] = t->contentType.c_str();
        attr.requestData = t->postFields.data();
        attr.requestDataSize = t->postFields.size();
        attr.requestHeaders = t->headers;
    } else {
        std::strcpy(attr.requestMethod, "GET");
    }
    Transfer* key = t.get();
    attr.userData = key;
    c.transfers.emplace(key, std::move(t));
    c.starting = true;
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    c.starting = false;
    auto it = c.transfers.find(key);
    if (it == c.transfers.end()) {
        emscripten_fetch_close(fetch);  // it failed at once: its reply waits in `done`
        return result;
    }
    if (!fetch) {
        c.transfers.erase(it);
        result.Complete({false, 0, {}, "cannot start a request"});
        return result;
    }
    it->second->fetch = fetch;
    return result;
}

HttpSettings& HttpTransport::Settings() {
    return TheClient().settings;
}

void Http::Poll() {
    Client& c = TheClient();
    while (!c.done.empty()) {
        auto [result, reply] = std::move(c.done.front());
        c.done.pop_front();
        result.Complete(std::move(reply));
    }
}

size_t Http::InFlight() {
    Client& c = TheClient();
    return c.transfers.size() + c.done.size();
}

void Http::Shutdown() {
    TheClient().Close();
}

}  // namespace ml
