// The few parts of the SQLite interface the facts store uses, each owning
// its handle.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorplex {

// One prepared statement; a failure is kept in `rc()` and makes every later
// step a no-op.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql);
  ~SqliteStatement() { sqlite3_finalize(statement_); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Binds parameter `index` (from 1); nothing binds NULL. Text and blobs
  // are copied.
  void Bind(int index, int64_t value);
  void Bind(int index, std::string_view text);
  void Bind(int index, std::span<const uint8_t> blob);
  // The same without a copy: the bytes stay where they are until the
  // parameter is bound again or the statement is gone.
  void BindLasting(int index, std::string_view text);
  void BindLasting(int index, std::span<const uint8_t> blob);
  void BindNull(int index);
  template <typename T>
  void Bind(int index, const std::optional<T>& value) {
    if (value) {
      Bind(index, *value);
    } else {
      BindNull(index);
    }
  }

  // True while a row is there to read; false at the end or on a failure.
  bool Step();
  // Steps a statement that gives no row, then makes it ready to run again
  // with the parameters as bound until they are bound anew.
  void Run();

  bool IsNull(int column) const;
  int64_t Integer(int column) const;
  std::string Text(int column) const;
  // The same without a copy, valid until the next step.
  std::string_view TextView(int column) const;
  std::span<const uint8_t> Blob(int column) const;

  // SQLITE_OK, or the first failure.
  int rc() const { return rc_; }

 private:
  void BindText(int index, std::string_view text, sqlite3_destructor_type kept);
  void BindBlob(int index, std::span<const uint8_t> blob,
                sqlite3_destructor_type kept);

  sqlite3_stmt* statement_ = nullptr;
  int rc_ = SQLITE_OK;
};

}  // namespace vorplex
