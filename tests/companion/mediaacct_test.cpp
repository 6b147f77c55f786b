// MMSC accounts and outbound routes of libvykmediaacct.so in the real accounts database.
#include <gtest/gtest.h>

#include <cstring>
#include <sqlite3.h>
#include <string>

#include "companion/vykmediaacct.h"
#include "data_dir.h"

namespace {

MmscAccountRecord Account(const char* name, const char* password) {
  MmscAccountRecord r{};
  std::snprintf(r.AccountName, sizeof r.AccountName, "%s", name);
  std::snprintf(r.Password, sizeof r.Password, "%s", password);
  std::snprintf(r.FullName, sizeof r.FullName, "Full %s", name);
  const uint8_t flags[4] = {1, 0, 1, 1};
  std::memcpy(r.Flags, flags, 4);
  std::snprintf(r.AllowedAddresses, sizeof r.AllowedAddresses, "10.0.0.0/8");
  return r;
}

const unsigned char* Bytes(const MmscAccountRecord& r) {
  return reinterpret_cast<const unsigned char*>(&r);
}

// Gives the byte offsets the tests treat as fields the Console names: below 207, or from 267 up to
// 317. Every other offset belongs to the service.
bool Named(size_t offset) { return offset < 207 || (offset >= 267 && offset < 317); }

// Runs one statement on the accounts database as the MMSC service would, with the record's
// name and bytes bound to ?1 and ?2 when given.
void Execute(const std::string& sql, const MmscAccountRecord* r = nullptr) {
  // Each call opens and closes its own connection; the 5000 ms busy timeout lets it wait on a
  // locked database instead of failing at once.
  std::string path = vyk::test::CompanionDataDirectory() + "/accounts.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* st = nullptr;
  // A failed ASSERT here returns only from this helper, not from the calling test.
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr)) << sqlite3_errmsg(db);
  if (r) {
    // SQLITE_TRANSIENT makes SQLite copy the name and the whole raw record before binding returns.
    sqlite3_bind_text(st, 1, r->AccountName, -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 2, r, sizeof *r, SQLITE_TRANSIENT);
  }
  EXPECT_EQ(SQLITE_DONE, sqlite3_step(st));
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Puts a record straight into a table, as the MMSC service would keep one with settings of
// its own in the bytes the Console does not name.
void Plant(const char* table, const MmscAccountRecord& r) {
  // The table name is pasted into the SQL text, so only the fixed table names of these tests
  // belong here.
  Execute(std::string("INSERT OR REPLACE INTO ") + table + "(name, record) VALUES(?1, ?2)", &r);
}

// Takes the record by value and sets each unnamed byte to 0x40 + offset % 61. For example, byte
// 207 becomes 0x58. No unnamed byte ends up zero.
MmscAccountRecord WithServiceBytes(MmscAccountRecord r) {
  auto* b = reinterpret_cast<unsigned char*>(&r);
  for (size_t i = 0; i < sizeof r; ++i) {
    if (!Named(i)) b[i] = static_cast<unsigned char>(0x40 + i % 61);
  }
  return r;
}

class MmscAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Make sure the database and its tables exist and start without these names.
    ASSERT_TRUE(VASPDeleteUser("anna"));
    ASSERT_TRUE(VASPDeleteUser("ben"));
    // Routes are cleared with plain SQL, because SetUp removes only accounts through the library.
    Execute("DELETE FROM mmsc_routes");
  }
};

TEST_F(MmscAccounts, NewAccountHasTheNamedFieldsAndZeroElsewhere) {
  MmscAccountRecord in = WithServiceBytes(Account("anna", "pw1"));  // stray bytes from the caller
  ASSERT_TRUE(VASPAddUser(&in));
  MmscAccountRecord out;
  // The 0xEE fill shows any byte the lookup leaves unwritten, and looking up "ANNA" checks that
  // names match regardless of case.
  std::memset(&out, 0xEE, sizeof out);
  ASSERT_TRUE(VASPFindUserRecord("ANNA", &out));
  for (size_t i = 0; i < sizeof out; ++i) {
    // Named bytes must come back as given and all others as zero, so stray caller bytes are never
    // stored.
    ASSERT_EQ(Named(i) ? Bytes(in)[i] : 0, Bytes(out)[i]) << "byte " << i;
  }
}

TEST_F(MmscAccounts, ReplacingKeepsTheBytesTheConsoleDoesNotName) {
  MmscAccountRecord stored = WithServiceBytes(Account("anna", "old"));
  Plant("mmsc_accounts", stored);
  MmscAccountRecord update = Account("Anna", "new");
  ASSERT_TRUE(VASPAddUser(&update));

  MmscAccountRecord out{};
  ASSERT_TRUE(VASPFindUserRecord("anna", &out));
  for (size_t i = 0; i < sizeof out; ++i) {
    // Named bytes follow the update, while the planted service bytes survive from the stored row.
    ASSERT_EQ(Named(i) ? Bytes(update)[i] : Bytes(stored)[i], Bytes(out)[i]) << "byte " << i;
  }
  EXPECT_STREQ("Anna", out.AccountName) << "one account, renamed in case";
  EXPECT_STREQ("new", out.Password);
}

TEST_F(MmscAccounts, DeleteRemovesTheAccountAndIgnoresAnAbsentOne) {
  MmscAccountRecord a = Account("anna", "pw"), b = Account("ben", "pw");
  ASSERT_TRUE(VASPAddUser(&a));
  ASSERT_TRUE(VASPAddUser(&b));
  EXPECT_TRUE(VASPDeleteUser("ANNA"));
  // A null output record asks only whether the name exists.
  EXPECT_FALSE(VASPFindUserRecord("anna", nullptr));
  EXPECT_TRUE(VASPFindUserRecord("ben", nullptr));
  // Deleting a name that is already gone still reports success.
  EXPECT_TRUE(VASPDeleteUser("anna"));
  EXPECT_TRUE(VASPFindUserRecord("ben", nullptr));
}

TEST_F(MmscAccounts, OutboundRouteExistsAfterwardsAndAnExistingOneKeepsItsSettings) {
  MmscAccountRecord request{};
  std::snprintf(request.AccountName, sizeof request.AccountName, "vuzovadova");
  ASSERT_TRUE(VASPOutAddUser(&request));
  MmscAccountRecord route;
  std::memset(&route, 0xEE, sizeof route);
  ASSERT_TRUE(VASPOutFindUserRecord("VUZOVADOVA", &route));
  // The new route must come back byte for byte as requested, all zero after the name.
  EXPECT_EQ(0, std::memcmp(&request, &route, sizeof route));
  EXPECT_FALSE(VASPFindUserRecord("vuzovadova", nullptr)) << "a route is not an account";

  MmscAccountRecord configured = WithServiceBytes(request);
  Plant("mmsc_routes", configured);
  // Adding the same route again must keep the planted settings rather than reset them to the
  // request.
  ASSERT_TRUE(VASPOutAddUser(&request));
  ASSERT_TRUE(VASPOutFindUserRecord("vuzovadova", &route));
  EXPECT_EQ(0, std::memcmp(&configured, &route, sizeof route));
}

TEST_F(MmscAccounts, RefusesRecordsWithoutAUsableName) {
  MmscAccountRecord empty = Account("", "pw");
  MmscAccountRecord unterminated = Account("x", "pw");
  // Fills the whole name field with 'z', leaving no terminating zero inside it.
  std::memset(unterminated.AccountName, 'z', sizeof unterminated.AccountName);
  EXPECT_FALSE(VASPAddUser(&empty));
  EXPECT_FALSE(VASPAddUser(&unterminated));
  EXPECT_FALSE(VASPOutAddUser(&unterminated));
  EXPECT_FALSE(VASPAddUser(nullptr));
  EXPECT_FALSE(VASPFindUserRecord(nullptr, nullptr));
}

}  // namespace
