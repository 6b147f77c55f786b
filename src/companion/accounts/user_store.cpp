// User store of libvykaccounts.so over the accounts database.
//
// Each handle owns its own database connection and a copy of the users in index order
// (names compared ignoring case). The Users page reads records one at a time by index, for
// every visible row and every search keystroke, so reads are answered from that copy; it is
// read again when another connection (another handle, another process) has committed a
// change, which SQLite tells through PRAGMA data_version, or after this handle changed the
// store itself. Indexes therefore stay put until the store changes.
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "companion/storage/database.h"
#include "companion/vykaccounts.h"

namespace {

namespace storage = vyk::companion::storage;
using storage::Statement;

struct Session {
  std::mutex mutex;
  sqlite3* db = nullptr;
  bool writable = false;
  bool cacheValid = false;
  long long cacheVersion = -1;
  std::vector<std::string> names;
  std::vector<std::array<unsigned char, sizeof(UserRecord)>> records;

  ~Session() { storage::CloseDatabase(db); }
};

std::mutex g_registryMutex;
std::map<uint32_t, std::shared_ptr<Session>> g_sessions;
uint32_t g_lastHandle = 0;

std::shared_ptr<Session> Find(uint32_t handle) {
  std::lock_guard lock(g_registryMutex);
  auto it = g_sessions.find(handle);
  return it == g_sessions.end() ? nullptr : it->second;
}

// Brings the session's copy up to date; false when the database cannot be read.
bool Refresh(Session& s) {
  long long version = -1;
  {
    Statement st(s.db, "PRAGMA data_version");
    if (st.Step() != SQLITE_ROW) return false;
    version = st.ColumnInt64(0);
  }
  if (s.cacheValid && version == s.cacheVersion) return true;
  // Names are unique ignoring case, so this order is total.
  Statement st(s.db, "SELECT name, record FROM users ORDER BY name COLLATE NOCASE");
  if (!st.ok()) return false;
  std::vector<std::string> names;
  std::vector<std::array<unsigned char, sizeof(UserRecord)>> records;
  int rc;
  while ((rc = st.Step()) == SQLITE_ROW) {
    names.emplace_back(st.ColumnText(0));
    st.ColumnBlob(1, records.emplace_back().data(), sizeof(UserRecord));
  }
  if (rc != SQLITE_DONE) return false;
  s.names = std::move(names);
  s.records = std::move(records);
  s.cacheVersion = version;
  s.cacheValid = true;
  return true;
}

void CopyOut(const Session& s, size_t index, UserRecord* record) {
  if (record) std::memcpy(record, s.records[index].data(), sizeof(UserRecord));
}

// Index of the user called `name` (ignoring case), or -1.
int IndexOf(const Session& s, const char* name) {
  for (size_t i = 0; i < s.names.size(); ++i) {
    if (storage::EqualNoCase(s.names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

bool DeleteByName(sqlite3* db, std::string_view name) {
  Statement del(db, "DELETE FROM users WHERE name = ?1 COLLATE NOCASE");
  del.BindText(1, name);
  return del.Step() == SQLITE_DONE;
}

}  // namespace

extern "C" {

int SMSOpenUserFile(uint32_t* handle, uint32_t access) {
  if (!handle) return 0;
  *handle = 0;
  auto session = std::make_shared<Session>();
  session->writable = (access & VYK_GENERIC_WRITE) != 0;
  session->db = storage::OpenDatabase(session->writable);
  if (!session->db) return 0;
  std::lock_guard lock(g_registryMutex);
  do {
    ++g_lastHandle;
  } while (g_lastHandle == 0 || g_sessions.count(g_lastHandle));
  g_sessions[g_lastHandle] = std::move(session);
  *handle = g_lastHandle;
  return 1;
}

int SMSCloseUserFile(uint32_t handle) {
  std::shared_ptr<Session> session;
  {
    std::lock_guard lock(g_registryMutex);
    auto it = g_sessions.find(handle);
    if (it == g_sessions.end()) return 0;
    session = std::move(it->second);
    g_sessions.erase(it);
  }
  // The connection closes when the last call still using the session returns.
  return 1;
}

int SMSGetRecordCount(uint32_t handle) {
  auto s = Find(handle);
  if (!s) return 0;
  std::lock_guard lock(s->mutex);
  return Refresh(*s) ? static_cast<int>(s->records.size()) : 0;
}

int SMSGetUserRecord(uint32_t handle, int index, UserRecord* record) {
  auto s = Find(handle);
  if (!s || index < 0) return 0;
  std::lock_guard lock(s->mutex);
  if (!Refresh(*s) || static_cast<size_t>(index) >= s->records.size()) return 0;
  CopyOut(*s, static_cast<size_t>(index), record);
  return 1;
}

int SMSFindFirstUserRecord(uint32_t handle, const char* prefix, UserRecord* record) {
  auto s = Find(handle);
  if (!s) return -1;
  std::lock_guard lock(s->mutex);
  if (!Refresh(*s)) return -1;
  const std::string_view text = prefix ? prefix : "";
  // The copy is sorted ignoring case, so the first match is the lowest index.
  for (size_t i = 0; i < s->names.size(); ++i) {
    if (storage::StartsWithNoCase(s->names[i], text)) {
      CopyOut(*s, i, record);
      return static_cast<int>(i);
    }
  }
  return -1;
}

int SMSFindUserRecord(uint32_t handle, const char* name, UserRecord* record) {
  auto s = Find(handle);
  if (!s || !name) return 0;
  std::lock_guard lock(s->mutex);
  if (!Refresh(*s)) return 0;
  int index = IndexOf(*s, name);
  if (index < 0) return 0;
  CopyOut(*s, static_cast<size_t>(index), record);
  return 1;
}

int SMSAddUser(uint32_t handle, const UserRecord* record) {
  auto s = Find(handle);
  if (!s || !record || !s->writable) return 0;
  int length = storage::NameLength(record->UserName, sizeof record->UserName);
  if (length < 0) return 0;
  std::string_view name(record->UserName, static_cast<size_t>(length));
  std::lock_guard lock(s->mutex);
  s->cacheValid = false;
  storage::WriteTransaction tx(s->db);
  if (!tx.ok() || !DeleteByName(s->db, name)) return 0;
  Statement ins(s->db, "INSERT INTO users(name, record) VALUES(?1, ?2)");
  ins.BindText(1, name);
  ins.BindBlob(2, record, sizeof(UserRecord));
  if (ins.Step() != SQLITE_DONE) return 0;
  return tx.Commit() ? 1 : 0;
}

int SMSDeleteUser(uint32_t handle, const char* name) {
  auto s = Find(handle);
  if (!s || !name || !s->writable) return 0;
  std::lock_guard lock(s->mutex);
  s->cacheValid = false;
  storage::WriteTransaction tx(s->db);
  if (!tx.ok() || !DeleteByName(s->db, name)) return 0;
  return tx.Commit() ? 1 : 0;
}

}  // extern "C"
