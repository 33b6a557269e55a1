// The shared store for several server processes: PostgreSQL through libpq. Statements are
// prepared once per connection under their catalogue number; values travel as text.
#include <libpq-fe.h>

#include <poll.h>

#include <array>

#include "Database.h"

namespace mapserver {

namespace {

class PostgresConnection : public Connection {
public:
    explicit PostgresConnection(const std::string& conninfo) {
        conn_ = PQconnectdb(conninfo.c_str());
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // libpq's message names host and user but never the password.
            const std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw StoreError("cannot connect to PostgreSQL: " + message, StoreError::ConnectionLost);
        }
        Execute("SET client_min_messages = warning");
    }

    ~PostgresConnection() override { PQfinish(conn_); }

    Dialect GetDialect() const override { return Dialect::Postgres; }

    void Execute(const std::string& sql) override { Check(PQexec(conn_, sql.c_str()), "query"); }

    std::vector<SqlRow> Query(const std::string& sql) override {
        return Check(PQexec(conn_, sql.c_str()), "query");
    }

    std::vector<SqlRow> Run(Sql id, const std::vector<SqlValue>& params) override {
        const size_t index = static_cast<size_t>(id);
        const std::string name = "s" + std::to_string(index);
        if (!prepared_[index]) {
            const std::string text = StatementText(id, Dialect::Postgres);
            Check(PQprepare(conn_, name.c_str(), text.c_str(), 0, nullptr), "prepare");
            prepared_[index] = true;
        }
        std::vector<std::string> texts;
        texts.reserve(params.size());
        for (const auto& p : params) {
            if (const auto* n = std::get_if<int64_t>(&p)) {
                texts.push_back(std::to_string(*n));
            } else {
                texts.push_back(std::get<std::string>(p));
            }
        }
        std::vector<const char*> values;
        std::vector<int> lengths;
        std::vector<int> formats(texts.size(), 0);
        for (const auto& t : texts) {
            values.push_back(t.c_str());
            lengths.push_back(static_cast<int>(t.size()));
        }
        return Check(PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(),
                                    lengths.data(), formats.data(), 0),
                     "statement");
    }

    // Every PostgreSQL commit is durable (synchronous_commit as the operator set it).
    void BeginWrite(bool) override { Execute("BEGIN"); }
    void Commit() override { Execute("COMMIT"); }
    void Rollback() override { Execute("ROLLBACK"); }

    bool IsUsable() const override {
        return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
    }

    // An idle connection has nothing to read unless the server sent its goodbye and closed it.
    bool StillConnected() override {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        if (p.fd < 0) return false;
        if (poll(&p, 1, 0) == 0) return true;
        if (PQconsumeInput(conn_) == 0) return false;
        return PQstatus(conn_) == CONNECTION_OK;
    }

    void BackupTo(const std::string&) override {
        throw StoreError("admin backup copies SQLite databases; for PostgreSQL use pg_dump (see README)");
    }

private:
    std::vector<SqlRow> Check(PGresult* result, const char* what) {
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn_);
            const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
            // Class 53 is "insufficient resources": 53100 disk full, 53200 out of memory.
            const StoreError::Kind kind = PQstatus(conn_) != CONNECTION_OK ? StoreError::ConnectionLost
                                          : state && std::string(state) == "53100" ? StoreError::StorageFull
                                                                                   : StoreError::Failed;
            PQclear(result);
            throw StoreError(std::string("PostgreSQL ") + what + ": " + message, kind);
        }
        std::vector<SqlRow> rows;
        const int count = PQntuples(result);
        const int columns = PQnfields(result);
        rows.reserve(count);
        for (int r = 0; r < count; ++r) {
            SqlRow row(columns);
            for (int c = 0; c < columns; ++c) {
                if (!PQgetisnull(result, r, c))
                    row[c] = std::string(PQgetvalue(result, r, c), PQgetlength(result, r, c));
            }
            rows.push_back(std::move(row));
        }
        PQclear(result);
        return rows;
    }

    PGconn* conn_ = nullptr;
    std::array<bool, static_cast<size_t>(Sql::Count_)> prepared_{};
};

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const std::string& conninfo) {
    return std::make_unique<PostgresConnection>(conninfo);
}

}  // namespace mapserver
