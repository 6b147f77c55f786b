/*
 * Implements the user account operations behind the Users page. It reads and writes the web login
 * switch in the gateway profile and wraps the user store in UserFile with a single cached record.
 * It also runs the add, edit and delete flows that keep each user's record, USERS/ directory,
 * inbound routing key and MMSC account in step. The page calls AddUser, EditUser and DeleteUsers
 * with an editor callback, and the editor dialog calls LoadUserEditor on open and CommitUserEditor
 * on OK. The add, edit and delete functions each drop the cache after changing the store, so the
 * next Row reads again.
 */
#include "pages/users.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "companion/directories.h"
#include "companion/vykmediaacct.h"
#include "config/fileops.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "config/text.h"
#include "interaction/interaction.h"

namespace vyk::pages {

namespace k = config::keys;

bool ReadWebAuth() {
  return config::IsYes(config::ReadProfileString(config::GatewayIniPath(), k::kSectionGateway,
                                                 k::kWebAuth, "No", k::kPageValueCapacity));
}

bool WriteWebAuth(bool on) {
  return config::WriteProfileString(config::GatewayIniPath(), k::kSectionGateway, k::kWebAuth,
                                    on ? "Yes" : "No");
}

UserFile::~UserFile() { Close(); }

// Closing first means a second Open does not keep the earlier handle; open_ is true only when
// SMSOpenUserFile returns non-zero.
bool UserFile::Open() {
  Close();
  open_ = SMSOpenUserFile(&handle_, VYK_GENERIC_READ | VYK_GENERIC_WRITE) != 0;
  return open_;
}

// The handle and cache are reset even when nothing was open, so after Close, Row returns null and
// Count returns 0.
void UserFile::Close() {
  if (open_) SMSCloseUserFile(handle_);
  open_ = false;
  handle_ = 0;
  cachedRow_ = -1;
}

int UserFile::Count() const { return open_ ? SMSGetRecordCount(handle_) : 0; }

// The cache is invalidated before the read, so a failed read never leaves an old row labelled as
// current. The returned pointer always refers to cached_, whose contents the next read overwrites.
const UserRecord* UserFile::Row(int row) {
  if (row < 0) return nullptr;
  if (cachedRow_ == row) return &cached_;
  cachedRow_ = -1;
  if (!open_ || !SMSGetUserRecord(handle_, row, &cached_)) return nullptr;
  cachedRow_ = row;
  return &cached_;
}

// The search reads into a local record, so a miss leaves the cached row as it was.
int UserFile::FindFirst(const std::string& prefix) {
  if (!open_) return -1;
  UserRecord found{};
  int index = SMSFindFirstUserRecord(handle_, prefix.c_str(), &found);
  if (index < 0) return -1;
  cached_ = found;
  cachedRow_ = index;
  return index;
}

std::string UserDirectory(std::string_view name) {
  return companion::ProgramDataDirectory() + "USERS/" + std::string(name);
}

bool IsUsableUserName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::string ReadRoutingKey(std::string_view name) {
  return config::ReadProfileString(config::GatewayIniPath(), k::kSectionInboundRouting, name, "",
                                   k::kInboundRoutingCapacity);
}

// An empty name is skipped, so nothing is written to the section for it.
void RemoveRoutingKey(std::string_view name) {
  if (name.empty()) return;
  config::WriteProfileString(config::GatewayIniPath(), k::kSectionInboundRouting, name,
                             std::nullopt);
}

// Zeroing first pads the field; the size-0 check keeps size - 1 from wrapping. For example, size 4
// and "héllo" (bytes h C3 A9 l l o) gives n = 3, where text[3] is 'l', so "hé" is copied. Size 3
// gives n = 2, which lands on continuation byte A9 and backs off to 1, so only "h" is copied.
void CopyField(char* field, std::size_t size, std::string_view text) {
  std::memset(field, 0, size);
  if (size == 0) return;
  std::size_t n = std::min(text.size(), size - 1);
  // Never split a UTF-8 sequence: back off to the start of the character that was cut.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(field, text.data(), n);
}

std::string FieldText(const char* field, std::size_t size) {
  // strnlen stops at the field size, so a full field with no terminating zero still reads
  // correctly.
  return std::string(field, strnlen(field, size));
}

namespace {

std::string NameOf(const UserRecord& r) { return FieldText(r.UserName, sizeof r.UserName); }

// Moves a directory unless the target already exists (which a plain rename would replace
// when empty).
void MoveDirectory(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  // Any other failure, such as a missing source or an existing target, gives up without the
  // fallback.
  if (errno != EINVAL && errno != ENOSYS) return;
  // A file system without the no-replace flag.
  if (!config::FileExists(to)) (void)::rename(from.c_str(), to.c_str());
}

}  // namespace

// The count is checked before the editor opens, so a full store never shows the dialog.
bool AddUser(UserFile& file, const UserEditorFn& editor) {
  if (file.Count() >= kMaxUsers) {
    ShowOwned(kUserLimitExceeded, Icon::Error);
    return false;
  }
  UserRecord record{};
  if (!editor(record)) return false;
  SMSAddUser(file.Handle(), &record);
  file.DropCache();
  return true;
}

// current points into the file's cache, so the record is copied before the editor runs.
bool EditUser(UserFile& file, int row, const UserEditorFn& editor) {
  const UserRecord* current = file.Row(row);
  if (!current) return false;
  const UserRecord before = *current;
  UserRecord record = before;
  if (!editor(record)) return false;
  const std::string oldName = NameOf(before);
  const std::string newName = NameOf(record);
  // The edited record first: when storing it fails (or the Console dies right after), the
  // old record is still there, never neither of them.
  const bool stored = SMSAddUser(file.Handle(), &record) != 0;
  file.DropCache();
  if (!stored) {
    ShowOwned(kUserNotSaved, Icon::Error);
    return false;
  }
  // A change only in case, such as alice to Alice, skips the old-record delete, the directory move
  // and the key removal.
  if (!config::EqualNoCase(oldName, newName)) {
    SMSDeleteUser(file.Handle(), oldName.c_str());
    // A failed move (USERS/new already there, no USERS/old) is not reported: both stay.
    if (IsUsableUserName(oldName) && IsUsableUserName(newName))
      MoveDirectory(UserDirectory(oldName), UserDirectory(newName));
    RemoveRoutingKey(oldName);
    file.DropCache();
  }
  return true;
}

// Sorting and dropping duplicates turn {3, 1, 3} into {1, 3}. Then row 1 is deleted, and the
// second pass reads row 3 - 1 = 2, which is the former row 3.
int DeleteUsers(UserFile& file, std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.empty()) return 0;
  std::string question = kDeleteOneUser;
  if (rows.size() > 1) {
    char text[64];
    // For example, three rows give "Delete 3 users?".
    std::snprintf(text, sizeof text, kDeleteUsers, static_cast<unsigned>(rows.size()));
    question = text;
  }
  if (ShowOwned(question, Icon::Question, Buttons::YesNo) != Answer::Yes) return 0;
  int removed = 0;
  for (int selected : rows) {
    // Each removal moves the rows below it up by one.
    int row = selected - removed;
    // The cache is dropped before each read, so the record of a row that has just shifted is not
    // reused; it is dropped again before the delete, since that record goes away.
    file.DropCache();
    if (const UserRecord* r = file.Row(row)) {
      const std::string name = NameOf(*r);
      file.DropCache();
      SMSDeleteUser(file.Handle(), name.c_str());
      if (IsUsableUserName(name)) config::RemoveTree(UserDirectory(name));
      RemoveRoutingKey(name);
    }
    // Counted even when the row could not be read, so the result equals the number of distinct
    // selected rows once the question is answered Yes.
    ++removed;
  }
  file.DropCache();
  return removed;
}

UserEditorFields LoadUserEditor(const UserRecord& record) {
  UserEditorFields f;
  f.name = FieldText(record.UserName, sizeof record.UserName);
  f.password = FieldText(record.Password, sizeof record.Password);
  f.fullName = FieldText(record.FullName, sizeof record.FullName);
  // The record stores web login as a disabled flag, so zero means enabled.
  f.webLogin = record.WebLoginDisabled == 0;
  f.smppLogin = record.SmppLoginEnabled != 0;
  MmscAccountRecord account{};
  // The MM7 box shows whether an MMSC account with this name exists; an empty name skips the
  // lookup.
  f.mm7Login = !f.name.empty() && VASPFindUserRecord(f.name.c_str(), &account) != 0;
  // The routing key is read only with SMPP login on; route is checked only when the key has text.
  if (f.smppLogin) {
    f.routeAddresses = ReadRoutingKey(f.name);
    f.route = !f.routeAddresses.empty();
  }
  f.allowedAddresses = FieldText(record.AllowedAddresses, sizeof record.AllowedAddresses);
  // The stored text is cut to the editor's limit of 49 bytes.
  if (f.allowedAddresses.size() > static_cast<std::size_t>(kAllowedAddressesLimit))
    f.allowedAddresses.resize(kAllowedAddressesLimit);
  std::uint8_t option = record.WebMenuOption;
  f.webMenuIndex =
      (option > kWebMenuBase && option <= kWebMenuBase + 4) ? option - kWebMenuBase : 0;
  if (f.webMenuIndex >= static_cast<int>(std::size(kWebMenuOptions))) f.webMenuIndex = -1;
  return f;
}

// All name checks run before any write: empty, unusable, then a different record with the same
// name. The routing key can still fail, and that also returns before record or the MMSC account is
// touched.
UserEditorOutcome CommitUserEditor(const UserEditorFields& fields, std::uint32_t handle,
                                   UserRecord& record) {
  UserRecord edited{};
  CopyField(edited.UserName, sizeof edited.UserName, fields.name);
  CopyField(edited.Password, sizeof edited.Password, fields.password);
  CopyField(edited.FullName, sizeof edited.FullName, fields.fullName);
  edited.WebLoginDisabled = fields.webLogin ? 0 : 1;
  edited.SmppLoginEnabled = fields.smppLogin ? 1 : 0;
  const std::string name = NameOf(edited);
  if (name.empty()) return {false, kFieldRequired};
  if (!IsUsableUserName(name)) return {false, kUnusableUserName};
  const std::string opened = NameOf(record);
  // Keeping the opened name, ignoring case, skips the duplicate lookup so the record does not
  // collide with itself.
  if (!config::EqualNoCase(name, opened)) {
    UserRecord other{};
    if (SMSFindUserRecord(handle, name.c_str(), &other)) {
      char text[128];
      std::snprintf(text, sizeof text, kUserAlreadyDefined, name.c_str());
      return {false, text};
    }
  }
  CopyField(edited.AllowedAddresses, sizeof edited.AllowedAddresses, fields.allowedAddresses);
  edited.WebMenuOption = static_cast<std::uint8_t>(
      kWebMenuBase + (fields.webMenuIndex >= 0 ? fields.webMenuIndex : 0));
  // For example, SMPP on with route unchecked takes the else branch and removes any existing key.
  if (fields.smppLogin && fields.route && !fields.routeAddresses.empty()) {
    // A name that cannot stand as a key ("=", "[...]") or a file that cannot be written:
    // the routing would be lost, so the editor stays open.
    if (!config::WriteProfileString(config::GatewayIniPath(), k::kSectionInboundRouting, name,
                                    fields.routeAddresses))
      return {false, kRoutingNotSaved};
  } else {
    RemoveRoutingKey(name);
  }
  // record is replaced only after the routing step, so a failed routing write leaves it as opened.
  record = edited;

  if (fields.mm7Login) {
    MmscAccountRecord account{};
    // An existing account keeps its other fields; a missing one starts zeroed.
    if (!VASPFindUserRecord(name.c_str(), &account)) account = MmscAccountRecord{};
    std::memcpy(account.AccountName, edited.UserName, sizeof account.AccountName);
    std::memcpy(account.Password, edited.Password, sizeof account.Password);
    std::memcpy(account.FullName, edited.FullName, sizeof account.FullName);
    account.Flags[0] = 1;
    account.Flags[1] = 0;
    account.Flags[2] = 1;
    account.Flags[3] = 1;
    std::memcpy(account.AllowedAddresses, edited.AllowedAddresses, sizeof account.AllowedAddresses);
    VASPAddUser(&account);
  } else {
    // With MM7 unchecked, any MMSC account of this name is deleted.
    VASPDeleteUser(name.c_str());
  }
  return {true, {}};
}

}  // namespace vyk::pages
