// The test message: one test SMS and one test MMS dropped into the services' outbound
// queues as request files, and followed once a second through the queue file, the error
// files of the modem and of the MMS route, the retry state in the queue file and the day's
// log of each service, until the outcome is known.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/counters.h"
#include "service/services.h"

namespace vyk::pages {

// The texts of the status lines and their details.
inline constexpr const char* kStatusWaiting = "Status:  Waiting";
inline constexpr const char* kStatusModemOffLine = "Status:  Modem Off-Line";
inline constexpr const char* kStatusConnectionError = "Status:  Connection Error";
inline constexpr const char* kStatusRetryPending = "Status:  Retry pending, %s attempts";
inline constexpr const char* kLastErrorInfo = "Last Error Info:  ";
inline constexpr const char* kStatusSent = "Status:  OK -- Message Sent";
inline constexpr const char* kStatusError = "Status:  ERROR";

inline constexpr const char* kSmsFileError = "Error creating SMS request file in queue";
inline constexpr const char* kMmsFileError = "Error creating MMS request file in queue";
inline constexpr const char* kTemplateMissingTitle = "Error locating MMS message template file";

// The built-in outbound MMS route the test MMS is addressed to.
inline constexpr const char* kTestMmsRoute = "vuzovadova";

// How long the day's log is looked at after the queue file has gone.
inline constexpr std::chrono::seconds kLogWatch{60};

// An optional "+" followed by one or more decimal digits, and nothing else.
bool IsTestPhoneNumber(std::string_view text);

// Milliseconds since the system started (suspended time included), modulo 2^32.
unsigned MsSinceBoot();
// "TEST%04X" of the low 16 bits of a millisecond count (MsSinceBoot).
std::string TestName(unsigned number);

// The content of the SMS request file and of the MMS control file.
std::string SmsRequestContent(std::string_view phone);
std::string MmsControlContent(std::string_view phone);

// The MMS template beside the Console: real program directory + "MMSTEST.MMS".
std::string MmsTemplatePath();

// The services' logs of a day in the program-data directory ("SMSOUT-20100127.LOG",
// "MMSC-20100127.LOG"); an existing file whose name differs only in letter case is
// returned in its place.
std::string SmsLogPath(const monitor::CivilDate& day);
std::string MmsLogPath(const monitor::CivilDate& day);

// What a service's log says about a test: the last line of the test wins.
struct LogOutcome {
  bool found = false;
  std::string status;  // kStatusSent or kStatusError
  std::string detail;
};
// SMS log: field 2 begins with the test name, field 5 is the outcome (the detail when not
// sent). MMS log: field 7 begins with the test name, field 6 is the outcome; the detail of
// a failure runs from the start of field 6 to the end of field 7. A missing log finds
// nothing.
LogOutcome ReadSmsLog(const std::string& logPath, unsigned number);
LogOutcome ReadMmsLog(const std::string& logPath, unsigned number);

// The service queries and operations the page uses; the product's by default.
struct ServiceControl {
  std::function<service::ServiceStates()> query = service::QueryServiceStates;
  std::function<int(int)> install = service::InstallServices;
  std::function<void(int)> start = service::StartServices;
  std::function<void(int)> stop = service::StopServices;
};

enum class TestKind { Sms, Mms };

// Before a test goes out: installs the services when the kind's service is not installed,
// then starts them when it is not running. The gateway's for the web interface too.
void EnsureServiceRunning(TestKind kind, const ServiceControl& services);

// Deletes queue files; when any still exists (a service holds it), stops the services,
// deletes them again, waits `pause` and starts the services. Runs off the GUI thread.
void DeleteQueueFiles(const std::vector<std::string>& files, const ServiceControl& services,
                      std::chrono::milliseconds pause = std::chrono::seconds(1));

// One test of a kind as the page follows it.
struct TestTrack {
  bool pending = false;            // submitted, its queue file is still there
  bool done = false;               // a test has left the queue at least once
  unsigned number = 0;             // MsSinceBoot() at submission
  std::vector<std::string> files;  // SMS: the request; MMS: the message, then its control file
  bool watchingLog = false;
  std::chrono::steady_clock::time_point watchUntil{};
  std::string status;
  std::string detail;
};

// What the page's controls show after a refresh.
struct TestMessageView {
  bool webEnabled = false;     // 108
  bool phoneEnabled = false;   // 102
  bool smsEnabled = false;     // 103
  bool mmsEnabled = false;     // 104
  bool cancelShown = false;    // 107
  bool finishEnabled = false;  // the wizard's Finish
  std::string smsStatus, smsDetail, mmsStatus, mmsDetail;
};

// The moment of a refresh: today's local date (the logs) and the monotonic time (the log
// watch).
struct RefreshTime {
  monitor::CivilDate today;
  std::chrono::steady_clock::time_point now;
  static RefreshTime Now();
};

// The page's state for the whole run.
class TestMessageSession {
 public:
  // One refresh: the services' states and the phone field's text as they are now.
  TestMessageView Refresh(const service::ServiceStates& states, std::string_view phone,
                          const RefreshTime& time);

  // Writes "TEST%04X.REQ" into the SMS queue (the number from `tick`) and follows it; shows
  // the error and returns false when the file cannot be written.
  bool SubmitSms(std::string_view phone, unsigned tick);
  // Writes "TEST%04X.INI" and a copy of the template as "TEST%04X.MMS" into the MMS queue;
  // shows the error and returns false when the template or a file fails.
  bool SubmitMms(std::string_view phone, unsigned tick,
                 const std::string& templatePath = MmsTemplatePath());

  // The queue files of each pending test (empty when that test is not pending).
  std::vector<std::string> PendingSmsFiles() const;
  std::vector<std::string> PendingMmsFiles() const;

  // The wizard's Finish: a test has left the queue and none is pending.
  bool FinishAllowed() const;

  const TestTrack& Sms() const { return sms_; }
  const TestTrack& Mms() const { return mms_; }

 private:
  void FollowSms(const RefreshTime& time);
  void FollowMms(const RefreshTime& time);
  static void WatchLog(TestTrack& track, const LogOutcome& outcome, const RefreshTime& time);

  TestTrack sms_;
  TestTrack mms_;
};

// "http://ADDRESS:PORT/" from [SMSGW] IPAddress (empty: 127.0.0.1) and WebPort (0 or
// missing: 8800) of SMSGW.INI.
std::string WebInterfaceUrl();

}  // namespace vyk::pages
