// Public interface of libvykmediaacct.so: the MMSC service's accounts for MM7/EAIF access
// and its outbound routes. Plain C, shared with the services.
#pragma once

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

VYK_EXPORT void MMSCIniSetFilename(const char* path);
VYK_EXPORT const char* MMSCIniGetFilename(void);
VYK_EXPORT int VASPFindUserRecord(const char* name, MmscAccountRecord* record);
VYK_EXPORT int VASPAddUser(const MmscAccountRecord* record);
VYK_EXPORT int VASPDeleteUser(const char* name);
VYK_EXPORT int VASPOutAddUser(const MmscAccountRecord* record);

#ifdef __cplusplus
}
#endif
