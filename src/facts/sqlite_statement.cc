/*
 * Wraps one SQLite statement from preparing through binding and stepping to reading its columns.
 * The result code is shared by all of these: once a call has failed, later binds and steps do
 * nothing, so a caller can bind and run in a row and check rc() once at the end. The column
 * readers do not look at that code and need a row from Step.
 */
#include "facts/sqlite_statement.h"

namespace vorplex {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
  // The length is passed along, so the SQL text needs no terminating zero.
  rc_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()),
                           &statement_, nullptr);
}

void SqliteStatement::Bind(int index, int64_t value) {
  if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(statement_, index, value);
}

void SqliteStatement::BindText(int index, std::string_view text,
                               sqlite3_destructor_type kept) {
  if (rc_ == SQLITE_OK) {
    rc_ = sqlite3_bind_text64(statement_, index, text.data(), text.size(), kept,
                              SQLITE_UTF8);
  }
}

void SqliteStatement::BindBlob(int index, std::span<const uint8_t> blob,
                               sqlite3_destructor_type kept) {
  if (rc_ == SQLITE_OK) {
    rc_ =
        sqlite3_bind_blob64(statement_, index, blob.data(), blob.size(), kept);
  }
}

void SqliteStatement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite take its own copy during the call, so the caller's text may go
  // right after it.
  BindText(index, text, SQLITE_TRANSIENT);
}

void SqliteStatement::Bind(int index, std::span<const uint8_t> blob) {
  BindBlob(index, blob, SQLITE_TRANSIENT);
}

void SqliteStatement::BindLasting(int index, std::string_view text) {
  BindText(index, text, SQLITE_STATIC);
}

void SqliteStatement::BindLasting(int index, std::span<const uint8_t> blob) {
  BindBlob(index, blob, SQLITE_STATIC);
}

void SqliteStatement::BindNull(int index) {
  if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_null(statement_, index);
}

bool SqliteStatement::Step() {
  if (rc_ != SQLITE_OK) return false;
  int step = sqlite3_step(statement_);
  if (step == SQLITE_ROW) return true;
  // SQLITE_DONE is a normal end and is not kept, so rc() stays SQLITE_OK after the last row.
  if (step != SQLITE_DONE) rc_ = step;
  return false;
}

void SqliteStatement::Run() {
  while (Step()) {
  }
  // SQLite refuses new bindings on a statement that was stepped and not reset. A reset keeps the
  // bound values.
  if (rc_ == SQLITE_OK) sqlite3_reset(statement_);
}

bool SqliteStatement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int64_t SqliteStatement::Integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::Text(int column) const {
  return std::string(TextView(column));
}

std::string_view SqliteStatement::TextView(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_, column);
  // SQL NULL comes back as an empty view, the same as an empty text; IsNull tells them apart.
  if (text == nullptr) return {};
  // The size is asked for after the text, since fetching the text may convert the value and change
  // its length in bytes.
  return std::string_view(
      reinterpret_cast<const char*>(text),
      static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

std::span<const uint8_t> SqliteStatement::Blob(int column) const {
  const void* blob = sqlite3_column_blob(statement_, column);
  // SQLite gives a null pointer for a blob of length zero as well as for NULL.
  if (blob == nullptr) return {};
  return {static_cast<const uint8_t*>(blob),
          static_cast<size_t>(sqlite3_column_bytes(statement_, column))};
}

}  // namespace vorplex
