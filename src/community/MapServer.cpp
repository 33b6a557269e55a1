#include "community/MapServer.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/Http.h"
#include "platform/Log.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"

using Json = nlohmann::json;

namespace Tools {

std::string GetURL(bool misc) {
    auto setting = [](const char* name, const char* fallback) {
        const char* v = std::getenv(name);
        return std::string(v && *v ? v : fallback);
    };
    std::string host = setting("MARCHLANDS_MAP_SERVER", "127.0.0.1");
    std::string port = misc ? setting("MARCHLANDS_MESSAGE_SERVER_PORT", "9751")
                            : setting("MARCHLANDS_MAP_SERVER_PORT", "8964");
    return "https://" + host + ":" + port + "/";
}

std::string ConvertToUtf8(const std::string& str) {
    static const std::string kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(str.size());
    size_t i = 0;
    while (i < str.size()) {
        auto c = static_cast<unsigned char>(str[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool good = len > 0 && i + len <= str.size();
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; good && k < len; ++k) {
            auto cc = static_cast<unsigned char>(str[i + k]);
            if ((cc >> 6) != 0x2) good = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (good && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                     (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
            good = false;
        if (good) {
            out.append(str, i, len);
            i += len;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

}  // namespace Tools

namespace MapServer {

namespace {

const char* TypeName(DataType type) {
    switch (type) {
        case DataType::popular:
            return "popular";
        case DataType::most_recent:
            return "most_recent";
        case DataType::author:
            return "author";
    }
    return "popular";
}

std::string Value(const std::string& text) {
    return ml::Http::EncodeQueryValue(text);
}

std::string Address(const std::string& pathAndQuery) {
    return Tools::ConvertToUtf8(Tools::GetURL(false) + pathAndQuery);
}

std::string Paging(int page, int count) {
    return "&item_index=" + std::to_string(kPageSize * page) + "&count=" + std::to_string(count);
}

// Between the first and the last character; nothing for fewer than two characters.
std::optional<std::string> Unwrap(const std::string& body) {
    if (body.size() < 2) return std::nullopt;
    return body.substr(1, body.size() - 2);
}

bool ReadInt(const Json& o, const char* key, int32_t& out) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    if (!it->is_number_integer()) return false;
    if (it->is_number_unsigned()) {
        if (it->get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)) return false;
    } else {
        int64_t v = it->get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) return false;
    }
    out = it->get<int32_t>();
    return true;
}

bool ReadText(const Json& o, const char* key, std::string& out) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

}  // namespace

std::string ListUrl(DataType type, int page) {
    return Address(std::string(TypeName(type)) + "?item_index=" + std::to_string(kPageSize * page) +
                   "&count=6");
}

std::string AuthorSearchUrl(const std::string& author, bool uncensored, int page) {
    return Address(std::string("author") + (uncensored ? "_uncensored" : "") + "?author=" + Value(author) +
                   Paging(page, 6));
}

std::string MapNameSearchUrl(const std::string& mapName, bool uncensored, int page) {
    return Address(std::string("map_name") + (uncensored ? "_uncensored" : "") +
                   "?map_name=" + Value(mapName) + Paging(page, 7));
}

std::string DownloadUrl(int32_t mapId, bool downloadedBefore) {
    return Address("get_map_new?map_id=" + Value(std::to_string(mapId)) +
                   "&downloaded=" + (downloadedBefore ? "1" : "0"));
}

std::string UploadUrl() {
    return Address("upload_map");
}

std::vector<std::pair<std::string, std::string>> UploadForm(const std::string& author,
                                                            const std::string& mapName,
                                                            const std::string& description,
                                                            const std::string& documentText) {
    std::string a = CleanAuthor(author);
    if (a.empty()) a = "-";
    std::string d = description.empty() ? Tools::TranslateText("none") : description;
    return {{"author", a}, {"map_name", Trim(mapName)}, {"description", d}, {"json_data", documentText}};
}

size_t CodePoints(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

namespace {

bool HasControlCharacter(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

std::string CleanAuthor(const std::string& author) {
    std::string a = author;
    Tools::ReplaceAll(a, "\\", "/");
    Tools::ReplaceAll(a, "\"", "'");
    return Trim(a);
}

std::string AuthorProblem(const std::string& author) {
    const std::string a = Trim(author);
    if (a.empty()) return Tools::TranslateText("Enter an author name.");
    if (CodePoints(a) > kMaxAuthorLength)
        return Tools::Format(Tools::TranslateText("The author name is too long (at most {0} characters)."),
                             {std::to_string(kMaxAuthorLength)});
    if (HasControlCharacter(a))
        return Tools::TranslateText("Names and descriptions cannot hold line breaks or tabs.");
    return {};
}

std::string UploadProblem(const std::string& author, const std::string& mapName,
                          const std::string& description) {
    using Tools::Format;
    using Tools::TranslateText;
    const std::string a = Trim(author), n = Trim(mapName);
    if (a.empty()) return TranslateText("Enter an author name.");
    if (n.empty()) return TranslateText("The map needs a name before it can be uploaded.");
    if (CodePoints(n) > kMaxMapNameLength)
        return Format(TranslateText("The map's name is too long (at most {0} characters)."),
                      {std::to_string(kMaxMapNameLength)});
    if (CodePoints(a) > kMaxAuthorLength)
        return Format(TranslateText("The author name is too long (at most {0} characters)."),
                      {std::to_string(kMaxAuthorLength)});
    if (CodePoints(description) > kMaxDescriptionLength)
        return Format(TranslateText("The description is too long (at most {0} characters)."),
                      {std::to_string(kMaxDescriptionLength)});
    if (HasControlCharacter(a) || HasControlCharacter(n) || HasControlCharacter(description))
        return TranslateText("Names and descriptions cannot hold line breaks or tabs.");
    return {};
}

std::string ReadableReason(const std::string& body) {
    std::string reason = body;
    if (reason.size() >= 2 && reason.front() == '"' && reason.back() == '"')
        reason = reason.substr(1, reason.size() - 2);
    reason = Trim(reason);
    constexpr size_t kLongestReason = 160;
    if (reason.empty() || reason.size() > kLongestReason || reason.find('<') != std::string::npos ||
        HasControlCharacter(reason))
        return {};
    return Tools::ConvertToUtf8(reason);
}

// ---------------------------------------------------------------- verified records

std::string BuiltInRecordKey(int category, int level) {
    return "b" + std::to_string(category) + "." + std::to_string(level);
}

std::string CommunityRecordKey(int32_t serverMapId) {
    return "c" + std::to_string(serverMapId);
}

std::string RecordKeyOf(const Replay& replay) {
    if (!replay.playerMap) {
        if (replay.category < 0 || replay.level < 0) return {};
        return BuiltInRecordKey(replay.category, replay.level);
    }
    if (replay.mapId.empty() || MyPlayerPrefs::GetInt(PrefKeys::IsOnlineMap(replay.mapId)) == 0) return {};
    const int32_t serverId = MyPlayerPrefs::GetInt(PrefKeys::MapIdOfMap(replay.mapId));
    return serverId > 0 ? CommunityRecordKey(serverId) : std::string();
}

std::string RecordsSubmitUrl(const std::string& author) {
    return Address("records_submit?author=" + Value(author));
}

std::string RecordsStatusUrl(const std::string& ticket) {
    return Address("records_status?ticket=" + Value(ticket));
}

std::string RecordsGetUrl(const std::string& mapKey, const std::string& author) {
    return Address("records_get?map=" + Value(mapKey) + "&author=" + Value(author));
}

namespace {

constexpr size_t kMaxTicketLength = 64;
constexpr double kLongestRecord = 1e7;  // game seconds; far beyond any replay

bool IsTicket(const std::string& t) {
    if (t.empty() || t.size() > kMaxTicketLength) return false;
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool ReadRank(const Json& o, int32_t& rank) {
    int32_t r = 0;  // a missing rank stays 0: not a place
    if (!ReadInt(o, "rank", r) || r < 1) return false;
    rank = r;
    return true;
}

bool ReadTime(const Json& o, double& time) {
    auto it = o.find("time");
    if (it == o.end() || !it->is_number()) return false;
    const double t = it->get<double>();
    if (!std::isfinite(t) || t < 0 || t > kLongestRecord) return false;
    time = t;
    return true;
}

// A name from the server as it may be shown: valid UTF-8, no control characters, no longer
// than an author name may be.
std::string ShownName(const std::string& text) {
    std::string clean = Tools::ConvertToUtf8(text);
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    std::string out;
    size_t points = 0;
    for (size_t i = 0; i < clean.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(clean[i]) & 0xC0) != 0x80;
        if (starts && ++points > kMaxAuthorLength) break;
        out += clean[i];
    }
    return Trim(out);
}

std::optional<RecordEntry> ReadRecordEntry(const Json& o, bool withAuthor) {
    if (!o.is_object()) return std::nullopt;
    RecordEntry e;
    if (!ReadRank(o, e.rank) || !ReadTime(o, e.time)) return std::nullopt;
    if (withAuthor) {
        auto a = o.find("author");
        if (a == o.end() || !a->is_string()) return std::nullopt;
        e.author = ShownName(a->get<std::string>());
    }
    return e;
}

Json ParseSmall(const std::string& body) {
    if (body.size() > kMaxRecordsReplyBytes) return Json(Json::value_t::discarded);
    return Json::parse(body, nullptr, false);
}

RecordStatus Failed(const std::string& why) {
    RecordStatus s;
    s.state = RecordStatus::State::Failed;
    s.reason = Tools::TranslateText(why);
    return s;
}

}  // namespace

std::optional<RecordStatus> ReadStatusReply(const std::string& body) {
    const Json doc = ParseSmall(body);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto state = doc.find("state");
    if (state == doc.end() || !state->is_string()) return std::nullopt;
    RecordStatus s;
    const std::string name = state->get<std::string>();
    if (name == "checking") {
        s.state = RecordStatus::State::Checking;
    } else if (name == "accepted") {
        s.state = RecordStatus::State::Accepted;
        if (!ReadRank(doc, s.rank) || !ReadTime(doc, s.time)) return std::nullopt;
    } else if (name == "refused") {
        s.state = RecordStatus::State::Refused;
        auto reason = doc.find("reason");
        if (reason != doc.end() && reason->is_string()) s.reason = ReadableReason(reason->get<std::string>());
    } else {
        return std::nullopt;
    }
    return s;
}

RecordStatus ReadSubmitReply(const ml::HttpReply& reply) {
    if (reply.status == 0) return Failed("Cannot reach the map server.");
    if (reply.status == 413) return Failed("The replay is too big for the map server.");
    if (reply.status == 429) return Failed("The map server is busy. Try again in a minute.");
    if (reply.status == 503) {
        // Busy with other checks, or a server that keeps no records: it says which.
        const std::string why = ReadableReason(reply.body);
        if (why.empty()) return Failed("The map server is busy. Try again in a minute.");
        RecordStatus s = Failed("");
        s.reason = Tools::Format(Tools::TranslateText("The map server answered with an error: {0}"), {why});
        return s;
    }
    if (!reply.ok) return Failed("The map server answered with an error.");
    if (reply.status == 400) {
        RecordStatus s;
        s.state = RecordStatus::State::Refused;
        s.reason = ReadableReason(reply.body);
        return s;
    }
    if (reply.status != 200 && reply.status != 202) return Failed("The map server answered with an error.");
    std::optional<RecordStatus> s = ReadStatusReply(reply.body);
    if (!s) return Failed("The map server answered with an error.");
    if (s->state == RecordStatus::State::Checking) {
        const Json doc = ParseSmall(reply.body);
        auto ticket = doc.find("ticket");
        if (ticket == doc.end() || !ticket->is_string() || !IsTicket(ticket->get<std::string>()))
            return Failed("The map server answered with an error.");
        s->ticket = ticket->get<std::string>();
    }
    return *s;
}

std::optional<MapRecords> ReadRecordsReply(const std::string& body) {
    const Json doc = ParseSmall(body);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto list = doc.find("records");
    if (list == doc.end() || !list->is_array()) return std::nullopt;
    MapRecords out;
    for (const Json& r : *list) {
        if (out.top.size() == kTopRecords) break;
        std::optional<RecordEntry> e = ReadRecordEntry(r, true);
        if (!e) return std::nullopt;
        out.top.push_back(std::move(*e));
    }
    auto own = doc.find("own");
    if (own != doc.end() && !own->is_null()) {
        out.own = ReadRecordEntry(*own, false);
        if (!out.own) return std::nullopt;
    }
    return out;
}

std::string RecordTime(double seconds) {
    const long tenths = std::isfinite(seconds) && seconds > 0 ? std::lround(seconds * 10) : 0;
    const long total = tenths / 10;
    char text[40];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld.%ld", total / 3600, total / 60 % 60, total % 60,
                      tenths % 10);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld.%ld", total / 60, total % 60, tenths % 10);
    return text;
}

std::string MetricsUrl(int mode, int32_t mapId) {
    return Address("add_metrics_new?mode=" + Value(std::to_string(mode)) +
                   "&map_id=" + Value(std::to_string(mapId)));
}

std::string NewsUrl(const std::string& languagePreference) {
    return Tools::GetURL(true) +
           "messages_get?language=" + (languagePreference == "Chinese" ? "Chinese" : "English");
}

bool ReadListReply(const std::string& body, OnlineMapInformation& page) {
    if (body.empty()) return false;
    std::optional<std::string> inner = Unwrap(body);
    if (!inner) return false;
    Tools::ReplaceAll(*inner, "'", "\"");
    Json doc = Json::parse(*inner, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    auto list = doc.find("strData");
    if (list == doc.end() || !list->is_array()) return false;
    OnlineMapInformation read;
    read.strData.clear();
    for (const Json& r : *list) {
        if (!r.is_object()) return false;
        OnlineMapInformation2 m;
        if (!ReadText(r, "map_name", m.map_name) || !ReadText(r, "author", m.author) ||
            !ReadText(r, "description", m.description) || !ReadInt(r, "views", m.views) ||
            !ReadInt(r, "likes", m.likes) || !ReadInt(r, "dislikes", m.dislikes) ||
            !ReadInt(r, "map_id", m.map_id))
            return false;
        read.strData.push_back(std::move(m));
    }
    page = std::move(read);
    return true;
}

std::optional<std::string> ReadDownloadReply(const std::string& body) {
    std::optional<std::string> text = Unwrap(body);
    if (!text) return std::nullopt;
    Tools::ReplaceAll(*text, "\\\\\\\"", "'");
    Tools::ReplaceAll(*text, "\\\"", "\"");
    return text;
}

UploadResult JudgeUploadReply(const std::string& body) {
    ml::Log::Info(body);
    if (body.find("duplicate") != std::string::npos) return UploadResult::Duplicate;
    if (body.find("successful") != std::string::npos) return UploadResult::Success;
    return UploadResult::Error;
}

std::optional<std::string> ReadNewsReply(const std::string& body) {
    return Unwrap(body);
}

}  // namespace MapServer
