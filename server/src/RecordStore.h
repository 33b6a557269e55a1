#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Database.h"
#include "WordFilter.h"

namespace mapserver {

// The verified records in the database: per map key, each author's fastest checked win, and the
// tickets of records being checked. Several server processes may share it (PostgreSQL).
class RecordStore {
public:
    struct Entry {
        int64_t rank = 0;
        std::string author;
        int64_t timeMs = 0;
    };
    struct Ticket {
        enum State { Checking = 0, Accepted = 1, Refused = 2 } state = Checking;
        int64_t rank = 0;
        int64_t timeMs = 0;
        std::string reason;
        int64_t createdAt = 0;
    };

    // `filter` is the map authors' word filter: a record whose author name it catches is kept
    // and ranked for its author, and left out of everyone else's list, as such a map is.
    RecordStore(std::function<std::unique_ptr<Connection>()> open, const WordFilter& filter);

    void AddTicket(const std::string& ticket, const std::string& mapKey, const std::string& author,
                   int64_t now);
    void SetVerdict(const std::string& ticket, const Ticket& verdict);
    std::optional<Ticket> GetTicket(const std::string& ticket);
    void PruneTickets(int64_t before);

    // Keeps the record when it is the author's fastest on the map; the author's rank there now.
    int64_t Keep(const std::string& mapKey, const std::string& author, int64_t timeMs, int64_t now);
    std::vector<Entry> Top(const std::string& mapKey, int count);
    // The author's own record on the map and its rank, or nothing.
    std::optional<Entry> Own(const std::string& mapKey, const std::string& author);

    // The stored community maps whose document names itself `documentId` (its "mapId"), oldest
    // first. Documents stored since the last look are read once and remembered by their id.
    std::vector<int64_t> MapsWithDocumentId(const std::string& documentId);

private:
    int64_t RankOf(Connection& c, const std::string& mapKey, const SqlRow& own);
    ConnectionPool pool_;
    const WordFilter& filter_;
};

// The key records of one author are kept under: the author name case-folded.
std::string AuthorKey(const std::string& author);

}  // namespace mapserver
