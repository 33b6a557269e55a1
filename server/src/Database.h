#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace mapserver {

// A failure of the database (connection lost, disk full, busy for too long).
struct StoreError : std::runtime_error {
    enum Kind {
        Failed,          // anything else: busy, a constraint, a bug
        StorageFull,     // the disk (or the database's quota) is full; reads still work
        ConnectionLost,  // the database cannot be reached, or the connection broke
    };
    explicit StoreError(const std::string& what, Kind k = Failed) : std::runtime_error(what), kind(k) {}
    Kind kind;
};

// Every statement the server runs. The texts live in Database.cpp, written once with $1..$n
// placeholders; each connection prepares a statement on its first use and keeps it.
enum class Sql {
    InsertMap,
    InsertDocument,
    ListPopular,
    ListRecent,
    ListByAuthor,
    SearchAuthor,
    SearchName,
    SearchAuthorListed,
    SearchNameListed,
    GetDocument,
    CountView,
    AddLike,
    AddDislike,
    AddReport,
    RecountReports,
    GetMessage,
    SetMessage,
    RateHit,
    PruneRates,
    GetMeta,
    SetMeta,
    AllTexts,
    SetFiltered,
    MapCount,
    Reported,
    SetModeration,
    DeleteMap,
    Totals,
    GetMap,
    ListPopularAfter,
    ListRecentAfter,
    // Verified records (RecordStore)
    RecordTicketInsert,
    RecordTicketSet,
    RecordTicketGet,
    RecordTicketsPrune,
    RecordKeep,
    RecordTop,
    RecordOwn,
    RecordRank,
    RecordDocumentsAfter,
    RecordDocumentIndex,
    RecordDocumentFind,
    Count_
};

using SqlValue = std::variant<int64_t, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;

int64_t CellInt(const SqlRow& row, size_t i);
std::string CellText(const SqlRow& row, size_t i);

enum class Dialect { Sqlite, Postgres };

// One statement text in the form a back end takes ($n for PostgreSQL, ?n for SQLite, and the
// few functions that differ).
std::string StatementText(Sql id, Dialect dialect);

// One connection to the store; used by one thread at a time.
class Connection {
public:
    virtual ~Connection() = default;
    virtual Dialect GetDialect() const = 0;
    // Runs statements without parameters (migrations, transaction control).
    virtual void Execute(const std::string& sql) = 0;
    // Runs one fixed statement without parameters and returns its rows.
    virtual std::vector<SqlRow> Query(const std::string& sql) = 0;
    // Runs one catalogued statement and returns its rows as texts (NULL as nothing).
    virtual std::vector<SqlRow> Run(Sql id, const std::vector<SqlValue>& params) = 0;
    // Starts a transaction that takes the write lock at once. A durable one is on disk when
    // Commit returns, even across a power loss (others survive a crashed process).
    virtual void BeginWrite(bool durable) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // False once the connection cannot be used any more; the pool then drops it.
    virtual bool IsUsable() const { return true; }
    // False when the database closed this idle connection (it restarted, or an operator ended
    // it); asked before a pooled connection is lent again.
    virtual bool StillConnected() { return true; }
    // A consistent copy of the whole database into a new file, while others go on using it.
    virtual void BackupTo(const std::string& path) = 0;
};

// Opens connections: "postgresql://..." or "postgres:<key=value ...>" for PostgreSQL, anything
// else (optionally "sqlite:<path>") as the path of an SQLite file. The text may hold a password
// and is never written to the log.
std::function<std::unique_ptr<Connection>()> ConnectionFactory(const std::string& database);

std::unique_ptr<Connection> OpenSqlite(const std::string& path);
std::unique_ptr<Connection> OpenPostgres(const std::string& conninfo);

// Connections shared by the worker threads: a thread borrows one for one request.
class ConnectionPool {
public:
    explicit ConnectionPool(std::function<std::unique_ptr<Connection>()> open) : open_(std::move(open)) {}

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> c) : pool_(pool), c_(std::move(c)) {}
        Lease(const Lease&) = delete;
        ~Lease() { pool_.Return(std::move(c_)); }
        Connection* operator->() { return c_.get(); }
        Connection& operator*() { return *c_; }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<Connection> c_;
    };

    // An idle connection that is still connected, else a new one (StoreError when it cannot
    // be opened).
    Lease Acquire();
    // Closes every idle connection: after one was found broken, the others are suspect too.
    void DropIdle();

private:
    void Return(std::unique_ptr<Connection> c);

    std::function<std::unique_ptr<Connection>()> open_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

// Runs `work` inside a write transaction; rolls back when it throws.
void InWriteTransaction(Connection& c, const std::function<void()>& work, bool durable = false);

// Brings the schema up to the newest numbered migration. Safe when several servers start at
// once on the same database.
void Migrate(Connection& c);
int NewestSchemaVersion();

}  // namespace mapserver
