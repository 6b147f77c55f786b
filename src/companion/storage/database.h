// The accounts database shared by libvykaccounts.so and libvykmediaacct.so: one SQLite file
// in the private data directory, in WAL mode with a busy timeout, so that the Console's
// handles and the services' handles read and write it at the same time.
#pragma once

#include <cstddef>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace vyk::companion::storage {

// File name of the database inside the private data directory.
inline constexpr const char* kDatabaseFileName = "accounts.db";
// How long a writer waits for another writer before giving up.
inline constexpr int kBusyTimeoutMs = 10000;

// Full path of the database file.
std::string DatabasePath();

// Opens the database, creating the file (with the access shared with the services) and its
// tables when missing. A handle opened without `writable` refuses changes; when the file
// cannot be opened for writing at all it is opened read-only. Null on failure.
sqlite3* OpenDatabase(bool writable);
void CloseDatabase(sqlite3* db);

// A prepared statement, finalised when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  void BindText(int index, std::string_view text);
  void BindBlob(int index, const void* data, std::size_t size);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  std::string_view ColumnText(int column);
  long long ColumnInt64(int column);
  // Copies the blob of `column` into `out` (size bytes); bytes the blob lacks are zero.
  void ColumnBlob(int column, void* out, std::size_t size);

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// A write transaction begun with BEGIN IMMEDIATE (so the busy timeout applies to it), rolled
// back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  bool ok() const { return begun_; }
  bool Commit();

 private:
  sqlite3* db_;
  bool begun_ = false;
  bool done_ = false;
};

// Name comparisons that agree with SQLite's NOCASE collation: ASCII letters fold, every other
// byte compares as it is, whatever the process's locale.
bool EqualNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Length of a name field of `capacity` bytes, or -1 when it holds no terminator or is empty.
int NameLength(const char* field, std::size_t capacity);

}  // namespace vyk::companion::storage
