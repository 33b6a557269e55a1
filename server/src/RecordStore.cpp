#include "RecordStore.h"

#include <nlohmann/json.hpp>

#include "Text.h"

namespace mapserver {

namespace {

constexpr const char* kIndexedThrough = "records_documents_indexed";
constexpr int64_t kIndexBatch = 200;

}  // namespace

std::string AuthorKey(const std::string& author) {
    return FoldCase(author);
}

RecordStore::RecordStore(std::function<std::unique_ptr<Connection>()> open, const WordFilter& filter)
    : pool_(std::move(open)), filter_(filter) {}

void RecordStore::AddTicket(const std::string& ticket, const std::string& mapKey, const std::string& author,
                            int64_t now) {
    auto c = pool_.Acquire();
    c->Run(Sql::RecordTicketInsert, {ticket, mapKey, author, now});
}

void RecordStore::SetVerdict(const std::string& ticket, const Ticket& verdict) {
    auto c = pool_.Acquire();
    c->Run(Sql::RecordTicketSet,
           {ticket, int64_t{verdict.state}, verdict.rank, verdict.timeMs, verdict.reason});
}

std::optional<RecordStore::Ticket> RecordStore::GetTicket(const std::string& ticket) {
    auto c = pool_.Acquire();
    const auto rows = c->Run(Sql::RecordTicketGet, {ticket});
    if (rows.empty()) return std::nullopt;
    Ticket t;
    const int64_t state = CellInt(rows[0], 0);
    t.state = state == 1 ? Ticket::Accepted : state == 2 ? Ticket::Refused : Ticket::Checking;
    t.rank = CellInt(rows[0], 1);
    t.timeMs = CellInt(rows[0], 2);
    t.reason = CellText(rows[0], 3);
    t.createdAt = CellInt(rows[0], 4);
    return t;
}

void RecordStore::PruneTickets(int64_t before) {
    auto c = pool_.Acquire();
    c->Run(Sql::RecordTicketsPrune, {before});
}

int64_t RecordStore::RankOf(Connection& c, const std::string& mapKey, const SqlRow& own) {
    const auto ahead = c.Run(Sql::RecordRank, {mapKey, CellInt(own, 0), CellInt(own, 1), CellInt(own, 2)});
    return (ahead.empty() ? 0 : CellInt(ahead[0], 0)) + 1;
}

int64_t RecordStore::Keep(const std::string& mapKey, const std::string& author, int64_t timeMs, int64_t now) {
    const std::string key = AuthorKey(author);
    const int64_t filtered = filter_.Matches(author) ? 1 : 0;
    auto c = pool_.Acquire();
    int64_t rank = 0;
    InWriteTransaction(
        *c,
        [&] {
            c->Run(Sql::RecordKeep, {mapKey, author, key, timeMs, filtered, now});
            const auto own = c->Run(Sql::RecordOwn, {mapKey, key});
            rank = own.empty() ? 0 : RankOf(*c, mapKey, own[0]);
        },
        true);
    return rank;
}

std::vector<RecordStore::Entry> RecordStore::Top(const std::string& mapKey, int count) {
    auto c = pool_.Acquire();
    std::vector<Entry> out;
    for (const auto& row : c->Run(Sql::RecordTop, {mapKey, int64_t{count}}))
        out.push_back({static_cast<int64_t>(out.size()) + 1, CellText(row, 0), CellInt(row, 1)});
    return out;
}

std::optional<RecordStore::Entry> RecordStore::Own(const std::string& mapKey, const std::string& author) {
    auto c = pool_.Acquire();
    const auto own = c->Run(Sql::RecordOwn, {mapKey, AuthorKey(author)});
    if (own.empty()) return std::nullopt;
    return Entry{RankOf(*c, mapKey, own[0]), author, CellInt(own[0], 0)};
}

std::vector<int64_t> RecordStore::MapsWithDocumentId(const std::string& documentId) {
    auto c = pool_.Acquire();
    const auto through = c->Run(Sql::GetMeta, {std::string(kIndexedThrough)});
    int64_t last = through.empty() ? 0 : std::stoll(CellText(through[0], 0));
    for (;;) {
        const auto rows = c->Run(Sql::RecordDocumentsAfter, {last, kIndexBatch});
        if (rows.empty()) break;
        InWriteTransaction(*c, [&] {
            for (const auto& row : rows) {
                const auto doc = nlohmann::json::parse(CellText(row, 1), nullptr, false);
                const auto id = doc.is_object() ? doc.find("mapId") : doc.end();
                if (doc.is_object() && id != doc.end() && id->is_string())
                    c->Run(Sql::RecordDocumentIndex, {id->get<std::string>(), CellInt(row, 0)});
                last = CellInt(row, 0);
            }
            c->Run(Sql::SetMeta, {std::string(kIndexedThrough), std::to_string(last)});
        });
        if (static_cast<int64_t>(rows.size()) < kIndexBatch) break;
    }
    std::vector<int64_t> maps;
    for (const auto& row : c->Run(Sql::RecordDocumentFind, {documentId})) maps.push_back(CellInt(row, 0));
    return maps;
}

}  // namespace mapserver
