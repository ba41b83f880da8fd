#pragma once
// One connection to a database, as the shared storage code sees it: statements with bound
// parameters (never spliced into the SQL) and rows of texts. SQL is written with `?`
// placeholders; the PostgreSQL connection numbers them.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "server/Storage.h"

namespace hop::server {

using SqlParam = std::variant<int64_t, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;

struct SqlResult {
    std::vector<SqlRow> rows;
    int64_t changed = 0;  // rows inserted, updated or deleted
    int64_t Int(size_t row = 0, size_t column = 0) const;
    const std::string& Text(size_t row = 0, size_t column = 0) const;
};

enum class Dialect { Sqlite, Postgres };

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual Dialect dialect() const = 0;
    // Statements without parameters, several separated by ';' (the schema).
    virtual void Script(const std::string& sql) = 0;
    virtual SqlResult Run(const std::string& sql, const std::vector<SqlParam>& params = {}) = 0;
    // A write transaction (SQLite: BEGIN IMMEDIATE) or a read snapshot.
    virtual void BeginWrite() = 0;
    virtual void BeginSnapshot() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // False once the connection is known to be broken (it is then dropped, not reused).
    virtual bool healthy() const = 0;
};

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path);
std::unique_ptr<SqlConnection> OpenPostgres(const std::string& url);

// Connections made on demand and kept for reuse: never more than one per thread at a time.
class ConnectionPool {
public:
    using Factory = std::function<std::unique_ptr<SqlConnection>()>;
    explicit ConnectionPool(Factory factory) : factory_(std::move(factory)) {}

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<SqlConnection> c) : pool_(pool), c_(std::move(c)) {}
        ~Lease() { pool_.Give(std::move(c_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        SqlConnection* operator->() { return c_.get(); }
        SqlConnection& operator*() { return *c_; }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<SqlConnection> c_;
    };

    Lease Take();

private:
    void Give(std::unique_ptr<SqlConnection> c);
    Factory factory_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
};

// A transaction on a leased connection, rolled back unless committed (an exception on the way
// leaves nothing written).
class Transaction {
public:
    Transaction(SqlConnection& c, bool write) : c_(c) { write ? c_.BeginWrite() : c_.BeginSnapshot(); }
    ~Transaction() {
        if (!done_) try { c_.Rollback(); } catch (...) {}
    }
    void Commit() {
        c_.Commit();
        done_ = true;
    }

private:
    SqlConnection& c_;
    bool done_ = false;
};

}  // namespace hop::server
