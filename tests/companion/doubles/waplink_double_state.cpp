// State and controls of the libwaplink.so test double (libwaplink_double.so).
#include <map>
#include <mutex>

#include "waplink_double.h"
#include "waplink_double_state.h"

#define WAPLINK_DOUBLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace waplink_double {

namespace {

struct State {
  intptr_t allocate = 1;
  int dial = 0;
  unsigned firstLookup = 0, assign = 0, secondLookup = 0;
  int lookups = 0;
  int updateInitStrings = 0;
  std::vector<std::string> connections;
  std::map<std::string, int> calls;
  std::string log;
};

std::mutex g_mutex;
State g_state;
std::string g_logCopy;

}  // namespace

void Record(const char* exportName, const std::string& line) {
  std::lock_guard lock(g_mutex);
  ++g_state.calls[exportName];
  g_state.log += line + "\n";
}

intptr_t AllocateResult() {
  std::lock_guard lock(g_mutex);
  return g_state.allocate;
}

int DialResult() {
  std::lock_guard lock(g_mutex);
  return g_state.dial;
}

unsigned CidAnswer(int assign) {
  std::lock_guard lock(g_mutex);
  if (assign) return g_state.assign;
  return g_state.lookups++ == 0 ? g_state.firstLookup : g_state.secondLookup;
}

int UpdateInitStringsResult() {
  std::lock_guard lock(g_mutex);
  return g_state.updateInitStrings;
}

std::vector<std::string> Connections() {
  std::lock_guard lock(g_mutex);
  return g_state.connections;
}

}  // namespace waplink_double

using waplink_double::g_mutex;
using waplink_double::g_state;

WAPLINK_DOUBLE_EXPORT void WapLinkDouble_Reset(void) {
  std::lock_guard lock(g_mutex);
  g_state = waplink_double::State{};
  waplink_double::g_logCopy.clear();
}

WAPLINK_DOUBLE_EXPORT void WapLinkDouble_SetAllocateResult(intptr_t handle) {
  std::lock_guard lock(g_mutex);
  g_state.allocate = handle;
}

WAPLINK_DOUBLE_EXPORT void WapLinkDouble_SetDialResult(int result) {
  std::lock_guard lock(g_mutex);
  g_state.dial = result;
}

WAPLINK_DOUBLE_EXPORT void WapLinkDouble_SetCidAnswers(unsigned firstLookup, unsigned assign, unsigned secondLookup) {
  std::lock_guard lock(g_mutex);
  g_state.firstLookup = firstLookup;
  g_state.assign = assign;
  g_state.secondLookup = secondLookup;
  g_state.lookups = 0;
}

WAPLINK_DOUBLE_EXPORT void WapLinkDouble_SetUpdateInitStrings(int result) {
  std::lock_guard lock(g_mutex);
  g_state.updateInitStrings = result;
}

WAPLINK_DOUBLE_EXPORT void WapLinkDouble_AddConnection(const char* name) {
  std::lock_guard lock(g_mutex);
  g_state.connections.emplace_back(name ? name : "");
}

WAPLINK_DOUBLE_EXPORT int WapLinkDouble_Calls(const char* exportName) {
  std::lock_guard lock(g_mutex);
  auto it = g_state.calls.find(exportName ? exportName : "");
  return it == g_state.calls.end() ? 0 : it->second;
}

WAPLINK_DOUBLE_EXPORT const char* WapLinkDouble_Log(void) {
  std::lock_guard lock(g_mutex);
  waplink_double::g_logCopy = g_state.log;
  return waplink_double::g_logCopy.c_str();
}
