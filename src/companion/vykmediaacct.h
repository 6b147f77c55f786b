// Public interface of libvykmediaacct.so: the MMSC service's accounts for MM7/EAIF access
// and its outbound routes. Plain C, shared with the services.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VYK_EXPORT __attribute__((visibility("default")))

// 512 bytes reserved by callers; every byte not named here belongs to the library and is
// kept from the stored record (or zero for a new one).
#pragma pack(push, 1)
typedef struct MmscAccountRecord {
  char AccountName[51];       // 0
  char Password[51];          // 51
  char FullName[101];         // 102
  uint8_t Flags[4];           // 203..206
  uint8_t Reserved1[60];      // 207
  char AllowedAddresses[50];  // 267
  uint8_t Reserved2[195];     // 317
} MmscAccountRecord;
#pragma pack(pop)

#ifndef VYK_STATIC_ASSERT
#ifdef __cplusplus
#define VYK_STATIC_ASSERT static_assert
#else
#define VYK_STATIC_ASSERT _Static_assert
#endif
#endif

VYK_STATIC_ASSERT(sizeof(MmscAccountRecord) == 512, "MmscAccountRecord is 512 bytes");
VYK_STATIC_ASSERT(offsetof(MmscAccountRecord, AccountName) == 0, "AccountName at 0");
VYK_STATIC_ASSERT(offsetof(MmscAccountRecord, Password) == 51, "Password at 51");
VYK_STATIC_ASSERT(offsetof(MmscAccountRecord, FullName) == 102, "FullName at 102");
VYK_STATIC_ASSERT(offsetof(MmscAccountRecord, Flags) == 203, "flag bytes at 203..206");
VYK_STATIC_ASSERT(offsetof(MmscAccountRecord, AllowedAddresses) == 267, "AllowedAddresses at 267");

VYK_EXPORT void MMSCIniSetFilename(const char* path);
VYK_EXPORT const char* MMSCIniGetFilename(void);
// Accounts and outbound routes live in the accounts database of the private data
// directory. Names compare ignoring case (ASCII). VASPAddUser takes the named fields
// (AccountName, Password, FullName, Flags, AllowedAddresses) from the record and every
// other byte from the stored account of that name, or zero for a new one. VASPOutAddUser
// makes sure an outbound route of the record's name exists (an existing route is kept as it
// is). Each returns non-zero on success; deleting an absent account succeeds; a record
// whose name is empty or not terminated within its 51 bytes is refused.
VYK_EXPORT int VASPFindUserRecord(const char* name, MmscAccountRecord* record);
VYK_EXPORT int VASPAddUser(const MmscAccountRecord* record);
VYK_EXPORT int VASPDeleteUser(const char* name);
VYK_EXPORT int VASPOutAddUser(const MmscAccountRecord* record);
// Non-zero with the buffer filled when an outbound route of that name exists.
VYK_EXPORT int VASPOutFindUserRecord(const char* name, MmscAccountRecord* record);

#ifdef __cplusplus
}
#endif
