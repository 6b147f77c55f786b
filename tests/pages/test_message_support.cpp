/*
 * Builds the services' side of the test message tests on the process data directory: a freshly
 * emptied directory whose INI files point the queues at Q and VASPQ, queue paths named by
 * pages::TestName, lines appended to today's dated SMSOUT or MMSC log, and a service double.
 * FreshTestMessageData must run first so the queue directories and INI files exist.
 */
#include "test_message_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "config/paths.h"
#include "monitor/counters.h"
#include "support/process_data_dir.h"
#include "support/temp_dir.h"

namespace vyk::test {

namespace fs = std::filesystem;

namespace {
std::string Dir() { return ProcessDataDir(); }

std::string LogName(const char* prefix) {
  monitor::CivilDate d = monitor::LocalToday();
  char name[64];
  // The name is the prefix, a dash, the year, month and day zero-padded to 4, 2 and 2 digits, and
  // .LOG.
  std::snprintf(name, sizeof name, "%s-%04d%02d%02d.LOG", prefix, d.year, d.month, d.day);
  return Dir() + name;
}

void Append(const std::string& path, const std::string& line) {
  // The temporary stream appends in binary mode, so each line ends in exactly CR LF and the file
  // closes at the end of the statement.
  std::ofstream(path, std::ios::binary | std::ios::app) << line << "\r\n";
}
}  // namespace

std::string FreshTestMessageData() {
  const std::string dir = Dir();
  // Every entry is removed, not only queues and logs.
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  fs::create_directories(dir + "Q");
  fs::create_directories(dir + "VASPQ");
  WriteFile(dir + "SMSGW.INI", "[SMSGW]\r\nModem1=usb-Test_Modem-if00\r\nQDir=" + dir + "Q\r\n");
  WriteFile(dir + "MMSC.INI", "[MMSC]\r\nVASPQDir=" + dir + "VASPQ\r\n");
  config::SetConfigPaths(dir + "SMSGW.INI", dir + "MMSC.INI");
  return dir;
}

std::string SmsRequestPath(unsigned number) {
  return Dir() + "Q/" + pages::TestName(number) + ".REQ";
}
std::string MmsMessagePath(unsigned number) {
  return Dir() + "VASPQ/" + pages::TestName(number) + ".MMS";
}
std::string MmsControlPath(unsigned number) {
  return Dir() + "VASPQ/" + pages::TestName(number) + ".INI";
}

void LogSms(unsigned number, const std::string& outcome) {
  Append(LogName("SMSOUT"), "2010-01-27 15:30:00," + pages::TestName(number) +
                                ".REQ,+15551234567,usb-Test_Modem-if00," + outcome);
}

void LogMms(unsigned number, const std::string& outcome, const std::string& reason) {
  // With a reason, one space joins it to the outcome in a single log field.
  std::string result = reason.empty() ? outcome : outcome + " " + reason;
  Append(LogName("MMSC"),
         "2010-01-27 15:31:00,MSG0001,+15550000000,+15551234567/TYPE=PLMN,vuzovadova," + result +
             "," + pages::TestName(number) + ".MMS");
}

// The lambdas capture this, so the double must outlive the returned ServiceControl; start and stop
// set both running flags together.
pages::ServiceControl RunningServicesDouble::Control() {
  pages::ServiceControl c;
  c.query = [this] {
    service::ServiceStates s;
    s.gatewayInstalled = s.mmscInstalled = true;
    s.gatewayActive = gatewayRunning;
    s.mmscActive = mmscRunning;
    return s;
  };
  c.install = [this](int) {
    ++installs;
    return 1;
  };
  c.start = [this](int) {
    ++starts;
    gatewayRunning = mmscRunning = true;
  };
  c.stop = [this](int) {
    ++stops;
    gatewayRunning = mmscRunning = false;
  };
  return c;
}

}  // namespace vyk::test
