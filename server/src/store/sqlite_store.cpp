/*
 * Implements the store on one SQLite connection shared by the threads of the process. A call takes
 * the lock, fetches a compiled statement from the cache, binds values, steps it to the end, copies
 * rows out and resets the statement for its next use. Transactions hold the same lock for their
 * whole body, and migrations are built on top of them. Failures surface as exceptions, which is
 * also what makes a transaction roll back.
 */
#include <sqlite3.h>

#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "store/store.h"

namespace pv::server {

bool Row::isNull(std::size_t column) const {
  return std::holds_alternative<std::nullptr_t>(values_.at(column));
}

// Strict access: a NULL or a value of another type throws std::bad_variant_access, and a column
// past the end throws std::out_of_range.
std::int64_t Row::integer(std::size_t column) const {
  return std::get<std::int64_t>(values_.at(column));
}

// Whole numbers are accepted too, because SQLite may hand back an integer where a real is
// expected: a stored 3 reads as 3.0. NULL and text throw.
double Row::real(std::size_t column) const {
  const Value& value = values_.at(column);
  if (const auto* whole = std::get_if<std::int64_t>(&value)) return static_cast<double>(*whole);
  return std::get<double>(value);
}

const std::string& Row::text(std::size_t column) const {
  return std::get<std::string>(values_.at(column));
}

// Only NULL becomes an empty optional; a number in the column still throws.
std::optional<std::string> Row::optionalText(std::size_t column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

namespace {

class SqliteError : public std::runtime_error {
 public:
  // Copies the connection's current error text, so build it before a later call on `db` replaces
  // that text.
  SqliteError(sqlite3* db, std::string_view what)
      : std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db)) {}
};

// One connection behind one lock: SQLite serialises writers anyway, and the work done under the
// lock is small next to password hashing and file transfer, which happen outside it.
class SqliteStore final : public Store {
 public:
  explicit SqliteStore(const std::string& path) {
    // NOMUTEX turns off SQLite's own locking of the connection, so `mutex_` must be held wherever
    // `db_` is used once the store is shared.
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      // A failed open can still leave a handle that has to be closed, and the destructor does not
      // run when a constructor throws. Copy the message before closing, since it belongs to the
      // handle.
      std::string cause = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("cannot open the database " + path + ": " + cause);
    }
    // Waits up to 10 seconds for a lock held by another connection before giving up with a busy
    // error.
    sqlite3_busy_timeout(db_, 10000);
    run("PRAGMA journal_mode = WAL");
    // In WAL mode this skips the disk sync on each commit: a power cut may lose the latest commits
    // but does not corrupt the database.
    run("PRAGMA synchronous = NORMAL");
    // SQLite does not save this setting in the file, so it has to be set on each connection.
    run("PRAGMA foreign_keys = ON");
    run("CREATE TABLE IF NOT EXISTS schema_versions ("
        " module TEXT PRIMARY KEY, version INTEGER NOT NULL)");
  }

  ~SqliteStore() override {
    // Statements go first: sqlite3_close refuses to close a connection that still has some.
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }

  // With version 2 stored and steps 1, 2, 3 given, only 3 runs. The list must be in ascending
  // order: a lower number placed after a higher one is skipped.
  void migrate(std::string_view module, const std::vector<Migration>& migrations) override {
    std::lock_guard lock(mutex_);
    auto current = query("SELECT version FROM schema_versions WHERE module = ?",
                         {std::string(module)});
    std::int64_t version = current.empty() ? 0 : current.front().integer(0);
    for (const Migration& migration : migrations) {
      if (migration.version <= version) continue;
      // The schema change and its version row commit together, so a failed step leaves neither
      // behind and is tried again at the next call.
      transaction([&] {
        char* error = nullptr;
        // sqlite3_exec runs all statements in the text, while a prepared statement would cover
        // only the first.
        if (sqlite3_exec(db_, migration.sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
          std::string cause = error ? error : "unknown error";
          sqlite3_free(error);
          throw std::runtime_error("migration " + std::string(module) + " " +
                                   std::to_string(migration.version) + " failed: " + cause);
        }
        execute("INSERT INTO schema_versions (module, version) VALUES (?, ?) "
                "ON CONFLICT (module) DO UPDATE SET version = excluded.version",
                {std::string(module), std::int64_t{migration.version}});
      });
      version = migration.version;
    }
  }

  std::vector<Row> query(std::string_view sql, const std::vector<Value>& params) override {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* statement = prepare(sql, params);
    std::vector<Row> rows;
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) rows.emplace_back(readRow(statement));
    finish(statement, status, sql);
    return rows;
  }

  std::int64_t execute(std::string_view sql, const std::vector<Value>& params) override {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* statement = prepare(sql, params);
    int status;
    // Rows, such as those from RETURNING, are dropped, but stepping goes on until the statement is
    // complete.
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    finish(statement, status, sql);
    // SQLite counts for the latest INSERT, UPDATE or DELETE on the connection, so the lock must
    // still be held here. After other statements, such as CREATE TABLE, the number is left from an
    // earlier one.
    return sqlite3_changes64(db_);
  }

  // Holds the lock until the end, so statements of other threads wait and cannot slip into this
  // transaction.
  void transaction(const std::function<void()>& body) override {
    std::lock_guard lock(mutex_);
    // A joined body has no rollback of its own. Its exception undoes everything only if it reaches
    // the outermost call; if the outer body catches it, the writes made so far are still
    // committed.
    if (depth_ > 0) {  // already inside one on this thread: join it
      body();
      return;
    }
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not at the first write, after rows were already read.
    run("BEGIN IMMEDIATE");
    ++depth_;
    try {
      body();
    } catch (...) {
      --depth_;
      run("ROLLBACK");
      throw;
    }
    --depth_;
    run("COMMIT");
  }

 private:
  void run(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string cause = error ? error : "unknown error";
      sqlite3_free(error);
      throw std::runtime_error(std::string(sql) + " failed: " + cause);
    }
  }

  // Statements are cached by their full text and kept until the store closes, so use fixed SQL
  // with "?" instead of building a new text per value.
  sqlite3_stmt* prepare(std::string_view sql, const std::vector<Value>& params) {
    auto found = statements_.find(std::string(sql));
    sqlite3_stmt* statement;
    if (found != statements_.end()) {
      statement = found->second;
    } else {
      if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement,
                             nullptr) != SQLITE_OK) {
        throw SqliteError(db_, "cannot prepare " + std::string(sql));
      }
      statements_.emplace(std::string(sql), statement);
    }
    // SQLite would treat an unbound parameter as NULL without a word, so a mismatch is stopped
    // here.
    if (static_cast<std::size_t>(sqlite3_bind_parameter_count(statement)) != params.size()) {
      throw std::logic_error("INTERNAL ERROR: wrong parameter count for " + std::string(sql));
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite numbers parameters from 1: params[0] goes to index 1.
      int index = static_cast<int>(i) + 1;
      int status = std::visit(
          [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
              return sqlite3_bind_null(statement, index);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
              return sqlite3_bind_int64(statement, index, value);
            } else if constexpr (std::is_same_v<T, double>) {
              return sqlite3_bind_double(statement, index, value);
            } else {
              // TRANSIENT makes SQLite take its own copy, so the statement does not depend on the
              // life of `params`. The explicit size keeps zero bytes inside the text.
              return sqlite3_bind_text64(statement, index, value.data(), value.size(),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            }
          },
          params[i]);
      if (status != SQLITE_OK) throw SqliteError(db_, "cannot bind a parameter");
    }
    return statement;
  }

  // Copies the values out, because SQLite's text pointers are valid only until the next step or
  // reset.
  static Row readRow(sqlite3_stmt* statement) {
    int columns = sqlite3_column_count(statement);
    std::vector<Value> values;
    values.reserve(columns);
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(statement, c)) {
        case SQLITE_NULL:
          values.emplace_back(nullptr);
          break;
        case SQLITE_INTEGER:
          values.emplace_back(std::int64_t{sqlite3_column_int64(statement, c)});
          break;
        case SQLITE_FLOAT:
          values.emplace_back(sqlite3_column_double(statement, c));
          break;
        default: {
          // Ask for the text before its size: the first call may convert the value, and the byte
          // count must describe the converted form.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
          values.emplace_back(std::string(text ? text : "",
                                          static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
        }
      }
    }
    return Row(std::move(values));
  }

  // Resets before judging the status, so a failed statement also returns to the cache ready for
  // use and holds no database lock.
  void finish(sqlite3_stmt* statement, int status, std::string_view sql) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (status != SQLITE_DONE) throw SqliteError(db_, "statement failed: " + std::string(sql));
  }

  sqlite3* db_ = nullptr;
  // Recursive because transaction() and migrate() call query() and execute() on the same thread
  // while holding it.
  std::recursive_mutex mutex_;
  // Above zero while a transaction is open; read and changed only under `mutex_`.
  int depth_ = 0;
  // Owns the compiled statements, which the destructor finalizes.
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path) {
  return std::make_unique<SqliteStore>(path);
}

}  // namespace pv::server
