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

// Directory operations. Each fills a buffer of VYK_PATH_BUFFER bytes with a full path that
// ends in '/', and returns the same values for the whole run of a process.
VYK_EXPORT void GetProgramDataDirectory(char* buffer);
VYK_EXPORT void GetPrivateDataDirectory(char* buffer);
VYK_EXPORT void GetRealProgramDirectory(char* buffer);
VYK_EXPORT void SMSIniSetFilename(const char* path);
// The SMSGW.INI path handed over by SMSIniSetFilename, or "" before that call.
VYK_EXPORT const char* SMSIniGetFilename(void);

// User store. A handle is valid from SMSOpenUserFile to SMSCloseUserFile.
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
