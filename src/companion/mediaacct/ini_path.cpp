// MMSC.INI path handed to libvykmediaacct.so at start-up.
#include <mutex>
#include <string>

#include "companion/vykmediaacct.h"

namespace {
std::mutex g_mutex;
std::string g_mmscIni;
}  // namespace

extern "C" {

void MMSCIniSetFilename(const char* path) {
  std::lock_guard lock(g_mutex);
  g_mmscIni = path ? path : "";
}

const char* MMSCIniGetFilename(void) {
  std::lock_guard lock(g_mutex);
  return g_mmscIni.c_str();
}

}  // extern "C"
