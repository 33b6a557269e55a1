#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "maps/Replay.h"
#include "platform/Http.h"

// One community map of a list reply, as the server sends it.
struct OnlineMapInformation2 {
    std::string map_name;
    std::string author;
    std::string description;
    int32_t views = 0;
    int32_t likes = 0;
    int32_t dislikes = 0;
    int32_t map_id = 0;
};

// One page of a list or search reply; a new one holds three empty records.
struct OnlineMapInformation {
    std::vector<OnlineMapInformation2> strData = std::vector<OnlineMapInformation2>(3);
};

// The kind of list; the request path is the value's name.
enum class DataType : int { popular = 0, most_recent = 1, author = 2 };

enum class UploadResult { Duplicate, Success, Error };

// One line of a map's records: its place, who set it and the winning game time.
struct RecordEntry {
    int32_t rank = 0;
    std::string author;
    double time = 0;  // game seconds
};

// A map's records as the server lists them: the best times, best first, and the asking author's
// own place when they have one.
struct MapRecords {
    std::vector<RecordEntry> top;
    std::optional<RecordEntry> own;
};

// Where a sent record stands on the server.
struct RecordStatus {
    // Failed: the record did not reach a verdict (no reply, an error, an unreadable answer).
    enum class State { Checking, Accepted, Refused, Failed };
    State state = State::Checking;
    std::string ticket;  // what the status requests ask about
    int32_t rank = 0;    // accepted: its place among the map's records
    double time = 0;     // accepted: its game seconds
    // Refused: the server's reason as it sent it (a short plain text); Failed: what went wrong,
    // translated for the player.
    std::string reason;
};

namespace Tools {

// The map service's base URL (misc false) or the message service's (misc true), both ending in
// "/". The host is the MARCHLANDS_MAP_SERVER setting (default 127.0.0.1, the local server that
// scripts/play starts); the ports are MARCHLANDS_MAP_SERVER_PORT (8964) and
// MARCHLANDS_MESSAGE_SERVER_PORT (9751).
std::string GetURL(bool misc);
// The text through UTF-8 and back: invalid UTF-8 sequences become U+FFFD, all else is unchanged.
std::string ConvertToUtf8(const std::string& str);

}  // namespace Tools

// The requests the game sends to the map server and the readings of their replies. Every value
// put into a query is percent-encoded; the addresses pass through Tools::ConvertToUtf8.
namespace MapServer {

// Rows a browser page shows; a list asks for one more to learn whether a next page exists.
inline constexpr int kPageSize = 5;

// What the map server accepts in an upload, in code points; it refuses longer texts, an empty
// name or author and control characters with a 400. The upload popup checks the same before
// sending.
inline constexpr size_t kMaxMapNameLength = 100;
inline constexpr size_t kMaxAuthorLength = 50;
inline constexpr size_t kMaxDescriptionLength = 1000;

// Code points of a UTF-8 text.
size_t CodePoints(const std::string& text);
// The text without leading and trailing spaces.
std::string Trim(const std::string& text);
// An author name as it is sent: backslashes to "/", quote marks to apostrophes, spaces trimmed.
std::string CleanAuthor(const std::string& author);
// Why the server would refuse this author name (as CleanAuthor makes it), translated for the
// player; empty when it may be sent.
std::string AuthorProblem(const std::string& author);
// Why the server would refuse these texts (as UploadForm sends them), translated for the
// player; empty when they may be sent.
std::string UploadProblem(const std::string& author, const std::string& mapName,
                          const std::string& description);
// A refusal's body as a reason the player can read: a short plain text (quotes around it
// dropped), else empty (an error page, a long or binary body).
std::string ReadableReason(const std::string& body);

std::string ListUrl(DataType type, int page);
std::string AuthorSearchUrl(const std::string& author, bool uncensored, int page);
std::string MapNameSearchUrl(const std::string& mapName, bool uncensored, int page);
std::string DownloadUrl(int32_t mapId, bool downloadedBefore);
std::string UploadUrl();
// The upload form's fields in order: author (backslashes to "/", quote marks to apostrophes,
// spaces trimmed, "-" when empty), map name (trimmed), description ("none" translated when
// empty), the document text.
std::vector<std::pair<std::string, std::string>> UploadForm(const std::string& author,
                                                            const std::string& mapName,
                                                            const std::string& description,
                                                            const std::string& documentText);
// mode 1 like, 2 dislike, 3 report.
std::string MetricsUrl(int mode, int32_t mapId);
// "Chinese" for a Chinese interface, else "English".
std::string NewsUrl(const std::string& languagePreference);

// --- verified records ---

// The largest replay the server takes, and the most records a map lists.
inline constexpr size_t kMaxRecordBytes = 1 << 20;
inline constexpr size_t kTopRecords = 10;
// Records replies are small; a longer one is not read.
inline constexpr size_t kMaxRecordsReplyBytes = 64 * 1024;

// A map's key on the server: "b<category>.<level>" for a built-in map, "c<server map id>" for a
// community map.
std::string BuiltInRecordKey(int category, int level);
std::string CommunityRecordKey(int32_t serverMapId);
// The key of the map a replay was played on; empty for a player map the server does not have
// (one not downloaded from it).
std::string RecordKeyOf(const Replay& replay);

std::string RecordsSubmitUrl(const std::string& author);
std::string RecordsStatusUrl(const std::string& ticket);
std::string RecordsGetUrl(const std::string& mapKey, const std::string& author);

// The answer to a sent record: its ticket while it is checked (or already its verdict), the
// server's reason for a refusal, or Failed with what went wrong.
RecordStatus ReadSubmitReply(const ml::HttpReply& reply);
// A status reply of 200; nothing when it cannot be read.
std::optional<RecordStatus> ReadStatusReply(const std::string& body);
// A records reply; nothing when it cannot be read (it is then not shown).
std::optional<MapRecords> ReadRecordsReply(const std::string& body);
// A record's game time as the lists show it: "1:04.3".
std::string RecordTime(double seconds);

// A list or search reply. False (and `page` unchanged) for an empty body or one that cannot be
// read.
bool ReadListReply(const std::string& body, OnlineMapInformation& page);
// A download reply: the map document text to store, or nothing when the body is too short.
// The caller checks that the text is a map document.
std::optional<std::string> ReadDownloadReply(const std::string& body);
// "duplicate" wins over "successful"; anything else failed.
UploadResult JudgeUploadReply(const std::string& body);
// The news message, or nothing when the body is too short.
std::optional<std::string> ReadNewsReply(const std::string& body);

}  // namespace MapServer
