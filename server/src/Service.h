#pragma once

#include <atomic>
#include <ctime>
#include <functional>
#include <string>

#include "MapDocument.h"
#include "RateLimiter.h"
#include "Settings.h"
#include "Store.h"
#include "Text.h"

namespace mapserver {

class Records;

// One request as the services see it, apart from the HTTP library.
struct Request {
    std::string method;
    std::string path;
    std::string query;  // raw, without '?'
    std::string body;
    std::string contentType;
    std::string client;  // the client's address
    bool bodyTooLarge = false;
};

struct Reply {
    int status = 200;
    std::string body;
    int64_t retryAfter = 0;  // seconds, sent as Retry-After on a 429
};

// The map service and the message service: checks each request, applies the rate limits and
// the server's rules, and writes the reply in the form the game reads. A request that fails a
// check changes no map, count or message.
class Service {
public:
    Service(Store& store, const TemplateList& templates, const Limits& limits);

    // Database failures become 503 "server busy" (507 "storage full" for writes on a full
    // disk); they never escape.
    Reply HandleMap(const Request& request);
    Reply HandleMessage(const Request& request);
    // 200 when the database answers, else 503.
    Reply Health();

    // The method a path of a service takes, or nullptr when the service has no such path.
    static const char* MethodFor(bool messageService, std::string_view path);
    // True for a read that costs a few index steps and writes nothing: the first pages of the
    // plain lists, the news and a repeated download. On a local database the event loop answers
    // these itself instead of handing them to a worker and back; searches, deep pages and
    // writes, whose time depends on the data or on locks, always go to the workers.
    static bool IsQuickRead(const Request& request);

    int64_t DatabaseErrors() const { return databaseErrors_; }

    // The verified records' routes (Records.h); answered 503 without.
    Records* records = nullptr;

    // Seconds since the epoch; replaceable so that tests can move time.
    std::function<int64_t()> clock = [] { return static_cast<int64_t>(std::time(nullptr)); };

private:
    Reply Guarded(const std::function<Reply()>& handle);
    Reply MapRoute(const Request& request);
    Reply MessageRoute(const Request& request);
    Reply List(const std::string& path, const Params& params);
    Reply Download(const Params& params);
    Reply Metrics(const Params& params, const std::string& client);
    Reply Upload(const Request& request);
    // Writes are counted in the database, so that every server process on it sees them.
    bool OverLimit(const std::string& client, const char* kind, int limit, int64_t window);

    Store& store_;
    const TemplateList& templates_;
    Limits limits_;
    RateLimiter reads_;
    std::atomic<int64_t> databaseErrors_ = 0;
};

}  // namespace mapserver
