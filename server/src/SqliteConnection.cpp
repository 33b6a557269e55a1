// The embedded store: one SQLite file in WAL mode, shared by the worker threads through one
// connection each, with a busy timeout so that writers queue instead of failing.
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <mutex>
#include <thread>

#include "Database.h"

namespace mapserver {

namespace {

constexpr int kBusyTimeoutMs = 5000;

class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(const std::string& path) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw StoreError("cannot open the SQLite database " + path + ": " + message);
        }
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        sqlite3_extended_result_codes(db_, 1);
        // Another server process may hold the file while this one opens it; the journal mode
        // switch does not wait in the busy handler, so it is retried here (and skipped when the
        // file is already in WAL mode).
        ExecuteWhenFree("PRAGMA journal_mode = WAL");
        ExecuteWhenFree("PRAGMA synchronous = NORMAL");
        ExecuteWhenFree("PRAGMA foreign_keys = ON");
    }

    void ExecuteWhenFree(const std::string& sql) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        while (true) {
            int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
            int primary = rc & 0xff;
            if (rc == SQLITE_OK) return;
            if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
                std::chrono::steady_clock::now() >= end)
                throw StoreError("SQLite: " + std::string(sqlite3_errmsg(db_)));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    ~SqliteConnection() override {
        for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    Dialect GetDialect() const override { return Dialect::Sqlite; }

    void Execute(const std::string& sql) override {
        char* error = nullptr;
        if (const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error); rc != SQLITE_OK) {
            const std::string message = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw StoreError("SQLite: " + message, KindOf(rc));
        }
    }

    void BackupTo(const std::string& path) override {
        sqlite3* target = nullptr;
        if (sqlite3_open_v2(path.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            const std::string message = target ? sqlite3_errmsg(target) : "out of memory";
            sqlite3_close(target);
            throw StoreError("cannot write the backup " + path + ": " + message);
        }
        // A few pages a step, so that the server's writers only wait for one step at a time.
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", db_, "main");
        int rc = backup ? SQLITE_OK : sqlite3_errcode(target);
        while (backup && (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)) {
            rc = sqlite3_backup_step(backup, 256);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(10);
        }
        if (backup) sqlite3_backup_finish(backup);
        const std::string message = sqlite3_errmsg(target);
        sqlite3_close(target);
        if (rc != SQLITE_DONE) throw StoreError("backup to " + path + " failed: " + message, KindOf(rc));
    }

    std::vector<SqlRow> Query(const std::string& sql) override {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) Fail("prepare");
        auto rows = Step(statement);
        sqlite3_finalize(statement);
        return rows;
    }

    std::vector<SqlRow> Run(Sql id, const std::vector<SqlValue>& params) override {
        sqlite3_stmt*& statement = statements_[static_cast<size_t>(id)];
        if (!statement) {
            const std::string text = StatementText(id, Dialect::Sqlite);
            if (sqlite3_prepare_v3(db_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
                SQLITE_OK) {
                Fail("prepare");
            }
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        // Writers of this process queue here rather than in SQLite's busy handler, which sleeps
        // between retries; other processes on the same file still meet the busy timeout.
        std::unique_lock<std::mutex> writing;
        if (sqlite3_get_autocommit(db_) != 0 && sqlite3_stmt_readonly(statement) == 0) {
            writing = std::unique_lock(WriteMutex());
        }
        for (size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i + 1);
            if (const auto* n = std::get_if<int64_t>(&params[i])) {
                sqlite3_bind_int64(statement, index, *n);
            } else {
                const auto& text = std::get<std::string>(params[i]);
                sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
            }
        }
        // WAL with synchronous=NORMAL survives a crashed process but may lose the last commits
        // on power loss; the statements that store what the operator decided sync at once
        // (which also makes every earlier commit durable). Uploads do so in their transaction.
        const bool durable = IsDurable(id) && sqlite3_get_autocommit(db_) != 0;
        if (durable) Execute("PRAGMA synchronous = FULL");
        std::vector<SqlRow> rows;
        try {
            rows = Step(statement);
        } catch (...) {
            sqlite3_reset(statement);
            if (durable) Execute("PRAGMA synchronous = NORMAL");
            throw;
        }
        sqlite3_reset(statement);
        if (durable) Execute("PRAGMA synchronous = NORMAL");
        return rows;
    }

    void BeginWrite(bool durable) override {
        transaction_ = std::unique_lock(WriteMutex());
        try {
            if (durable) Execute("PRAGMA synchronous = FULL");
            durable_ = durable;
            Execute("BEGIN IMMEDIATE");
        } catch (...) {
            transaction_ = {};
            throw;
        }
    }
    void Commit() override { End("COMMIT"); }
    void Rollback() override { End("ROLLBACK"); }

private:
    static bool IsDurable(Sql id) {
        return id == Sql::SetModeration || id == Sql::DeleteMap || id == Sql::SetMessage;
    }

    static std::mutex& WriteMutex() {
        static std::mutex mutex;
        return mutex;
    }

    void End(const char* sql) {
        const bool durable = durable_;
        durable_ = false;
        const std::unique_lock<std::mutex> release = std::move(transaction_);
        try {
            Execute(sql);
        } catch (...) {
            if (durable) Execute("PRAGMA synchronous = NORMAL");
            throw;
        }
        if (durable) Execute("PRAGMA synchronous = NORMAL");
    }

    std::vector<SqlRow> Step(sqlite3_stmt* statement) {
        std::vector<SqlRow> rows;
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                sqlite3_reset(statement);
                Fail("step");
            }
            const int columns = sqlite3_column_count(statement);
            SqlRow row(columns);
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) continue;
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row[c] = std::string(text, sqlite3_column_bytes(statement, c));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    [[noreturn]] void Fail(const char* what) {
        throw StoreError(std::string("SQLite ") + what + ": " + sqlite3_errmsg(db_),
                         KindOf(sqlite3_errcode(db_)));
    }

    static StoreError::Kind KindOf(int rc) {
        return (rc & 0xff) == SQLITE_FULL ? StoreError::StorageFull : StoreError::Failed;
    }

    sqlite3* db_ = nullptr;
    bool durable_ = false;
    std::unique_lock<std::mutex> transaction_;  // this process's write turn, while a transaction runs
    std::array<sqlite3_stmt*, static_cast<size_t>(Sql::Count_)> statements_{};
};

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const std::string& path) {
    return std::make_unique<SqliteConnection>(path);
}

}  // namespace mapserver
