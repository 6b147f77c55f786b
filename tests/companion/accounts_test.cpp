// The user store of libvykaccounts.so against its real SQLite database in a temporary data
// directory, with a second process writing at the same time.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "child_process.h"
#include "companion/vykaccounts.h"
#include "data_dir.h"

namespace {

// The read-write access mask: SetUp opens rw_ with it, while the read-only handles in the tests
// pass VYK_GENERIC_READ alone.
constexpr uint32_t kReadWrite = VYK_GENERIC_READ | VYK_GENERIC_WRITE;

// Starts from a zeroed record, so every byte not written stays zero; snprintf cuts a name or
// password that is too long for its field and always ends it with a terminator.
UserRecord User(const char* name, const char* password = "secret") {
  UserRecord r{};
  std::snprintf(r.UserName, sizeof r.UserName, "%s", name);
  std::snprintf(r.Password, sizeof r.Password, "%s", password);
  r.WebMenuOption = 0xB0;
  return r;
}

std::string NameAt(uint32_t handle, int index) {
  UserRecord r{};
  return SMSGetUserRecord(handle, index, &r) ? r.UserName : "<none>";
}

class UserStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loop keeps deleting whatever is at index 0 until the store is empty; this works because
    // each delete moves the next name up to index 0.
    ASSERT_TRUE(SMSOpenUserFile(&rw_, kReadWrite));
    // Tests of one program share the store when run in one process: start empty.
    UserRecord r{};
    while (SMSGetUserRecord(rw_, 0, &r)) ASSERT_TRUE(SMSDeleteUser(rw_, r.UserName));
  }
  void TearDown() override { SMSCloseUserFile(rw_); }

  void Add(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      UserRecord r = User(n);
      ASSERT_TRUE(SMSAddUser(rw_, &r)) << n;
    }
  }

  // Zero until SetUp opens the store, and closed again in TearDown.
  uint32_t rw_ = 0;
};

TEST_F(UserStore, RecordRoundTripsByteForByteIncludingReservedBytes) {
  // The fixed seed makes the bytes the same on every run; random() % 255 + 1 lies in 1..255, so a
  // store that stopped at a zero byte or dropped reserved bytes would fail the memcmp checks
  // below.
  std::mt19937 random(522);
  UserRecord in;
  auto* bytes = reinterpret_cast<unsigned char*>(&in);
  for (size_t i = 0; i < sizeof in; ++i) bytes[i] = static_cast<unsigned char>(random() % 255 + 1);
  in.UserName[50] = '\0';  // a name of 50 characters, no byte of the record zero but this one

  ASSERT_TRUE(SMSAddUser(rw_, &in));
  UserRecord byIndex{}, byName{}, reopened{};
  ASSERT_TRUE(SMSGetUserRecord(rw_, 0, &byIndex));
  ASSERT_TRUE(SMSFindUserRecord(rw_, in.UserName, &byName));
  uint32_t other = 0;
  // Reading through a second, fresh handle shows the record came back from the database and not
  // only from what rw_ holds.
  ASSERT_TRUE(SMSOpenUserFile(&other, VYK_GENERIC_READ));
  ASSERT_TRUE(SMSGetUserRecord(other, 0, &reopened));
  SMSCloseUserFile(other);
  EXPECT_EQ(0, std::memcmp(&in, &byIndex, sizeof in));
  EXPECT_EQ(0, std::memcmp(&in, &byName, sizeof in));
  EXPECT_EQ(0, std::memcmp(&in, &reopened, sizeof in));
}

TEST_F(UserStore, IndexesFollowNamesIgnoringCaseAndStayPutUntilAChange) {
  Add({"bob", "Alice", "carol", "alan", "Bea"});
  const std::vector<std::string> expected = {"alan", "Alice", "Bea", "bob", "carol"};
  ASSERT_EQ(5, SMSGetRecordCount(rw_));
  // Two passes show that reading by index does not itself reorder the records.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(expected[i], NameAt(rw_, i)) << "index " << i;
  }
  UserRecord r{};
  // Index 5 equals the count and -1 is below the range; both give 0.
  EXPECT_EQ(0, SMSGetUserRecord(rw_, 5, &r));
  EXPECT_EQ(0, SMSGetUserRecord(rw_, -1, &r));

  // After a change the order is the name order again.
  ASSERT_TRUE(SMSDeleteUser(rw_, "Bea"));
  // The order is now Aaron, alan, Alice, bob, carol, so bob moves from index 3 to index 3 only
  // because Bea left and Aaron came in ahead of it.
  Add({"Aaron"});
  EXPECT_EQ("Aaron", NameAt(rw_, 0));
  EXPECT_EQ("bob", NameAt(rw_, 3));
  EXPECT_EQ(5, SMSGetRecordCount(rw_));
}

TEST_F(UserStore, AddReplacesTheUserOfTheSameNameIgnoringCase) {
  UserRecord first = User("Alice", "one");
  UserRecord second = User("ALICE", "two");
  ASSERT_TRUE(SMSAddUser(rw_, &first));
  // "ALICE" matches "Alice" ignoring case, so it replaces that user; the stored name takes the
  // spelling of the second add.
  ASSERT_TRUE(SMSAddUser(rw_, &second));
  EXPECT_EQ(1, SMSGetRecordCount(rw_));
  UserRecord r{};
  ASSERT_TRUE(SMSFindUserRecord(rw_, "alice", &r));
  EXPECT_STREQ("ALICE", r.UserName);
  EXPECT_STREQ("two", r.Password);
}

TEST_F(UserStore, FindFirstGivesTheIndexOfTheFirstNameWithThePrefix) {
  Add({"bob", "Alice", "carol", "alan"});  // order: alan, Alice, bob, carol
  struct Case {
    const char* prefix;
    int index;
  } cases[] = {{"al", 0}, {"ALI", 1}, {"b", 2},      {"Carol", 3},
               {"", 0},   {"x", -1},  {"alanx", -1}, {"carols", -1}};
  for (const Case& c : cases) {
    UserRecord r{};
    int index = SMSFindFirstUserRecord(rw_, c.prefix, &r);
    EXPECT_EQ(c.index, index) << "prefix '" << c.prefix << "'";
    // The record is only compared when a match was found, since -1 leaves nothing to compare.
    if (index >= 0) {
      EXPECT_EQ(NameAt(rw_, index), r.UserName) << "prefix '" << c.prefix << "'";
    }
  }
}

TEST_F(UserStore, FindMatchesWholeNamesIgnoringCase) {
  Add({"bob"});
  UserRecord r{};
  EXPECT_TRUE(SMSFindUserRecord(rw_, "BOB", &r));
  EXPECT_STREQ("bob", r.UserName);
  EXPECT_FALSE(SMSFindUserRecord(rw_, "bo", &r));
  EXPECT_FALSE(SMSFindUserRecord(rw_, "bobby", &r));
}

TEST_F(UserStore, DeleteRemovesOnlyThatUserAndAnAbsentNameChangesNothing) {
  Add({"alice", "bob"});
  EXPECT_TRUE(SMSDeleteUser(rw_, "ALICE"));
  EXPECT_EQ(1, SMSGetRecordCount(rw_));
  EXPECT_EQ("bob", NameAt(rw_, 0));
  // Deleting a name that is not there still reports success and leaves the count unchanged.
  EXPECT_TRUE(SMSDeleteUser(rw_, "nobody"));
  EXPECT_EQ(1, SMSGetRecordCount(rw_));
}

TEST_F(UserStore, RefusesRecordsWithoutAUsableName) {
  UserRecord empty = User("");
  UserRecord unterminated = User("x");
  // With the whole field filled with 'a', the name has no terminator at all.
  std::memset(unterminated.UserName, 'a', sizeof unterminated.UserName);
  EXPECT_FALSE(SMSAddUser(rw_, &empty));
  EXPECT_FALSE(SMSAddUser(rw_, &unterminated));
  EXPECT_FALSE(SMSAddUser(rw_, nullptr));
  EXPECT_EQ(0, SMSGetRecordCount(rw_));
}

TEST_F(UserStore, ReadOnlyHandleWorksBesideTheReadWriteOneAndRefusesChanges) {
  uint32_t ro = 0;
  ASSERT_TRUE(SMSOpenUserFile(&ro, VYK_GENERIC_READ));
  EXPECT_NE(ro, rw_);
  EXPECT_EQ(0, SMSGetRecordCount(ro));
  Add({"alice"});
  // The read-only handle sees the add through rw_ at once, without being reopened.
  EXPECT_EQ(1, SMSGetRecordCount(ro)) << "a change through the other handle is seen at once";

  UserRecord r = User("mallory");
  EXPECT_FALSE(SMSAddUser(ro, &r));
  EXPECT_FALSE(SMSDeleteUser(ro, "alice"));
  EXPECT_EQ(1, SMSGetRecordCount(rw_));

  EXPECT_TRUE(SMSCloseUserFile(ro));
  // A handle can only be closed once; after that it reads as empty and finds nothing, and a null
  // out-pointer makes the open fail.
  EXPECT_FALSE(SMSCloseUserFile(ro));
  EXPECT_EQ(0, SMSGetRecordCount(ro));
  EXPECT_EQ(0, SMSGetUserRecord(ro, 0, &r));
  EXPECT_EQ(-1, SMSFindFirstUserRecord(ro, "", &r));
  EXPECT_FALSE(SMSOpenUserFile(nullptr, VYK_GENERIC_READ));
}

TEST_F(UserStore, DatabaseIsAWalFileSharedWithTheGroupOnly) {
  std::string path = vyk::test::CompanionDataDirectory() + "/accounts.db";
  struct stat st {};
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  // 0660 gives read and write to the owner and the group, and no access to anyone else.
  EXPECT_EQ(0660u, st.st_mode & 0777);
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
  sqlite3_stmt* st2 = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st2, nullptr));
  ASSERT_EQ(SQLITE_ROW, sqlite3_step(st2));
  EXPECT_STREQ("wal", reinterpret_cast<const char*>(sqlite3_column_text(st2, 0)));
  sqlite3_finalize(st2);
  sqlite3_close(db);
}

// The Console's long-lived read-write handle and a read-only handle in this process, and a
// service-like second process, all writing and reading at once: nothing is lost.
TEST_F(UserStore, ConcurrentHandlesAndASecondProcessLoseNothing) {
  // Each side adds this many users, so the store ends with 2 * kEach.
  constexpr int kEach = 150;
  uint32_t ro = 0;
  ASSERT_TRUE(SMSOpenUserFile(&ro, VYK_GENERIC_READ));
  // The lookups below expect the helper to add users named child0000 to child0149 while this
  // process adds the parent names.
  vyk::test::ChildProcess writer({vyk::test::TestProgramDirectory() + "companion_test_helper",
                                  "add-users", "child", std::to_string(kEach)});
  ASSERT_TRUE(writer.started());

  int lastSeen = 0;
  for (int i = 0; i < kEach; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "parent%04d", i);
    UserRecord r = User(name);
    ASSERT_TRUE(SMSAddUser(rw_, &r)) << name;
    // The count seen through the read-only handle may only grow, and it always includes the parent
    // just added.
    int seen = SMSGetRecordCount(ro);
    EXPECT_GE(seen, lastSeen) << "users never vanish";
    EXPECT_GE(seen, i + 1);
    lastSeen = seen;
  }
  // The helper's output is collected so that a failing exit code can be shown together with it.
  std::string output = writer.ReadAll(60000);
  ASSERT_EQ(0, writer.Wait()) << output;

  EXPECT_EQ(2 * kEach, SMSGetRecordCount(rw_));
  EXPECT_EQ(2 * kEach, SMSGetRecordCount(ro));
  for (int i = 0; i < kEach; ++i) {
    char name[32];
    UserRecord r{};
    std::snprintf(name, sizeof name, "child%04d", i);
    EXPECT_TRUE(SMSFindUserRecord(ro, name, &r)) << name;
    std::snprintf(name, sizeof name, "parent%04d", i);
    EXPECT_TRUE(SMSFindUserRecord(ro, name, &r)) << name;
  }
  // Children sort before parents: the indexes reflect the whole store.
  EXPECT_EQ("child0000", NameAt(ro, 0));
  // "child" sorts before "parent", so the children fill indexes 0 to 149 and parent0000 lands at
  // index 150.
  EXPECT_EQ("parent0000", NameAt(ro, kEach));
  SMSCloseUserFile(ro);
}

}  // namespace
