// The gateway's user accounts as the Users page and the user editor handle them: the page's
// read-write user file with its one cached record, the web login switch, the users'
// directories and inbound routing keys, and the editor's fields, checks and writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/vykaccounts.h"

namespace vyk::pages {

inline constexpr int kMaxUsers = 10;

inline constexpr const char* kUserLimitExceeded = "User Limit Exceeded";
inline constexpr const char* kFieldRequired = "Field is required!";
inline constexpr const char* kUserAlreadyDefined = "User %s is already defined.";
inline constexpr const char* kUserNotSaved =
    "The user could not be saved: the user database is not writable. Nothing was changed.";
inline constexpr const char* kDeleteOneUser = "Delete User?";
inline constexpr const char* kDeleteUsers = "Delete %u users?";
inline constexpr const char* kRoutingNotSaved =
    "The recipient addresses could not be saved for this user name in SMSGW.INI.";
inline constexpr const char* kUnusableUserName =
    "A user name cannot contain '/' and cannot be \".\" or \"..\".";

// The web menu options in list order; WebMenuOption stores 0xB0 + index.
inline constexpr const char* kWebMenuOptions[] = {"All Options Enabled", "Text SMS Only"};
inline constexpr std::uint8_t kWebMenuBase = 0xB0;

// Field limits of the editor, in characters.
inline constexpr int kUserNameLimit = 50;
inline constexpr int kPasswordLimit = 50;
inline constexpr int kFullNameLimit = 100;
inline constexpr int kAllowedAddressesLimit = 49;

// `WebAuth` of [SMSGW] by the yes-test (default "No"), and its write.
bool ReadWebAuth();
bool WriteWebAuth(bool on);

// The user file the Users page holds open for its life, with one cached record: a list of
// any size costs one record of memory.
class UserFile {
 public:
  UserFile() = default;
  ~UserFile();
  UserFile(const UserFile&) = delete;
  UserFile& operator=(const UserFile&) = delete;

  // Opens read and write; false when the store cannot be opened.
  bool Open();
  void Close();
  bool IsOpen() const { return open_; }
  std::uint32_t Handle() const { return handle_; }

  int Count() const;
  // The record of row `row`, from the cache or read into it; null when it cannot be read.
  const UserRecord* Row(int row);
  // Index of the first user whose name begins with `prefix`, whose record becomes the cache;
  // -1 when none.
  int FindFirst(const std::string& prefix);
  void DropCache() { cachedRow_ = -1; }
  int CachedRow() const { return cachedRow_; }

 private:
  std::uint32_t handle_ = 0;
  bool open_ = false;
  int cachedRow_ = -1;
  UserRecord cached_{};
};

// Program-data directory + "USERS/" + name.
std::string UserDirectory(std::string_view name);
// True when the name can stand as one directory name below USERS/ (not empty, no '/', not
// "." or ".."). The directory operations leave other names alone.
bool IsUsableUserName(std::string_view name);

// The user's key of [Inbound SMS Routing] (through a buffer of 0x8000 characters).
std::string ReadRoutingKey(std::string_view name);
void RemoveRoutingKey(std::string_view name);

// Copies text into a fixed record field of `size` bytes: at most size - 1 bytes, cut at a
// character boundary, the rest zero.
void CopyField(char* field, std::size_t size, std::string_view text);
std::string FieldText(const char* field, std::size_t size);

// The editor, modal: in the account to edit (all zero for a new one), out the edited
// record; false on Cancel.
using UserEditorFn = std::function<bool(UserRecord& record)>;

// Add: refused with "User Limit Exceeded" when the store holds 10 or more; otherwise the
// editor on a zeroed record, stored on OK. True when a user was added.
bool AddUser(UserFile& file, const UserEditorFn& editor);
// Edit of row `row`: on OK the edited record is stored; then a new name (ignoring case)
// deletes the old record, moves USERS/old to USERS/new (a failure is ignored) and removes
// the old routing key. A record that cannot be stored changes nothing: kUserNotSaved is
// shown and the result is false. True when the editor ended with OK and the record was
// stored.
bool EditUser(UserFile& file, int row, const UserEditorFn& editor);
// Delete of the selected rows (ascending, any order accepted): asks "Delete User?" or
// "Delete %u users?", then removes them one by one from the top of the selection, each with
// its directory and routing key. Returns how many rows left the list (0 when declined).
int DeleteUsers(UserFile& file, std::vector<int> rows);

// The editor's fields.
struct UserEditorFields {
  std::string name;
  std::string password;
  std::string fullName;
  bool webLogin = true;
  int webMenuIndex = 0;  // -1: no entry selected
  bool smppLogin = false;
  bool route = false;
  std::string routeAddresses;
  bool mm7Login = false;
  std::string allowedAddresses;
};

// The editor's start: the record's fields, the routing key when SMPP login is on, whether
// an MMSC account of the name exists, the web menu index (WebMenuOption - 0xB0 for 0xB1 to
// 0xB4, which may lie beyond the list: no selection; 0 for any other value).
UserEditorFields LoadUserEditor(const UserRecord& record);

// The editor's OK. `record` holds the account as the editor opened it; on success it is
// replaced by the edited record, the routing key is written or removed and the MMSC account
// added or deleted. On failure the message to show (the name field takes the focus) and
// nothing is written.
struct UserEditorOutcome {
  bool ok = false;
  std::string message;
};
UserEditorOutcome CommitUserEditor(const UserEditorFields& fields, std::uint32_t handle,
                                   UserRecord& record);

}  // namespace vyk::pages
