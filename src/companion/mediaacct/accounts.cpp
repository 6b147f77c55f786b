// MMSC accounts and outbound routes of libvykmediaacct.so, kept in the accounts database.
// Every call opens its own connection and closes it again: these calls are rare (a user is
// saved or a route is set up), and a connection that lives only for one call is never carried
// into a child process that the calling process makes.
#include <cstring>
#include <string>
#include <string_view>

#include "companion/storage/database.h"
#include "companion/vykmediaacct.h"

namespace {

namespace storage = vyk::companion::storage;
using storage::Statement;

class Connection {
 public:
  Connection() : db_(storage::OpenDatabase(true)) {}
  ~Connection() { storage::CloseDatabase(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_;
};

// The byte ranges of a record that the caller names; every other byte belongs to the store.
struct Range {
  size_t offset, size;
};
constexpr Range kNamedFields[] = {
    {offsetof(MmscAccountRecord, AccountName), sizeof(MmscAccountRecord::AccountName)},
    {offsetof(MmscAccountRecord, Password), sizeof(MmscAccountRecord::Password)},
    {offsetof(MmscAccountRecord, FullName), sizeof(MmscAccountRecord::FullName)},
    {offsetof(MmscAccountRecord, Flags), sizeof(MmscAccountRecord::Flags)},
    {offsetof(MmscAccountRecord, AllowedAddresses), sizeof(MmscAccountRecord::AllowedAddresses)},
};

// Reads the record called `name` from `table` into `record`; false when there is none.
bool Load(sqlite3* db, const char* table, std::string_view name, MmscAccountRecord* record) {
  std::string sql = std::string("SELECT record FROM ") + table + " WHERE name = ?1 COLLATE NOCASE";
  Statement st(db, sql.c_str());
  st.BindText(1, name);
  if (st.Step() != SQLITE_ROW) return false;
  st.ColumnBlob(0, record, sizeof *record);
  return true;
}

// Replaces the record of the same name (ignoring case) in `table`.
bool Store(sqlite3* db, const char* table, std::string_view name, const MmscAccountRecord& record) {
  std::string del = std::string("DELETE FROM ") + table + " WHERE name = ?1 COLLATE NOCASE";
  Statement d(db, del.c_str());
  d.BindText(1, name);
  if (d.Step() != SQLITE_DONE) return false;
  std::string ins = std::string("INSERT INTO ") + table + "(name, record) VALUES(?1, ?2)";
  Statement i(db, ins.c_str());
  i.BindText(1, name);
  i.BindBlob(2, &record, sizeof record);
  return i.Step() == SQLITE_DONE;
}

std::string_view RecordName(const MmscAccountRecord* record) {
  int length = record ? storage::NameLength(record->AccountName, sizeof record->AccountName) : -1;
  return length < 0 ? std::string_view()
                    : std::string_view(record->AccountName, static_cast<size_t>(length));
}

int Find(const char* table, const char* name, MmscAccountRecord* record) {
  if (!name || !*name) return 0;
  Connection c;
  if (!c.get()) return 0;
  MmscAccountRecord found{};
  if (!Load(c.get(), table, name, &found)) return 0;
  if (record) std::memcpy(record, &found, sizeof found);
  return 1;
}

}  // namespace

extern "C" {

int VASPFindUserRecord(const char* name, MmscAccountRecord* record) {
  return Find("mmsc_accounts", name, record);
}

int VASPOutFindUserRecord(const char* name, MmscAccountRecord* record) {
  return Find("mmsc_routes", name, record);
}

int VASPAddUser(const MmscAccountRecord* record) {
  std::string_view name = RecordName(record);
  if (name.empty()) return 0;
  Connection c;
  if (!c.get()) return 0;
  storage::WriteTransaction tx(c.get());
  if (!tx.ok()) return 0;
  MmscAccountRecord merged{};
  Load(c.get(), "mmsc_accounts", name, &merged);
  auto* to = reinterpret_cast<unsigned char*>(&merged);
  const auto* from = reinterpret_cast<const unsigned char*>(record);
  for (const Range& r : kNamedFields) std::memcpy(to + r.offset, from + r.offset, r.size);
  if (!Store(c.get(), "mmsc_accounts", name, merged)) return 0;
  return tx.Commit() ? 1 : 0;
}

int VASPDeleteUser(const char* name) {
  if (!name || !*name) return 0;
  Connection c;
  if (!c.get()) return 0;
  Statement st(c.get(), "DELETE FROM mmsc_accounts WHERE name = ?1 COLLATE NOCASE");
  st.BindText(1, name);
  return st.Step() == SQLITE_DONE ? 1 : 0;
}

int VASPOutAddUser(const MmscAccountRecord* record) {
  std::string_view name = RecordName(record);
  if (name.empty()) return 0;
  Connection c;
  if (!c.get()) return 0;
  // Only the name counts: a route that exists already keeps its settings.
  MmscAccountRecord route{};
  std::memcpy(route.AccountName, name.data(), name.size());
  Statement st(c.get(), "INSERT OR IGNORE INTO mmsc_routes(name, record) VALUES(?1, ?2)");
  st.BindText(1, name);
  st.BindBlob(2, &route, sizeof route);
  return st.Step() == SQLITE_DONE ? 1 : 0;
}

}  // extern "C"
