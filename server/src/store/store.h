#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pv::server {

// One bound parameter or one column of a result. SQL text never carries values: every value the
// outside world sends reaches the database only as one of these.
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// One result row, columns in the order the query selected them.
class Row {
 public:
  explicit Row(std::vector<Value> values) : values_(std::move(values)) {}
  bool isNull(std::size_t column) const;
  std::int64_t integer(std::size_t column) const;
  double real(std::size_t column) const;
  const std::string& text(std::size_t column) const;
  std::optional<std::string> optionalText(std::size_t column) const;

 private:
  std::vector<Value> values_;
};

// A schema step of one module, applied once, in version order. Each module (accounts, drive,
// conversions…) keeps its own numbering, so families add tables without touching each other's.
struct Migration {
  int version;
  std::string sql;  // one or more statements, written in the SQL both SQLite and PostgreSQL speak
};

// The server's one way to its database. It is deliberately small (migrate, query, execute,
// transaction) so another database is one new implementation of this class: SQL uses "?"
// placeholders and RETURNING rather than driver-specific calls. Safe to share between threads.
class Store {
 public:
  virtual ~Store() = default;

  // Applies the module's migrations that this database has not seen yet, each in a transaction.
  virtual void migrate(std::string_view module, const std::vector<Migration>& migrations) = 0;

  // Runs one statement with its parameters bound in order and answers the rows it produced.
  virtual std::vector<Row> query(std::string_view sql, const std::vector<Value>& params = {}) = 0;

  // Runs one statement that produces no rows and answers how many rows it changed.
  virtual std::int64_t execute(std::string_view sql, const std::vector<Value>& params = {}) = 0;

  // Runs `body` as one transaction on this thread: every query and execute it makes commits
  // together, or none does when it throws (the exception goes on to the caller).
  virtual void transaction(const std::function<void()>& body) = 0;
};

// Opens (creating when missing) the SQLite database at `path`.
std::unique_ptr<Store> openSqliteStore(const std::string& path);

}  // namespace pv::server
