// PostgreSQL through libpq: parameters are sent apart from the statement (PQexecParams), never
// spliced into it. A connection that breaks is dropped; the next request opens a new one.
#include <libpq-fe.h>

#include "server/SqlConnection.h"

namespace hop::server {

namespace {

// "? ... ?" to "$1 ... $2" (the shared statements have no '?' inside quotes).
std::string Number(const std::string& sql) {
    // The numbers follow the order of the question marks, so params must be given in that order.
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?') out += "$" + std::to_string(++n);
        else out.push_back(c);
    }
    return out;
}

// Owns one libpq connection for its whole life. A failed statement leaves through Check as a
// StorageError, so code after a Check call can rely on a good result.
class PostgresConnection final : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& url) {
        conn_ = PQconnectdb(url.c_str());
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
            // libpq wants PQfinish even after a failed connect, and the message, which belongs to
            // the connection, is copied before it. The destructor does not run when a constructor
            // throws, so the release has to happen here.
            PQfinish(conn_);
            conn_ = nullptr;
            while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
            throw StorageError("cannot connect to PostgreSQL: " + why);
        }
        Script("SET client_min_messages = warning");
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    Dialect dialect() const override { return Dialect::Postgres; }
    // Reports the state libpq last saw; it sends nothing to the server, so a broken link shows
    // after a statement has failed on it.
    bool healthy() const override { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

    void Script(const std::string& sql) override {
        // PQexec takes several statements in one string, as the schema scripts have; PQexecParams
        // in Run takes one.
        PGresult* r = PQexec(conn_, sql.c_str());
        Check(r);
        PQclear(r);
    }

    SqlResult Run(const std::string& sql, const std::vector<SqlParam>& params) override {
        // Keeps the parameters' text alive until the call is done. The pointers in values point
        // into these strings, so they are taken after the last one is added.
        std::vector<std::string> texts;
        texts.reserve(params.size());
        for (const auto& p : params)
            texts.push_back(std::holds_alternative<int64_t>(p) ? std::to_string(std::get<int64_t>(p)) : std::get<std::string>(p));
        std::vector<const char*> values;
        for (const auto& t : texts) values.push_back(t.c_str());
        // The null arguments leave the parameter types to the server and mark the values as text;
        // the final 0 asks for the results as text too.
        PGresult* r = PQexecParams(conn_, Number(sql).c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                   nullptr, nullptr, 0);
        Check(r);
        SqlResult result;
        const int rows = PQntuples(r), columns = PQnfields(r);
        result.rows.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            SqlRow row(columns);
            for (int c = 0; c < columns; ++c)
                if (!PQgetisnull(r, i, c)) row[c] = std::string(PQgetvalue(r, i, c), PQgetlength(r, i, c));
            result.rows.push_back(std::move(row));
        }
        const char* changed = PQcmdTuples(r);
        // PQcmdTuples gives an empty string for a command without a row count, on which stoll
        // would throw.
        result.changed = changed && *changed ? std::stoll(changed) : 0;
        PQclear(r);
        return result;
    }

    void BeginWrite() override { Script("BEGIN"); }
    // Under repeatable read the statements of the transaction see one state of the data, whatever
    // others commit meanwhile.
    void BeginSnapshot() override { Script("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); }
    void Commit() override { Script("COMMIT"); }
    void Rollback() override { Script("ROLLBACK"); }

private:
    // Takes care of the result on failure: it is cleared here before the throw, so callers clear
    // it only after a normal return. A null result counts as a failure, with the message read from
    // the connection.
    void Check(PGresult* r) {
        const auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        // Copied first, since PQclear frees the result's message.
        std::string why = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
        PQclear(r);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        throw StorageError("PostgreSQL: " + why);
    }

    PGconn* conn_ = nullptr;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenPostgres(const std::string& url) { return std::make_unique<PostgresConnection>(url); }

}  // namespace hop::server
