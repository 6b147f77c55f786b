// State and controls of the libwaplink.so test double (libwaplink_double.so).
#include "waplink_double_state.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>

#include "waplink_double.h"

#define WAPLINK_DOUBLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace waplink_double {

namespace {

struct State {
  intptr_t allocate = 1;
  int dial = 0;
  // Read again each time a State is built, so WapLinkDouble_Reset restores the environment's wait
  // rather than 0. A value atoi cannot parse gives 0.
  int dialWaitMs = [] {
    const char* wait = std::getenv("WAPLINK_DOUBLE_DIAL_WAIT_MS");
    return wait ? std::atoi(wait) : 0;
  }();
  // Set by any hang-up and kept until reset, so every later dial returns without waiting.
  bool hungUp = false;
  unsigned firstLookup = 0, assign = 0, secondLookup = 0;
  // Counts lookups (flag 0) since the last SetCidAnswers; only the first gets firstLookup.
  int lookups = 0;
  int updateInitStrings = 0;
  std::vector<std::string> connections;
  std::map<std::string, int> calls;
  std::string log;
};

std::mutex g_mutex;
std::condition_variable g_hangUp;
State g_state;
// Snapshot handed out by WapLinkDouble_Log, so the returned pointer does not move while later
// calls append to the log.
std::string g_logCopy;

}  // namespace

void Record(const char* exportName, const std::string& line) {
  std::lock_guard lock(g_mutex);
  // operator[] starts an export name it has not seen at 0.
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

void WaitWhileDialling() {
  std::unique_lock lock(g_mutex);
  // wait_for releases g_mutex while waiting, so controls and hang-ups from other threads can run.
  // The predicate ends the wait at once if a hang-up already happened, and a wait of 0 does not
  // block.
  g_hangUp.wait_for(lock, std::chrono::milliseconds(g_state.dialWaitMs),
                    [] { return g_state.hungUp; });
}

void NoteHangUp() {
  {
    std::lock_guard lock(g_mutex);
    g_state.hungUp = true;
  }
  // Notified after the lock is released, so the woken dialler can take g_mutex straight away.
  g_hangUp.notify_all();
}

unsigned CidAnswer(int assign) {
  std::lock_guard lock(g_mutex);
  if (assign) return g_state.assign;
  // Example after SetCidAnswers(0, 3, 3): a lookup gives 0, an assignment gives 3 without being
  // counted, and the next lookup gives 3.
  return g_state.lookups++ == 0 ? g_state.firstLookup : g_state.secondLookup;
}

int UpdateInitStringsResult() {
  std::lock_guard lock(g_mutex);
  return g_state.updateInitStrings;
}

std::vector<std::string> Connections() {
  std::lock_guard lock(g_mutex);
  // Returns a copy, so the caller can walk the list without holding g_mutex.
  return g_state.connections;
}

}  // namespace waplink_double

using waplink_double::g_mutex;
using waplink_double::g_state;

WAPLINK_DOUBLE_EXPORT void WapLinkDouble_Reset(void) {
  std::lock_guard lock(g_mutex);
  // Rebuilding State also clears hungUp, the lookup count and the call counts.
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

WAPLINK_DOUBLE_EXPORT void WapLinkDouble_SetDialWait(int milliseconds) {
  std::lock_guard lock(g_mutex);
  g_state.dialWaitMs = milliseconds;
}

WAPLINK_DOUBLE_EXPORT void WapLinkDouble_SetCidAnswers(unsigned firstLookup, unsigned assign,
                                                       unsigned secondLookup) {
  std::lock_guard lock(g_mutex);
  g_state.firstLookup = firstLookup;
  g_state.assign = assign;
  g_state.secondLookup = secondLookup;
  // Resetting the count means the next lookup gets firstLookup again, even if lookups were made
  // before.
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
