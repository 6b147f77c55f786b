#include "service/services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "companion/directories.h"
#include "config/fileops.h"
#include "interaction/interaction.h"
#include "service/admin.h"
#include "service/status_block.h"
#include "service/systemd_manager.h"
#include "service/unit_file.h"

namespace vyk::service {

namespace {

constexpr const char* kInstallRights =
    "Administrator rights are required for service installation.";
constexpr const char* kRemoveRights = "Administrator rights are required for service modification.";
constexpr const char* kModifyRights =
    "Administrator rights are required for service installation or modification.";

ServiceSetup& Setup() {
  static ServiceSetup setup;
  return setup;
}

struct ServiceInfo {
  const char* unit;
  const char* displayName;
  const char* executable;
  const char* application;  // handed to the port program
};
constexpr ServiceInfo kGateway{kGatewayUnit, kGatewayDisplayName, "gatesvc", "gateapp"};
constexpr ServiceInfo kMmsc{kMmscUnit, kMmscDisplayName, "mediasvc", "mediaapp"};

std::string ProgramDirectory() {
  std::string dir = Setup().programDirectory.empty() ? companion::RealProgramDirectory()
                                                     : Setup().programDirectory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

void Sleep(std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }

ManagerBus Bus() { return Setup().userManager ? ManagerBus::User : ManagerBus::System; }

// The boxes of the operations have no owner. The rights and creation messages of install
// and remove come without an icon; the modification message and a failed start carry the
// error icon.
void ShowBox(const std::string& text, Icon icon, bool foreground, bool taskModal = false) {
  Message m;
  m.text = text;
  m.icon = icon;
  m.foreground = foreground;
  m.taskModal = taskModal;
  Ui().Show(m);
}

void ShowModifyRights() { ShowBox(kModifyRights, Icon::Error, true, true); }
void ShowErrorBox(const std::string& text) { ShowBox(text, Icon::Error, true); }

// The user's own manager cannot be reached: one box that says why (elevation would not
// help). False for the system manager, whose failures take the rights-missing path.
bool UserManagerMissing(SystemdManager& manager) {
  if (!Setup().userManager || manager.Connected()) return false;
  ShowErrorBox("The user's service manager cannot be reached (" +
               std::string(std::strerror(manager.ConnectError())) +
               "); log in to a session with a systemd user manager, or run the Console without "
               "--user-services.");
  return true;
}

// The manager with full access: administrator rights and a connection.
bool ManagerOpens(SystemdManager& manager) { return IsAdministrator() && manager.Connected(); }

// The services are installed apart from the Console. A unit written without its program
// could never start: when either is missing from the program directory, one box says so
// and where the Console looks. True when both are there.
bool ServiceProgramsPresent() {
  const std::string dir = ProgramDirectory();
  std::vector<std::string> missing;
  for (const ServiceInfo* s : {&kGateway, &kMmsc}) {
    const std::string path = dir + s->executable;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
      missing.emplace_back(s->executable);
  }
  if (missing.empty()) return true;
  std::string names = missing.size() == 2 ? "gatesvc and mediasvc" : missing.front();
  ShowErrorBox(
      "The gateway services are not installed: the Console looks for gatesvc and mediasvc in " +
      dir + " and " + names + (missing.size() == 2 ? " are" : " is") +
      " not there.\r\n\r\nInstall the gateway services in that directory, then try again.");
  return false;
}

// The port program beside the Console, when it is there.
void StartPortProgram(const ServiceInfo& s) {
  std::string portopen = ProgramDirectory() + "portopen";
  if (!config::IsPlainFile(portopen)) return;
  StartDetached({portopen, ProgramDirectory() + s.application, s.displayName});
}

UnitOptions OptionsOfUnits() {
  UnitOptions options;
  if (Setup().userManager) {
    options.wantedBy = "default.target";
    options.dataDirectory =
        Setup().dataDirectory.empty() ? companion::ProgramDataDirectory() : Setup().dataDirectory;
  }
  return options;
}

// Writes (or re-writes) the unit, enables it, reloads the manager and starts the service.
// False when the unit cannot be written or the manager refuses to enable it or to reload;
// the error has been shown. A unit the manager does not take is no installed service.
bool InstallOne(SystemdManager& manager, const ServiceInfo& s) {
  StartPortProgram(s);
  std::string text =
      ServiceUnitText(s.displayName, ProgramDirectory() + s.executable, OptionsOfUnits());
  int error = text.empty() ? EINVAL : 0;
  if (error == 0 && Setup().userManager) error = CreateUnitDirectory(Setup().unitDirectory);
  if (error == 0) error = WriteUnitFile(Setup().unitDirectory, s.unit, text);
  if (error == 0) error = manager.Enable(s.unit);
  if (error == 0) error = manager.Reload();
  if (error != 0) {
    char buf[200];
    std::snprintf(
        buf, sizeof buf,
        "CreateService Failed, %lu\r\nAdministrator rights are required for service installation.",
        static_cast<unsigned long>(error));
    ShowBox(buf, Icon::None, true);
    return false;
  }
  manager.Start(s.unit, Setup().startJobWait);  // the start's result is not examined here
  return true;
}

// Stops one service and waits while it is active; the gateway also gets the stop byte.
void StopAndWait(SystemdManager& manager, const ServiceInfo& s, bool stopByte) {
  manager.Stop(s.unit);
  for (int polls = 0; polls < Setup().polls && manager.State(s.unit).active; ++polls) {
    if (stopByte) RequestGatewayStop();
    Sleep(Setup().pollInterval);
  }
}

// Disables the unit, deletes its file and reloads; true when the file is gone.
bool DeleteOne(SystemdManager& manager, const ServiceInfo& s) {
  manager.Disable(s.unit);
  int error = DeleteUnitFile(Setup().unitDirectory, s.unit);
  manager.Reload();
  return error == 0;
}

void StartOne(SystemdManager& manager, const ServiceInfo& s) {
  int error = manager.Start(s.unit, Setup().startJobWait);
  if (error == 0) return;  // a running service starts without error
  char buf[64];
  std::snprintf(buf, sizeof buf, "Error %lu starting service", static_cast<unsigned long>(error));
  ShowBox(buf, Icon::Error, false);
}

}  // namespace

const ServiceSetup& CurrentServiceSetup() { return Setup(); }
void SetServiceSetup(ServiceSetup setup) { Setup() = std::move(setup); }

void UseUserManager(bool user) {
  Setup().userManager = user;
  Setup().unitDirectory = user ? UserUnitDirectory() : "/etc/systemd/system/";
}

ManagerBus CurrentManagerBus() { return Bus(); }

std::string ServiceManagerProblem() {
  SystemdManager manager{Bus()};
  int error = manager.Connected() ? manager.Ping() : manager.ConnectError();
  if (error == 0) return {};
  const char* which =
      Setup().userManager ? "the user's service manager" : "the system's service manager";
  std::string line = std::string(which) + " cannot be reached (" + std::strerror(error) + ")";
  if (Setup().userManager)
    line += "; log in to a session with a systemd user manager, or run without --user-services";
  return line;
}

ServiceStates QueryServiceStates() {
  SystemdManager manager{SystemdManager::Shared{}, Bus()};
  UnitState g, m;
  manager.States(kGatewayUnit, g, kMmscUnit, m);
  ServiceStates states;
  states.gatewayInstalled = g.loaded;
  states.gatewayActive = g.loaded && g.active;
  states.mmscInstalled = m.loaded;
  states.mmscActive = m.loaded && m.active;
  return states;
}

bool IsGatewayActive() { return QueryServiceStates().gatewayActive; }
bool IsMmscActive() { return QueryServiceStates().mmscActive; }
bool IsGatewayInstalled() { return QueryServiceStates().gatewayInstalled; }
bool IsMmscInstalled() { return QueryServiceStates().mmscInstalled; }

std::string OwnExecutable() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

bool InstallServices(bool elevated) {
  if (!ServiceProgramsPresent()) return false;
  {
    SystemdManager manager{Bus()};
    if (UserManagerMissing(manager)) return false;
    if (ManagerOpens(manager)) {
      if (!InstallOne(manager, kGateway)) return false;
      if (!InstallOne(manager, kMmsc)) return false;
      return true;
    }
  }
  if (OfferElevation(elevated, "/INSTALLSERVICE")) return IsGatewayInstalled() && IsMmscInstalled();
  ShowBox(kInstallRights, Icon::None, true);
  return false;
}

bool RemoveServices(bool elevated) {
  if (!IsGatewayInstalled()) return true;
  bool result = false;
  bool rightsMissing = false;
  {
    SystemdManager manager{Bus()};
    if (UserManagerMissing(manager)) return false;
    if (!ManagerOpens(manager)) {
      rightsMissing = true;
    } else {
      // The gateway first; only its poll repeats the stop request of its status block.
      for (const ServiceInfo* s : {&kGateway, &kMmsc}) {
        if (!manager.State(s->unit).loaded) {
          rightsMissing = true;
          continue;
        }
        StopAndWait(manager, *s, s == &kGateway);
        if (DeleteOne(manager, *s)) result = true;
      }
    }
  }
  if (!rightsMissing) return result;
  if (OfferElevation(elevated, "/REMOVESERVICE"))
    return !IsGatewayInstalled() && !IsMmscInstalled();
  ShowBox(kRemoveRights, Icon::None, true);
  return result;
}

void StopServices(bool elevated) {
  bool rightsMissing = false;
  {
    SystemdManager manager{Bus()};
    if (UserManagerMissing(manager)) return;
    if (!ManagerOpens(manager)) {
      rightsMissing = true;
    } else {
      if (manager.State(kGateway.unit).loaded) {
        manager.Stop(kGateway.unit);
        RequestGatewayStop();
      } else {
        rightsMissing = true;
      }
      if (manager.State(kMmsc.unit).loaded) manager.Stop(kMmsc.unit);
      else rightsMissing = true;
      if (!rightsMissing) {
        for (int polls = 0; polls < Setup().polls && (manager.State(kGateway.unit).active ||
                                                      manager.State(kMmsc.unit).active);
             ++polls) {
          RequestGatewayStop();
          Sleep(Setup().pollInterval);
        }
      }
    }
  }
  if (rightsMissing && !OfferElevation(elevated, "/STOPSERVICE")) ShowModifyRights();
}

void StartServices(bool elevated) {
  bool rightsMissing = false;
  {
    SystemdManager manager{Bus()};
    if (UserManagerMissing(manager)) return;
    if (!ManagerOpens(manager)) {
      rightsMissing = true;
    } else {
      for (const ServiceInfo* s : {&kGateway, &kMmsc}) {
        if (manager.State(s->unit).loaded) StartOne(manager, *s);
        else rightsMissing = true;
      }
      if (!rightsMissing) {
        for (int polls = 0; polls < Setup().polls && !manager.State(kGateway.unit).active; ++polls)
          Sleep(Setup().pollInterval);
      }
    }
  }
  if (rightsMissing && !OfferElevation(elevated, "/STARTSERVICE")) ShowModifyRights();
}

void RestartServices(bool elevated) {
  bool probe = false;
  {
    SystemdManager manager{Bus()};
    if (UserManagerMissing(manager)) return;
    probe = ManagerOpens(manager) && manager.State(kGateway.unit).loaded;
  }
  if (probe) {
    WaitCursor wait;
    StopServices(elevated);
    Sleep(Setup().restartPause);
    StartServices(elevated);
    return;
  }
  if (!OfferElevation(elevated, "/RESTARTSERVICE")) ShowModifyRights();
}

}  // namespace vyk::service
