// SQLite: WAL, synchronous FULL (an accepted run survives a crash or a power cut once answered),
// a busy timeout so that writers from several threads wait for each other instead of failing.
#include <sqlite3.h>

#include <thread>

#include "server/SqlConnection.h"

namespace hop::server {

namespace {

// Owns one database handle and the statements prepared on it. The handle is opened without
// SQLite's own mutex, so two threads must not use the same object at once.
class SqliteConnection final : public SqlConnection {
public:
    explicit SqliteConnection(const std::string& path) {
        const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still yields a handle, which holds the message and has to be
            // closed. It is null only when SQLite could not allocate it.
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw StorageError("cannot open the SQLite database '" + path + "': " + why);
        }
        sqlite3_busy_timeout(db_, 10000);
        // WAL mode is stored in the database file, but synchronous and foreign_keys belong to the
        // connection, so every new one has to set them again.
        Script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON");
    }
    ~SqliteConnection() override {
        // Statements go first: sqlite3_close refuses to close a handle that still has prepared
        // statements.
        for (auto& [sql, st] : cache_) sqlite3_finalize(st);
        sqlite3_close(db_);
    }

    Dialect dialect() const override { return Dialect::Sqlite; }
    bool healthy() const override { return healthy_; }

    void Script(const std::string& sql) override {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string why = error ? error : "unknown error";
            sqlite3_free(error);
            throw StorageError("SQLite: " + why);
        }
    }

    SqlResult Run(const std::string& sql, const std::vector<SqlParam>& params) override {
        sqlite3_stmt* st = Prepare(sql);
        // The statement may come from the cache with an earlier call's state. It must be reset
        // before anything can be bound, and clearing turns parameters not bound this time into
        // NULL.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        for (size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1, so params[0] is bound to the first placeholder.
            const int n = static_cast<int>(i + 1);
            if (auto* v = std::get_if<int64_t>(&params[i])) sqlite3_bind_int64(st, n, *v);
            else {
                const auto& s = std::get<std::string>(params[i]);
                // SQLITE_TRANSIENT makes SQLite copy the text, since the cached statement outlives
                // the caller's params.
                sqlite3_bind_text(st, n, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            }
        }
        SqlResult result;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                std::string why = sqlite3_errmsg(db_);
                sqlite3_reset(st);
                throw StorageError("SQLite: " + why);
            }
            const int columns = sqlite3_column_count(st);
            SqlRow row(columns);
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_NULL) continue;
                // The text is asked for before its length because the call may convert the value:
                // an integer 42 becomes "42", 2 bytes long.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                row[c] = std::string(text, sqlite3_column_bytes(st, c));
            }
            result.rows.push_back(std::move(row));
        }
        result.changed = sqlite3_changes(db_);
        sqlite3_reset(st);
        return result;
    }

    // Takes the write lock at the start, so waiting for another writer happens here, before
    // anything was read that could be out of date by the time of the first write.
    void BeginWrite() override { Script("BEGIN IMMEDIATE"); }
    // Takes no lock yet: the snapshot is fixed by the first read after it, and later reads in the
    // transaction see that same state.
    void BeginSnapshot() override { Script("BEGIN DEFERRED"); }
    void Commit() override { Script("COMMIT"); }
    void Rollback() override { Script("ROLLBACK"); }

private:
    // Finds a statement by its exact SQL text, or compiles and keeps it. Entries stay until the
    // destructor, so values belong in params: putting them into the text would add an entry for
    // each value. Only the first statement of the text is compiled; several at once go through
    // Script.
    sqlite3_stmt* Prepare(const std::string& sql) {
        for (auto& [text, st] : cache_)
            if (text == sql) return st;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
            throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(db_));
        cache_.emplace_back(sql, st);
        return st;
    }

    sqlite3* db_ = nullptr;
    bool healthy_ = true;
    std::vector<std::pair<std::string, sqlite3_stmt*>> cache_;
};

}  // namespace

std::unique_ptr<SqlConnection> OpenSqlite(const std::string& path) { return std::make_unique<SqliteConnection>(path); }

}  // namespace hop::server
