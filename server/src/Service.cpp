#include "Service.h"

#include <cstdint>
#include <limits>

#include "Log.h"
#include "Records.h"

namespace mapserver {

namespace {

Reply Bad(const std::string& why) {
    return {400, "bad request: " + why};
}

Reply NotFound() {
    return {404, "no such map"};
}

// A required number parameter; nothing when absent or not a number in range.
std::optional<long long> Number(const Params& params, const char* name, long long max) {
    const auto it = params.find(name);
    if (it == params.end()) return std::nullopt;
    return ParseCount(it->second, max);
}

const std::string* Find(const Params& params, const char* name) {
    const auto it = params.find(name);
    return it == params.end() ? nullptr : &it->second;
}

constexpr long long kMaxMapId = std::numeric_limits<int32_t>::max();

}  // namespace

Service::Service(Store& store, const TemplateList& templates, const Limits& limits)
    : store_(store), templates_(templates), limits_(limits), reads_(limits.requestsPerMinute) {}

const char* Service::MethodFor(bool messageService, std::string_view path) {
    if (path == "/messages_get") return "GET";  // the map port serves the news too
    if (messageService) return nullptr;
    if (const char* records = Records::MethodFor(path)) return records;
    if (path == "/upload_map") return "POST";
    for (const char* p : {"/popular", "/most_recent", "/author", "/author_uncensored", "/map_name",
                          "/map_name_uncensored", "/get_map_new", "/add_metrics_new"}) {
        if (path == p) return "GET";
    }
    return nullptr;
}

bool Service::IsQuickRead(const Request& request) {
    const std::string& path = request.path;
    if (request.method != "GET") return false;
    const bool list = path == "/popular" || path == "/most_recent" || path == "/author";
    if (!list && path != "/messages_get" && path != "/get_map_new") return false;
    const auto params = ParseForm(request.query);
    if (!params) return true;  // answered with a 400 at once
    if (path == "/get_map_new") {
        const std::string* downloaded = Find(*params, "downloaded");
        return downloaded && *downloaded == "1";  // a first download counts a view: a write
    }
    if (!list) return true;
    if (path == "/author" && Find(*params, "author")) return false;  // a search
    const auto offset = Number(*params, "item_index", kMaxItemIndex);
    return !offset || *offset < kQuickListDepth;
}

bool Service::OverLimit(const std::string& client, const char* kind, int limit, int64_t window) {
    const int64_t now = clock();
    return store_.CountHit(client, kind, now - now % window) > limit;
}

Reply Service::Guarded(const std::function<Reply()>& handle) {
    try {
        return handle();
    } catch (const StoreError& e) {
        ++databaseErrors_;
        if (e.kind == StoreError::StorageFull) {
            Failures().Report("full", std::string("storage full: ") + e.what());
            return {507,
                    "storage full: the server cannot take new maps or ratings right now, try again later"};
        }
        Failures().Report(e.kind == StoreError::ConnectionLost ? "lost" : "store",
                          std::string("store failure: ") + e.what());
        return {503, "server busy, try again"};
    }
}

Reply Service::Health() {
    return Guarded([&]() -> Reply {
        store_.Ping();
        return {200, "ok"};
    });
}

Reply Service::HandleMap(const Request& request) {
    return Guarded([&] { return MapRoute(request); });
}

Reply Service::HandleMessage(const Request& request) {
    return Guarded([&] { return MessageRoute(request); });
}

Reply Service::MapRoute(const Request& request) {
    const std::string& path = request.path;
    // The browser build asks for the news on the origin it was loaded from.
    if (path == "/messages_get") return MessageRoute(request);
    const char* method = MethodFor(false, path);
    if (!method) return {404, "not found"};
    if (request.method != method) return {405, "method not allowed"};
    if (Records::MethodFor(path))
        return records ? records->Handle(request)
                       : Reply{503, "verified records are not kept on this server"};
    const bool isUpload = path == "/upload_map";
    const bool isMetrics = path == "/add_metrics_new";
    const bool isDownload = path == "/get_map_new";
    const bool isList = !isUpload && !isMetrics && !isDownload;

    if (isUpload) {
        if (OverLimit(request.client, "upload", limits_.uploadsPerHour, 3600))
            return {429, "too many uploads: please wait a while before sharing another map"};
        return Upload(request);
    }
    if (isMetrics) {
        if (OverLimit(request.client, "metrics", limits_.metricsPerMinute, 60))
            return {429, "too many ratings"};
    } else if (const int64_t wait = reads_.Take(request.client, clock()); wait > 0) {
        return {429, "too many requests", wait};
    }
    const auto params = ParseForm(request.query);
    if (!params) return Bad("unreadable query");
    if (isList) return List(path, *params);
    if (isDownload) return Download(*params);
    return Metrics(*params, request.client);
}

Reply Service::List(const std::string& path, const Params& params) {
    const auto offset = Number(params, "item_index", kMaxItemIndex);
    if (!offset) return Bad("item_index");
    const auto count = Number(params, "count", 999999999999999999LL);  // any size is cut to a page
    if (!count || *count < 1) return Bad("count");
    const long long page = std::min(*count, kMaxPageCount);

    if (path == "/popular") return {200, WriteListReply(store_.List(ListKind::Popular, *offset, page))};
    if (path == "/most_recent")
        return {200, WriteListReply(store_.List(ListKind::MostRecent, *offset, page))};

    const bool byAuthor = path.rfind("/author", 0) == 0;
    const bool uncensored = path.find("_uncensored") != std::string::npos;
    const std::string* text = Find(params, byAuthor ? "author" : "map_name");
    if (!text) {
        if (path == "/author") return {200, WriteListReply(store_.List(ListKind::Author, *offset, page))};
        return Bad(byAuthor ? "author" : "map_name");
    }
    if (CodePointCount(*text) > kMaxMapNameLength) return Bad("search text too long");
    const auto maps = store_.Search(byAuthor ? SearchField::Author : SearchField::MapName, *text, uncensored,
                                    *offset, page);
    return {200, WriteListReply(maps)};
}

Reply Service::Download(const Params& params) {
    const auto mapId = Number(params, "map_id", kMaxMapId);
    if (!mapId) return Bad("map_id");
    const auto downloaded = Number(params, "downloaded", 1);
    if (!downloaded) return Bad("downloaded");
    const auto document = store_.Download(*mapId, *downloaded == 0);
    if (!document) return NotFound();
    return {200, WriteDownloadReply(*document)};
}

Reply Service::Metrics(const Params& params, const std::string& client) {
    const auto mode = Number(params, "mode", 3);
    if (!mode || *mode < 1) return Bad("mode");
    const auto mapId = Number(params, "map_id", kMaxMapId);
    if (!mapId) return Bad("map_id");
    if (!store_.AddMetric(*mapId, static_cast<int>(*mode), client)) return NotFound();
    return {200, "\"counted\""};
}

Reply Service::Upload(const Request& request) {
    if (request.bodyTooLarge || request.body.size() > limits_.maxBody) return {413, "request body too large"};
    if (request.contentType.rfind("application/x-www-form-urlencoded", 0) != 0) return Bad("expected a form");
    const auto params = ParseForm(request.body);
    if (!params) return Bad("unreadable form");
    const std::string* author = Find(*params, "author");
    const std::string* mapName = Find(*params, "map_name");
    const std::string* description = Find(*params, "description");
    const std::string* document = Find(*params, "json_data");
    if (!author || !mapName || !description || !document) return Bad("missing field");
    // These replies are shown to the player as they are.
    const std::pair<const std::string*, const char*> texts[] = {
        {mapName, "map name"}, {author, "author name"}, {description, "description"}};
    for (const auto& [text, what] : texts) {
        if (HasControlCharacter(*text))
            return {400, std::string("The ") + what +
                             " can't contain line breaks, tabs or other control characters."};
    }
    if (author->empty() || CodePointCount(*author) > kMaxAuthorLength)
        return {400,
                "The author name must be 1 to " + std::to_string(kMaxAuthorLength) + " characters long."};
    if (mapName->empty() || CodePointCount(*mapName) > kMaxMapNameLength)
        return {400, "The map name must be 1 to " + std::to_string(kMaxMapNameLength) + " characters long."};
    if (CodePointCount(*description) > kMaxDescriptionLength)
        return {400, "The description can be at most " + std::to_string(kMaxDescriptionLength) +
                         " characters long."};
    if (document->size() > limits_.maxDocument) return {413, "json_data too large"};
    if (const auto problem = CheckMapDocument(*document, templates_); !problem.empty()) return Bad(problem);

    const auto id = store_.Upload({*mapName, *author, *description, *document, false});
    if (!id) return {200, "\"duplicate: this map name and author are taken\""};
    return {200, "\"upload successful: map " + std::to_string(*id) + "\""};
}

Reply Service::MessageRoute(const Request& request) {
    if (request.path != "/messages_get") return {404, "not found"};
    if (request.method != "GET") return {405, "method not allowed"};
    if (const int64_t wait = reads_.Take(request.client, clock()); wait > 0)
        return {429, "too many requests", wait};
    const auto params = ParseForm(request.query);
    if (!params) return Bad("unreadable query");
    const std::string* language = Find(*params, "language");
    const std::string chosen = language ? *language : "English";
    if (chosen.empty() || chosen.size() > kMaxLanguageLength) return Bad("language");
    return {200, WriteNewsReply(store_.Message(chosen))};
}

}  // namespace mapserver
