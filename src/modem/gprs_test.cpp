#include "modem/gprs_test.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <mutex>

#include "companion/directories.h"
#include "config/atomic_file.h"
#include "config/fileops.h"
#include "config/paths.h"
#include "config/profile.h"
#include "config/safe_files.h"
#include "config/text.h"
#include "interaction/interaction.h"
#include "modem/clock.h"
#include "modem/discovery.h"
#include "modem/handover_watch.h"
#include "process/process.h"

namespace vyk::modem {

namespace {

constexpr const char* kSection = "ModemTest";
constexpr std::size_t kValueCapacity = 250;   // 249 characters
constexpr std::size_t kUrlCapacity = 500;     // 499 characters
constexpr std::size_t kResultCapacity = 500;  // 499 characters

std::string g_executable;
std::function<bool()> g_isAdministrator;
std::function<bool()> g_reboot;

std::string Cut(const std::string& text, std::size_t capacity) {
  return text.size() < capacity ? text : text.substr(0, capacity - 1);
}

std::string OwnExecutable() {
  if (!g_executable.empty()) return g_executable;
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  return std::string(path, static_cast<std::size_t>(n));
}

enum class InstanceRun { NotStarted, Ended, Cancelled };

// Starts the test instance and waits for it up to two minutes (a refused elevation ends
// it at once). A cancel asks the instance to end and stops waiting for it. An instance
// still running when the wait ends is left to finish and reaped in the background.
// Whether this process may start the test instance itself: the test seam, else what the
// page says of its rights, else root.
bool HasAdministratorRights(const GprsTestHooks& hooks) {
  if (g_isAdministrator) return g_isAdministrator();
  if (hooks.isAdministrator) return hooks.isAdministrator();
  return ::geteuid() == 0;
}

InstanceRun RunTestInstance(const CancelToken* cancel, bool administrator) {
  process::Options options;
  // The elevated instance relays its boxes (its only one, the reboot question, is answered
  // No there); what counts is the Result it writes, so its relay lines are not shown.
  if (!administrator) options.output = process::Stream::Null;
  process::Child instance =
      process::Child::Start(GprsTestCommand(OwnExecutable(), administrator), options);
  if (!instance.Started()) return InstanceRun::NotStarted;
  Clock& clock = ModemClock();
  const std::int64_t deadline = clock.NowMs() + kGprsInstanceWaitMs;
  for (;;) {
    if (instance.WaitFor(std::chrono::milliseconds(0))) return InstanceRun::Ended;
    if (cancel && cancel->Cancelled()) {
      // An elevated instance takes no signal from here: it ends once it finds MODEMTEST.INI
      // gone. It is not waited for either way.
      instance.Signal(SIGTERM);
      for (int i = 0; i < 10 && !instance.WaitFor(std::chrono::milliseconds(20)); ++i) {
      }
      return InstanceRun::Cancelled;
    }
    if (clock.NowMs() >= deadline) return InstanceRun::Ended;  // left to finish on its own
    clock.SleepMs(50);
  }
}

bool DefaultReboot() { return process::Run({"systemctl", "reboot"}).exitCode == 0; }

// Result holds line breaks ("Connection Failed", then the error line). A value of the
// configuration file cannot, so they are written as "\\r" and "\\n" (and a backslash as
// "\\\\") and turned back when read.
std::string EncodeResult(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string DecodeResult(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char c = text[++i];
      out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Writes Result; when it cannot be written (a lock held too long, a file refused), the
// reason is shown instead, so that it reaches the user who asked for the test.
bool WriteResult(const std::string& text) {
  const std::string ini = config::ModemTestIniPath();
  if (config::WriteProfileString(ini, kSection, "Result", EncodeResult(Cut(text, kResultCapacity))))
    return true;
  ShowError(config::WriteProblemOr(ini + " cannot be written"));
  return false;
}

}  // namespace

std::string ReadGprsResult() {
  std::string stored = config::ReadProfileString(config::ModemTestIniPath(), kSection, "Result", "",
                                                 2 * kResultCapacity);
  return Cut(DecodeResult(stored), kResultCapacity);
}

void SetGprsTestExecutableForTests(const std::string& path) { g_executable = path; }
void SetGprsAdministratorTestForTests(std::function<bool()> f) { g_isAdministrator = std::move(f); }
void SetRebootActionForTests(std::function<bool()> reboot) { g_reboot = std::move(reboot); }

bool CheckWapGatewayAddress(std::string& address) {
  std::string text = address;
  if (config::StartsWithNoCase(text, "http://")) text = text.substr(0, 5) + text.substr(7);
  // A dotted address is rewritten; any other text keeps only its trailing cut.
  if (config::NormalizeIpAddress(text)) {
    address = text;
    return true;
  }
  if (!config::StartsWithNoCase(text, "http:")) return false;
  // After "http:", a dotted address is rewritten the same way; anything else stays. Nothing
  // after it stays nothing (an empty text would read as 0.0.0.0).
  std::string tail = text.substr(5);
  if (!tail.empty() && config::NormalizeIpAddress(tail)) text = text.substr(0, 5) + tail;
  address = text;
  return true;
}

std::vector<std::string> GprsTestCommand(const std::string& executable, bool administrator) {
  // pkexec clears the environment: the elevated instance is given this run's data directory
  // as an argument, relays its boxes instead of asking on a terminal, and takes nothing else
  // (it refuses any other option). An instance run directly works on this run's modem names.
  if (!administrator)
    return {"pkexec",           executable,  "--data-dir", companion::ProgramDataDirectory(),
            "--relay-messages", "/MODEMTEST"};
  std::vector<std::string> command = {executable};
  if (ModemDirectory() != kSerialByIdDirectory) {
    command.push_back("--modem-dir");
    command.push_back(ModemDirectory());
  }
  command.push_back("/MODEMTEST");
  return command;
}

TestOutcome StartGprsTest(const GprsTestInput& input, const GprsTestHooks& hooks) {
  auto focus = [&](GprsField f) {
    if (hooks.focus) hooks.focus(f);
  };
  std::string wap = Cut(input.wapGateway, kValueCapacity);
  const std::string apn = Cut(input.apn, kValueCapacity);
  const std::string login = Cut(input.apnLogin, kValueCapacity);
  const std::string password = Cut(input.apnPassword, kValueCapacity);
  const std::string url = Cut(input.mmsServerUrl, kUrlCapacity);

  if (url.empty()) {
    ShowOwned("MMS Server URL is Required!", Icon::Error);
    focus(GprsField::MmsServerUrl);
    return TestOutcome::Failed;
  }
  if (input.modemName.empty()) {
    ShowOwned("Please select a modem", Icon::Error);
    focus(GprsField::ChangeModem);
    if (hooks.addModem) hooks.addModem();
    return TestOutcome::Failed;
  }
  // Blanks alone are no address (the dotted-address test would read them as 0.0.0.0).
  if (config::SkipWhite(wap).empty()) {
    ShowOwned("WAP Gateway Address is Required!", Icon::Error);
    focus(GprsField::WapGateway);
    return TestOutcome::Failed;
  }
  if (!CheckWapGatewayAddress(wap)) {
    ShowOwned("Invalid WAP Gateway Address", Icon::Error);
    focus(GprsField::WapGateway);
    return TestOutcome::Failed;
  }

  // The file is made anew: whatever stood at its name (an old file, or anything planted
  // there) is replaced, then the settings go in with one write.
  const std::string ini = config::ModemTestIniPath();
  {
    config::FileWriteLock lock(ini);
    if (lock.Held()) config::ReplaceFileContent(ini, "");
  }
  std::vector<config::ProfileEdit> settings = {
      {kSection, "WAPGatewayIP", wap},
      {kSection, "APN", apn},
      {kSection, "APNLogin", login},
      {kSection, "APNPass", password},
      {kSection, "ModemName", Cut(input.modemName, kValueCapacity)},
  };
  if (!input.standardConnection)
    settings.push_back({kSection, "DialUpProfile", Cut(input.dialUpProfile, kValueCapacity)});
  config::WriteProfileStrings(ini, settings);

  const bool administrator = HasAdministratorRights(hooks);
  bool go = administrator;
  if (!go) {
    Message q;
    q.text =
        "Administrator rights are required for service installation or modification.\r\n\r\n"
        "If you continue, the system will ask you to confirm that you will allow this application "
        "to assume administrator rights to perform this task.\r\n\r\n"
        "Do you wish to continue?";
    q.buttons = Buttons::YesNoCancel;
    q.taskModal = true;
    q.foreground = true;
    go = Ui().Show(q) == Answer::Yes;
  }

  TestOutcome outcome = TestOutcome::Failed;
  while (go) {
    if (hooks.cancel && hooks.cancel->Cancelled()) {
      outcome = TestOutcome::Cancelled;
      break;
    }
    // Each run starts without a Result: a refused elevation on Retry leaves none, and the
    // previous run's text must not be shown again as if it were this run's.
    config::WriteProfileString(ini, kSection, "Result", std::nullopt);
    Ui().BeginWaitCursor();
    constexpr const char* kWaitText = "Connection test in progress.\r\n\r\nPlease be patient...";
    if (hooks.cancel)
      Ui().ShowCancellableWaitDialog("Test in Progress", kWaitText,
                                     [token = hooks.cancel] { token->Cancel(); });
    else Ui().ShowWaitDialog("Test in Progress", kWaitText);
    const InstanceRun run = RunTestInstance(hooks.cancel, administrator);
    Ui().CloseWaitDialog();
    Ui().EndWaitCursor();
    if (run == InstanceRun::Cancelled) {
      outcome = TestOutcome::Cancelled;
      break;
    }
    std::string result = ReadGprsResult();
    if (result.empty()) break;
    if (config::FindNoCase(result, "OK!") != std::string::npos) {
      outcome = TestOutcome::Passed;
      ShowOwned(result, Icon::Information);
      break;
    }
    if (ShowOwned(result, Icon::Error, Buttons::RetryCancel) != Answer::Retry) break;
  }
  config::RemoveFile(ini);
  return outcome;
}

bool RunGprsTest() { return RunGprsTest(companion::BindWapLink()); }

bool RunGprsTest(const companion::WapLink* link) {
  const std::string ini = config::ModemTestIniPath();
  // A file that the file layer refuses (a link, a FIFO, a file with other links, one too
  // large) is neither read nor written: the refusal is all the user gets.
  {
    std::string text;
    config::FileError error;
    if (!config::ReadFileBounded(ini, config::kIniFileCap, text, &error) && error.code != ENOENT &&
        !error.text.empty()) {
      ShowError(error.text);
      return false;
    }
  }
  auto read = [&](const char* key) {
    return config::ReadProfileString(ini, kSection, key, "", kValueCapacity);
  };
  const std::string wap = read("WAPGatewayIP");
  const std::string apn = read("APN");
  const std::string login = read("APNLogin");
  const std::string password = read("APNPass");
  const std::string modem = read("ModemName");
  std::string profile = read("DialUpProfile");
  if (profile.empty()) profile = Cut("Modem: " + modem, kValueCapacity);

  // The page may give up on the test meanwhile (Cancel): a dial in progress is hung up, the
  // modem goes back, and no Result is written (which would make the file anew).
  std::mutex dialMutex;
  bool dialling = false;
  bool hungUp = false;
  HandOverWatch watch(ini, [&] {
    std::lock_guard lock(dialMutex);
    if (dialling && !hungUp) {
      link->WSPRasHangUp(profile.c_str());
      hungUp = true;
    }
  });
  auto report = [&](const std::string& text) {
    if (!watch.Abandoned()) WriteResult(text);
  };

  if (!link) {
    report("Internal Error");
    return false;
  }
  if (watch.Abandoned()) return false;
  int extra = 0;
  std::intptr_t handle = link->ModemAllocate(modem.c_str(), 30000, &extra);
  if (handle == 0) {
    report("Unable to allocate modem, modem in use by VykSMS");
    return false;
  }
  if (watch.Abandoned()) {
    link->ModemRelease(handle);
    return false;
  }

  if (link->ModemGetCIDForAPN && !apn.empty() && config::StartsWithNoCase(profile, "Modem: ")) {
    const std::string name = profile.substr(7);
    auto cid = [&](int assign) {
      return link->ModemGetCIDForAPN(name.c_str(), apn.c_str(), assign) & 0xFFFFu;
    };
    if (cid(0) == 0) {
      const unsigned assigned = cid(1);
      if (assigned != 0 && cid(0) != assigned && link->ModemDriverUpdateInitStrings &&
          link->ModemDriverUpdateInitStrings(name.c_str(), apn.c_str()) != 0) {
        Message q;
        q.text =
            "VykSMS has updated your modem driver settings to enable GPRS connectivity.\r\n\r\n"
            "Your system must be rebooted to apply these updates.\r\n\r\n"
            "Do you wish to reboot now?";
        q.icon = Icon::Question;
        q.buttons = Buttons::YesNo;
        q.foreground = true;
        if (Ui().Show(q) == Answer::Yes) {
          if (g_reboot) g_reboot();
          else DefaultReboot();
          // The modem goes back to the service even though no dial follows.
          link->ModemRelease(handle);
          report("Please restart your system before continuing");
          return false;
        }
      }
    }
  }

  if (watch.Abandoned()) {
    link->ModemRelease(handle);
    return false;
  }
  {
    std::lock_guard lock(dialMutex);
    dialling = true;
  }
  const int dial =
      link->WSPRasDial(profile.c_str(), apn.c_str(), login.c_str(), password.c_str(), wap.c_str());
  {
    std::lock_guard lock(dialMutex);
    dialling = false;
    if (dial == 0 && !hungUp) {
      link->WSPRasHangUp(profile.c_str());
      hungUp = true;
    }
  }
  link->ModemRelease(handle);
  if (watch.Abandoned()) return false;

  if (dial == 0) {
    report("Connection Test OK!");
    return true;
  }
  if (dial == 1) {
    report("Unable to connect to WAP Gateway");
    return false;
  }
  std::string result = "Connection Failed";
  if (dial >= 600 && dial <= 799) {
    char line[48];
    std::snprintf(line, sizeof line, "\r\nRAS Error %u\r\n", static_cast<unsigned>(dial));
    config::AppendBounded(result, line, kResultCapacity);
    if (link->WSPRasGetErrorString && result.size() + 1 < kResultCapacity) {
      char text[kResultCapacity] = {};
      const unsigned room = static_cast<unsigned>(kResultCapacity - result.size());
      link->WSPRasGetErrorString(static_cast<unsigned>(dial), text, room);
      text[room - 1] = '\0';
      config::AppendBounded(result, text, kResultCapacity);
    }
  }
  report(result);
  return false;
}

void RunModemTestSwitch(bool administrator) {
  if (administrator) {
    // The page's SIGTERM (Cancel) ends the test the same way as removing the file.
    WatchForTermination();
    RunGprsTest();
    return;
  }
  const char* text = "Administrative rights are required for this test.";
  WriteResult(text);
  Message m;
  m.text = text;
  m.icon = Icon::Error;
  m.foreground = false;
  Ui().Show(m);
}

}  // namespace vyk::modem
