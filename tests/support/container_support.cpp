/*
 * Runs shell commands for the container tests and clears out the two service units. Shell reads a
 * command's whole standard output through popen in 512-byte chunks and drops any trailing
 * newlines. RemoveServiceUnits kills, stops and disables the units, deletes their unit files and
 * drop-ins, then reloads systemd, in that order.
 */
#include "support/container_support.h"

#include <cstdio>

namespace vyk::test {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[512];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void RemoveServiceUnits() {
  Shell("systemctl kill --signal=KILL VykSMS.service VykMMSC.service 2>/dev/null");
  Shell("systemctl stop VykSMS.service VykMMSC.service 2>/dev/null");
  Shell("systemctl disable VykSMS.service VykMMSC.service 2>/dev/null");
  Shell("rm -rf /etc/systemd/system/VykSMS.service* /etc/systemd/system/VykMMSC.service*");
  Shell("systemctl daemon-reload; systemctl reset-failed 2>/dev/null");
}

}  // namespace vyk::test
