// Public interface of libvykaccounts.so: the gateway's user store and its directory
// operations. Plain C so that the services, written separately, link the same library.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VYK_EXPORT __attribute__((visibility("default")))

// Access rights for SMSOpenUserFile.
#define VYK_GENERIC_READ 0x80000000u
#define VYK_GENERIC_WRITE 0x40000000u

// Buffer size that every directory operation fills (path plus terminator).
#define VYK_PATH_BUFFER 261

#pragma pack(push, 1)
typedef struct UserRecord {
  char UserName[51];          // 0: key of the record, up to 50 characters
  char Password[51];          // 51
  char FullName[101];         // 102
  uint8_t WebLoginDisabled;   // 203: 1 = may not log in to the web interface
  uint8_t SmppLoginEnabled;   // 204: 1 = may log in over SMPP
  uint8_t Reserved1[20];      // 205
  char AllowedAddresses[50];  // 225: IP address restriction, up to 49 characters
  uint8_t Reserved2[144];     // 275
  uint8_t WebMenuOption;      // 419: 0xB0 + menu option index (0..4)
  uint8_t Reserved3[102];     // 420
} UserRecord;
#pragma pack(pop)

#ifdef __cplusplus
#define VYK_STATIC_ASSERT static_assert
#else
#define VYK_STATIC_ASSERT _Static_assert
#endif

// The layout is shared with the services byte for byte.
VYK_STATIC_ASSERT(sizeof(UserRecord) == 522, "UserRecord is 522 bytes");
VYK_STATIC_ASSERT(offsetof(UserRecord, UserName) == 0, "UserName at 0");
VYK_STATIC_ASSERT(offsetof(UserRecord, Password) == 51, "Password at 51");
VYK_STATIC_ASSERT(offsetof(UserRecord, FullName) == 102, "FullName at 102");
VYK_STATIC_ASSERT(offsetof(UserRecord, WebLoginDisabled) == 203, "WebLoginDisabled at 203");
VYK_STATIC_ASSERT(offsetof(UserRecord, SmppLoginEnabled) == 204, "SmppLoginEnabled at 204");
VYK_STATIC_ASSERT(offsetof(UserRecord, Reserved1) == 205, "reserved bytes at 205");
VYK_STATIC_ASSERT(offsetof(UserRecord, AllowedAddresses) == 225, "AllowedAddresses at 225");
VYK_STATIC_ASSERT(offsetof(UserRecord, Reserved2) == 275, "reserved bytes at 275");
VYK_STATIC_ASSERT(offsetof(UserRecord, WebMenuOption) == 419, "WebMenuOption at 419");
VYK_STATIC_ASSERT(offsetof(UserRecord, Reserved3) == 420, "reserved bytes at 420");

// Directory operations. Each fills a buffer of VYK_PATH_BUFFER bytes with a full path that
// ends in '/', and returns the same values for the whole run of a process.
VYK_EXPORT void GetProgramDataDirectory(char* buffer);
VYK_EXPORT void GetPrivateDataDirectory(char* buffer);
VYK_EXPORT void GetRealProgramDirectory(char* buffer);
VYK_EXPORT void SMSIniSetFilename(const char* path);
// The SMSGW.INI path handed over by SMSIniSetFilename, or "" before that call.
VYK_EXPORT const char* SMSIniGetFilename(void);

// User store, kept in one SQLite database in the private data directory that the Console
// and the services open at the same time. A handle is valid from SMSOpenUserFile to
// SMSCloseUserFile; a handle opened with VYK_GENERIC_READ alone refuses changes.
// Records are addressed by index in the order of their names compared ignoring case; the
// order stays the same until the store changes. Names compare ignoring case (ASCII).
// SMSFindFirstUserRecord returns the index of the first user whose name begins with the
// text (ignoring case), or -1. SMSAddUser and SMSDeleteUser return non-zero on success
// (deleting an absent user succeeds); a record whose name is empty or not terminated
// within its 51 bytes is refused.
VYK_EXPORT int SMSOpenUserFile(uint32_t* handle, uint32_t access);
VYK_EXPORT int SMSGetRecordCount(uint32_t handle);
VYK_EXPORT int SMSGetUserRecord(uint32_t handle, int index, UserRecord* record);
VYK_EXPORT int SMSFindFirstUserRecord(uint32_t handle, const char* prefix, UserRecord* record);
VYK_EXPORT int SMSFindUserRecord(uint32_t handle, const char* name, UserRecord* record);
VYK_EXPORT int SMSAddUser(uint32_t handle, const UserRecord* record);
VYK_EXPORT int SMSDeleteUser(uint32_t handle, const char* name);
VYK_EXPORT int SMSCloseUserFile(uint32_t handle);

#ifdef __cplusplus
}
#endif
