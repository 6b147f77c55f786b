#include "companion/storage/database.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "companion/vykaccounts.h"

namespace vyk::companion::storage {

namespace {

// Users, MMSC accounts and MMSC outbound routes: each row keeps its name (the key, compared
// ignoring case) and the whole record as the caller gave it, so that bytes this library
// does not know about survive.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS users("
    "  name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    "  record BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS mmsc_accounts("
    "  name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    "  record BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS mmsc_routes("
    "  name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    "  record BLOB NOT NULL);";

// Creates the database file when missing, with the access the services share: mode 0660,
// group "vyksms" when that group exists, whatever the umask. SQLite gives its -wal and -shm
// files the same mode.
void CreateSharedFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fd < 0) return;
  struct group grp {};
  struct group* found = nullptr;
  char buf[4096];
  if (::getgrnam_r("vyksms", &grp, buf, sizeof buf, &found) == 0 && found) {
    // Fails when the user is not a member: the file keeps the user's own group then.
    [[maybe_unused]] const int changed = ::fchown(fd, static_cast<uid_t>(-1), found->gr_gid);
  }
  ::fchmod(fd, 0660);
  ::close(fd);
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The database is shared with the group: a member may have put a link or a FIFO in its
// place. Only a regular file with one link is opened (a FIFO would block the open), and
// SQLite itself refuses a link that appears meanwhile.
bool PlainFile(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

sqlite3* Open(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  if (!PlainFile(path)) return nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return db;
}

}  // namespace

std::string DatabasePath() {
  char dir[VYK_PATH_BUFFER] = {};
  GetPrivateDataDirectory(dir);
  return std::string(dir) + kDatabaseFileName;
}

sqlite3* OpenDatabase(bool writable) {
  const std::string path = DatabasePath();
  CreateSharedFile(path);
  if (sqlite3* db = Open(path, SQLITE_OPEN_READWRITE)) {
    // WAL lets readers go on while one writer commits; the mode is kept in the file. The
    // tables are created once, by whichever process comes first.
    if (Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, kSchema)) {
      if (!writable) Exec(db, "PRAGMA query_only=1");
      return db;
    }
    sqlite3_close(db);
    if (writable) return nullptr;
  }
  if (writable) return nullptr;
  // No write access to the file or its directory: read what is there.
  sqlite3* db = Open(path, SQLITE_OPEN_READONLY);
  if (db &&
      sqlite3_exec(db, "SELECT count(*) FROM users", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

void CloseDatabase(sqlite3* db) { sqlite3_close(db); }

Statement::Statement(sqlite3* db, const char* sql) {
  if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::BindText(int index, std::string_view text) {
  if (stmt_)
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::BindBlob(int index, const void* data, std::size_t size) {
  if (stmt_) sqlite3_bind_blob(stmt_, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
}

int Statement::Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

std::string_view Statement::ColumnText(int column) {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return text
             ? std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
             : std::string_view();
}

long long Statement::ColumnInt64(int column) { return sqlite3_column_int64(stmt_, column); }

void Statement::ColumnBlob(int column, void* out, std::size_t size) {
  const void* blob = sqlite3_column_blob(stmt_, column);
  std::size_t have = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
  std::size_t n = have < size ? have : size;
  std::memset(out, 0, size);
  if (blob && n) std::memcpy(out, blob, n);
}

WriteTransaction::WriteTransaction(sqlite3* db) : db_(db) { begun_ = Exec(db_, "BEGIN IMMEDIATE"); }

WriteTransaction::~WriteTransaction() {
  if (begun_ && !done_) Exec(db_, "ROLLBACK");
}

bool WriteTransaction::Commit() {
  if (!begun_ || done_) return false;
  done_ = Exec(db_, "COMMIT");
  return done_;
}

namespace {
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (FoldAscii(text[i]) != FoldAscii(prefix[i])) return false;
  }
  return true;
}

int NameLength(const char* field, std::size_t capacity) {
  if (!field) return -1;
  std::size_t n = strnlen(field, capacity);
  if (n == 0 || n == capacity) return -1;
  return static_cast<int>(n);
}

}  // namespace vyk::companion::storage
