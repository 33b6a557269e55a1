#include "Database.h"

#include <array>
#include <ctime>
#include <regex>

namespace mapserver {

namespace {

// Columns of one listing row, in the order MapListing is read.
#define LISTING "SELECT id, map_name, author, description, views, likes, dislikes FROM maps "
// Maps that moderation has not hidden (0 open, 3 kept by the operator after reports).
#define VISIBLE "moderation IN (0, 3)"
#define LISTING_SCORE "SELECT id, map_name, author, description, views, likes, dislikes, score FROM maps "
#define POPULAR_ORDER " ORDER BY score DESC, views DESC, id DESC"

struct Statement {
    const char* postgres;
    const char* sqlite;  // nullptr: the PostgreSQL text with ?n for $n
};

const std::array<Statement, static_cast<size_t>(Sql::Count_)> kStatements = {{
    // InsertMap
    {"INSERT INTO maps (map_name, author, description, name_key, author_key, filtered, team_map, created_at)"
     " VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (map_name, author) DO NOTHING RETURNING id",
     nullptr},
    // InsertDocument
    {"INSERT INTO documents (map_id, json_data) VALUES ($1, $2)", nullptr},
    // ListPopular (the score last: it keys the next page)
    {LISTING_SCORE "WHERE " VISIBLE " AND filtered = 0" POPULAR_ORDER " LIMIT $1 OFFSET $2", nullptr},
    // ListRecent
    {LISTING "WHERE " VISIBLE " AND filtered = 0 ORDER BY id DESC LIMIT $1 OFFSET $2", nullptr},
    // ListByAuthor
    {LISTING "WHERE " VISIBLE " AND filtered = 0 ORDER BY author_key, id DESC LIMIT $1 OFFSET $2", nullptr},
    // SearchAuthor: the "_uncensored" search, which skips the word filter
    {LISTING "WHERE " VISIBLE " AND strpos(author_key, $1) > 0" POPULAR_ORDER " LIMIT $2 OFFSET $3",
     LISTING "WHERE " VISIBLE " AND instr(author_key, ?1) > 0" POPULAR_ORDER " LIMIT ?2 OFFSET ?3"},
    // SearchName
    {LISTING "WHERE " VISIBLE " AND strpos(name_key, $1) > 0" POPULAR_ORDER " LIMIT $2 OFFSET $3",
     LISTING "WHERE " VISIBLE " AND instr(name_key, ?1) > 0" POPULAR_ORDER " LIMIT ?2 OFFSET ?3"},
    // SearchAuthorListed: the plain search, which walks the popular index and stops at a full page
    {LISTING "WHERE " VISIBLE " AND filtered = 0 AND strpos(author_key, $1) > 0" POPULAR_ORDER
             " LIMIT $2 OFFSET $3",
     LISTING "WHERE " VISIBLE " AND filtered = 0 AND instr(author_key, ?1) > 0" POPULAR_ORDER
             " LIMIT ?2 OFFSET ?3"},
    // SearchNameListed
    {LISTING "WHERE " VISIBLE " AND filtered = 0 AND strpos(name_key, $1) > 0" POPULAR_ORDER
             " LIMIT $2 OFFSET $3",
     LISTING "WHERE " VISIBLE " AND filtered = 0 AND instr(name_key, ?1) > 0" POPULAR_ORDER
             " LIMIT ?2 OFFSET ?3"},
    // GetDocument
    {"SELECT d.json_data FROM documents d JOIN maps m ON m.id = d.map_id WHERE m.id = $1 AND m." VISIBLE,
     nullptr},
    // CountView
    {"UPDATE maps SET views = views + 1 WHERE id = $1", nullptr},
    // AddLike
    {"UPDATE maps SET likes = likes + 1, score = score + 1 WHERE id = $1 AND " VISIBLE " RETURNING id",
     nullptr},
    // AddDislike
    {"UPDATE maps SET dislikes = dislikes + 1, score = score - 1 WHERE id = $1 AND " VISIBLE " RETURNING id",
     nullptr},
    // AddReport
    {"INSERT INTO reports (map_id, client, created_at) SELECT id, CAST($2 AS TEXT), CAST($3 AS BIGINT) FROM "
     "maps WHERE id = $1 AND " VISIBLE " ON CONFLICT DO NOTHING",
     nullptr},
    // RecountReports
    {"UPDATE maps SET reports = (SELECT COUNT(*) FROM reports WHERE map_id = $1), moderation = CASE WHEN"
     " moderation = 0 AND team_map = 0 AND (SELECT COUNT(*) FROM reports WHERE map_id = $1) >= $2 THEN 1"
     " ELSE moderation END"
     " WHERE id = $1 RETURNING moderation",
     nullptr},
    // GetMessage
    {"SELECT body FROM messages WHERE language = $1", nullptr},
    // SetMessage
    {"INSERT INTO messages (language, body) VALUES ($1, $2) ON CONFLICT (language) DO UPDATE SET body ="
     " excluded.body",
     nullptr},
    // RateHit
    {"INSERT INTO rate_hits (client, kind, window_start, hits) VALUES ($1, $2, $3, 1) ON CONFLICT (client, "
     "kind,"
     " window_start) DO UPDATE SET hits = rate_hits.hits + 1 RETURNING hits",
     nullptr},
    // PruneRates
    {"DELETE FROM rate_hits WHERE window_start < $1", nullptr},
    // GetMeta
    {"SELECT value FROM meta WHERE key = $1", nullptr},
    // SetMeta
    {"INSERT INTO meta (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = excluded.value",
     nullptr},
    // AllTexts
    {"SELECT m.id, m.map_name, m.author, m.description, m.filtered, d.json_data FROM maps m LEFT JOIN"
     " documents d ON d.map_id = m.id ORDER BY m.id",
     nullptr},
    // SetFiltered
    {"UPDATE maps SET filtered = $2 WHERE id = $1", nullptr},
    // MapCount
    {"SELECT COUNT(*) FROM maps", nullptr},
    // Reported
    {"SELECT id, map_name, author, reports, moderation, views, likes, dislikes FROM maps WHERE reports > 0 OR"
     " moderation IN (1, 2) ORDER BY CASE WHEN moderation = 1 THEN 0 ELSE 1 END, reports DESC, id",
     nullptr},
    // SetModeration
    {"UPDATE maps SET moderation = $2 WHERE id = $1 RETURNING id", nullptr},
    // DeleteMap
    {"DELETE FROM maps WHERE id = $1 RETURNING id", nullptr},
    // Totals
    {"SELECT COUNT(*), COALESCE(SUM(CASE WHEN " VISIBLE " THEN 1 ELSE 0 END), 0), COALESCE(SUM(CASE WHEN"
     " moderation IN (1, 2) THEN 1 ELSE 0 END), 0), COALESCE(SUM(filtered), 0), COALESCE(SUM(views), 0),"
     " COALESCE(SUM(likes), 0), COALESCE(SUM(dislikes), 0), COALESCE(SUM(reports), 0) FROM maps",
     nullptr},
    // GetMap
    {"SELECT id, map_name, author, description, views, likes, dislikes, reports, moderation, filtered, "
     "team_map,"
     " created_at FROM maps WHERE id = $1",
     nullptr},
    // ListPopularAfter: the rows after a known row of the popular order (score, views, id), so
    // that a deep page walks the index from there instead of counting from the top
    {LISTING_SCORE "WHERE " VISIBLE " AND filtered = 0 AND (score, views, id) < ($1, $2, $3)" POPULAR_ORDER
                   " LIMIT $4 OFFSET $5",
     nullptr},
    // ListRecentAfter
    {LISTING "WHERE " VISIBLE " AND filtered = 0 AND id < $1 ORDER BY id DESC LIMIT $2 OFFSET $3", nullptr},
    // RecordTicketInsert
    {"INSERT INTO record_tickets (ticket, state, map_key, author, created_at) VALUES ($1, 0, $2, $3, $4)",
     nullptr},
    // RecordTicketSet: the verdict (1 accepted, 2 refused)
    {"UPDATE record_tickets SET state = $2, rank = $3, time_ms = $4, reason = $5 WHERE ticket = $1", nullptr},
    // RecordTicketGet
    {"SELECT state, rank, time_ms, reason, created_at FROM record_tickets WHERE ticket = $1", nullptr},
    // RecordTicketsPrune
    {"DELETE FROM record_tickets WHERE created_at < $1", nullptr},
    // RecordKeep: an author's record on a map is their fastest
    {"INSERT INTO records (map_key, author, author_key, time_ms, filtered, created_at) VALUES ($1, $2, $3, "
     "$4,"
     " $5, $6) ON CONFLICT (map_key, author_key) DO UPDATE SET author = excluded.author, time_ms ="
     " excluded.time_ms, filtered = excluded.filtered, created_at = excluded.created_at WHERE "
     "excluded.time_ms"
     " < records.time_ms",
     nullptr},
    // RecordTop
    {"SELECT author, time_ms FROM records WHERE map_key = $1 AND filtered = 0 ORDER BY time_ms, created_at, "
     "id"
     " LIMIT $2",
     nullptr},
    // RecordOwn
    {"SELECT time_ms, created_at, id FROM records WHERE map_key = $1 AND author_key = $2", nullptr},
    // RecordRank: the listed records ahead of one
    {"SELECT COUNT(*) FROM records WHERE map_key = $1 AND filtered = 0 AND (time_ms < $2 OR (time_ms = $2 AND"
     " (created_at < $3 OR (created_at = $3 AND id < $4))))",
     nullptr},
    // RecordDocumentsAfter: stored documents not yet indexed by their own map id
    {"SELECT map_id, json_data FROM documents WHERE map_id > $1 ORDER BY map_id LIMIT $2", nullptr},
    // RecordDocumentIndex
    {"INSERT INTO record_documents (document_id, map_id) VALUES ($1, $2) ON CONFLICT DO NOTHING", nullptr},
    // RecordDocumentFind
    {"SELECT map_id FROM record_documents WHERE document_id = $1 ORDER BY map_id", nullptr},
}};

// Numbered schema steps; a database records the ones it has. {ID} is the map id column.
const std::vector<const char*> kMigrations = {
    // 1: maps, reports, news messages, rate counters, server facts
    "CREATE TABLE maps ("
    " id {ID},"
    " map_name TEXT NOT NULL,"
    " author TEXT NOT NULL,"
    " description TEXT NOT NULL,"
    " name_key TEXT NOT NULL,"
    " author_key TEXT NOT NULL,"
    " views BIGINT NOT NULL DEFAULT 0,"
    " likes BIGINT NOT NULL DEFAULT 0,"
    " dislikes BIGINT NOT NULL DEFAULT 0,"
    " reports BIGINT NOT NULL DEFAULT 0,"
    " score BIGINT NOT NULL DEFAULT 0,"
    " filtered INTEGER NOT NULL DEFAULT 0,"
    " moderation INTEGER NOT NULL DEFAULT 0,"
    " team_map INTEGER NOT NULL DEFAULT 0,"
    " created_at BIGINT NOT NULL,"
    " UNIQUE (map_name, author));"
    // Documents apart, so that listing rows stay small and pages deep into a list stay fast.
    "CREATE TABLE documents ("
    " map_id INTEGER PRIMARY KEY REFERENCES maps (id) ON DELETE CASCADE,"
    " json_data TEXT NOT NULL);"
    "CREATE INDEX maps_popular ON maps (score DESC, views DESC, id DESC{LISTING_COLUMNS}) WHERE " VISIBLE
    " AND filtered = 0;"
    "CREATE INDEX maps_recent ON maps (id DESC{LISTING_COLUMNS}) WHERE " VISIBLE
    " AND filtered = 0;"
    "CREATE INDEX maps_author ON maps (author_key, id DESC);"
    "CREATE TABLE reports ("
    " map_id INTEGER NOT NULL REFERENCES maps (id) ON DELETE CASCADE,"
    " client TEXT NOT NULL,"
    " created_at BIGINT NOT NULL,"
    " PRIMARY KEY (map_id, client));"
    "CREATE TABLE messages (language TEXT PRIMARY KEY, body TEXT NOT NULL);"
    "CREATE TABLE rate_hits ("
    " client TEXT NOT NULL,"
    " kind TEXT NOT NULL,"
    " window_start BIGINT NOT NULL,"
    " hits INTEGER NOT NULL,"
    " PRIMARY KEY (client, kind, window_start));"
    "CREATE INDEX rate_hits_window ON rate_hits (window_start);"
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
    // 2: verified records (the fastest checked win per author and map), the tickets of records
    // being checked, and community maps found by the id inside their document
    "CREATE TABLE records ("
    " id {ID},"
    " map_key TEXT NOT NULL,"
    " author TEXT NOT NULL,"
    " author_key TEXT NOT NULL,"
    " time_ms BIGINT NOT NULL,"
    " filtered INTEGER NOT NULL DEFAULT 0,"
    " created_at BIGINT NOT NULL,"
    " UNIQUE (map_key, author_key));"
    "CREATE INDEX records_board ON records (map_key, filtered, time_ms, created_at, id);"
    "CREATE TABLE record_tickets ("
    " ticket TEXT PRIMARY KEY,"
    " state INTEGER NOT NULL,"
    " map_key TEXT NOT NULL,"
    " author TEXT NOT NULL,"
    " rank BIGINT,"
    " time_ms BIGINT,"
    " reason TEXT,"
    " created_at BIGINT NOT NULL);"
    "CREATE INDEX record_tickets_age ON record_tickets (created_at);"
    "CREATE TABLE record_documents ("
    " document_id TEXT NOT NULL,"
    " map_id BIGINT NOT NULL,"
    " PRIMARY KEY (document_id, map_id));",
};

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
    return s;
}

}  // namespace

int64_t CellInt(const SqlRow& row, size_t i) {
    if (i >= row.size() || !row[i]) return 0;
    return std::stoll(*row[i]);
}

std::string CellText(const SqlRow& row, size_t i) {
    if (i >= row.size() || !row[i]) return "";
    return *row[i];
}

std::string StatementText(Sql id, Dialect dialect) {
    const Statement& s = kStatements[static_cast<size_t>(id)];
    if (dialect == Dialect::Postgres) return s.postgres;
    if (s.sqlite) return s.sqlite;
    static const std::regex placeholder(R"(\$([0-9]+))");
    return std::regex_replace(s.postgres, placeholder, "?$1");
}

std::function<std::unique_ptr<Connection>()> ConnectionFactory(const std::string& database) {
    if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0) {
        return [database] { return OpenPostgres(database); };
    }
    if (database.rfind("postgres:", 0) == 0) {
        const std::string conninfo = database.substr(9);
        return [conninfo] { return OpenPostgres(conninfo); };
    }
    const std::string path = database.rfind("sqlite:", 0) == 0 ? database.substr(7) : database;
    return [path] { return OpenSqlite(path); };
}

ConnectionPool::Lease ConnectionPool::Acquire() {
    for (;;) {
        std::unique_ptr<Connection> c;
        {
            std::lock_guard lock(mutex_);
            if (idle_.empty()) break;
            c = std::move(idle_.back());
            idle_.pop_back();
        }
        if (c->StillConnected()) return Lease(*this, std::move(c));
    }
    return Lease(*this, open_());
}

void ConnectionPool::DropIdle() {
    std::vector<std::unique_ptr<Connection>> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(idle_);
}

void ConnectionPool::Return(std::unique_ptr<Connection> c) {
    if (!c || !c->IsUsable()) return;
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(c));
}

void InWriteTransaction(Connection& c, const std::function<void()>& work, bool durable) {
    c.BeginWrite(durable);
    try {
        work();
        c.Commit();
    } catch (...) {
        try {
            c.Rollback();
        } catch (const StoreError&) {
        }
        throw;
    }
}

namespace {

const char* kVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)";

int ReadVersion(Connection& c) {
    const auto rows = c.Query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    return rows.empty() ? 0 : static_cast<int>(CellInt(rows[0], 0));
}

}  // namespace

int NewestSchemaVersion() {
    return static_cast<int>(kMigrations.size());
}

void Migrate(Connection& c) {
    InWriteTransaction(c, [&] {
        if (c.GetDialect() == Dialect::Postgres) {
            c.Execute("SELECT pg_advisory_xact_lock(8964)");  // one server migrates at a time
        }
        c.Execute(kVersionTable);
        const int have = ReadVersion(c);
        if (have > NewestSchemaVersion()) {
            throw StoreError("the database has schema version " + std::to_string(have) +
                             ", newer than this server knows (" + std::to_string(NewestSchemaVersion()) +
                             ")");
        }
        const std::string id = c.GetDialect() == Dialect::Postgres
                                   ? "INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                                   : "INTEGER PRIMARY KEY AUTOINCREMENT";
        // SQLite reads a whole page of a list from its index alone; PostgreSQL keeps index rows
        // small (it limits their size) and reads the short table rows.
        const std::string listing = c.GetDialect() == Dialect::Postgres
                                        ? ""
                                        : ", map_name, author, description, views, likes, dislikes, "
                                          "name_key, author_key, moderation, filtered";
        for (int version = have + 1; version <= NewestSchemaVersion(); ++version) {
            c.Execute(
                ReplaceAll(ReplaceAll(kMigrations[version - 1], "{ID}", id), "{LISTING_COLUMNS}", listing));
            c.Execute("INSERT INTO schema_migrations (version, applied_at) VALUES (" +
                      std::to_string(version) + ", " +
                      std::to_string(static_cast<long long>(std::time(nullptr))) + ")");
        }
    });
}

}  // namespace mapserver
