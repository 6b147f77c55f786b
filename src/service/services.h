// The two services as a pair: state queries and the install, remove, stop, start and
// restart operations, with self-elevation through pkexec when rights are missing.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "service/systemd_manager.h"

namespace vyk::service {

inline constexpr const char* kGatewayUnit = "VykSMS.service";
inline constexpr const char* kMmscUnit = "VykMMSC.service";
inline constexpr const char* kGatewayDisplayName = "Vyk SMS Gateway Lite Edition";
inline constexpr const char* kMmscDisplayName = "Vyk MMS Gateway Lite Edition";

// Where the operations look and how long they wait. The defaults are the product's; tests
// shorten the waits and point the directories elsewhere.
struct ServiceSetup {
  std::string unitDirectory = "/etc/systemd/system/";
  // Directory of gatesvc, mediasvc, portopen, gateapp, mediaapp; empty: the Console's own.
  std::string programDirectory;
  int polls = 120;  // state polls of stop, start, remove
  std::chrono::milliseconds pollInterval{1000};
  std::chrono::milliseconds restartPause{2000};    // between stop and start
  std::chrono::milliseconds elevationWait{60000};  // for the elevated copy
  std::chrono::milliseconds startJobWait{30000};   // for the manager's start job
  std::string elevationProgram = "pkexec";         // run as: program ElevatedCommand(switch)
  // This user's own service manager instead of the system's (see UseUserManager).
  bool userManager = false;
  // The data directory handed to the elevated copy; empty: the program-data directory.
  std::string dataDirectory;
};

const ServiceSetup& CurrentServiceSetup();
void SetServiceSetup(ServiceSetup setup);

// Puts the service layer on this user's own service manager (true) or back on the
// system's: the manager bus, the unit directory (UserUnitDirectory() or
// /etc/systemd/system/) and the install target (default.target or multi-user.target).
// With the user's manager no root is needed: the administrator test is true and
// elevation is never offered.
void UseUserManager(bool user);
ManagerBus CurrentManagerBus();

// Empty when the selected service manager answers; otherwise one line that says why not
// (for a user's manager: no user session with systemd, no bus, nobody on it).
std::string ServiceManagerProblem();

// The command line of the elevated copy of the Console that performs `switchText` on this
// copy's data directory: the own executable, "--data-dir" DIR, "--relay-messages", and the
// switch; exactly what the copy accepts under pkexec (app/elevated_arguments.h).
std::vector<std::string> ElevatedCommand(const std::string& switchText);
// The same with the command's own arguments after the switch.
std::vector<std::string> ElevatedCommand(const std::string& switchText,
                                         const std::vector<std::string>& arguments);

// Queries (no rights needed). Anything that fails counts as not installed / not active.
bool IsGatewayActive();
bool IsMmscActive();
bool IsGatewayInstalled();
bool IsMmscInstalled();

// All four with one connection to the manager (the Status page asks every second).
struct ServiceStates {
  bool gatewayInstalled = false;
  bool gatewayActive = false;
  bool mmscInstalled = false;
  bool mmscActive = false;
};
ServiceStates QueryServiceStates();

// The operations. `elevated` is true when a one-shot switch runs them: no elevation is
// offered. Install first checks that gatesvc and mediasvc are in the program directory;
// without them one box says so and where it looked, and nothing is written (result false).
bool InstallServices(bool elevated);  // true on success
bool RemoveServices(bool elevated);   // true on success
void StopServices(bool elevated);
void StartServices(bool elevated);
void RestartServices(bool elevated);

// Asks whether to continue with administrator rights and, on Yes, runs ElevatedCommand
// (switchText) through the elevation program, waiting for it at most the elevation wait;
// the boxes the copy relayed are then shown through this process's port. A copy still
// running after the wait is left to finish and reaped in the background. True when the
// offer was made, accepted and the copy ran; false when it was not offered (elevated,
// the user's own manager), declined (also in the elevation program's own dialog, exit code
// 126), or the elevation program could not be started or could not run the copy (exit
// code 127), the last two with an error box.
bool OfferElevation(bool elevated, const char* switchText);

// The part of OfferElevation after the question, for other elevated tasks (the GPRS test
// waits 120 s): runs the elevation program with ElevatedCommand(switchText), waits at most
// `wait`, shows the relayed boxes, reaps a copy that outlives the wait in the background.
// True when the copy ran (or still runs); false, with an error box, when the elevation
// program could not be started or could not run the copy (127), and false without a box
// when its authorisation was dismissed (126).
bool RunElevatedCopy(const std::string& switchText, std::chrono::milliseconds wait);

// What the long form of RunElevatedCopy saw of the copy.
struct ElevatedRun {
  bool ran = false;       // as RunElevatedCopy's answer: the copy ran or still runs
  bool ended = false;     // it ended within the wait
  int exitCode = -1;      // its exit code when it ended (-1 when killed by a signal)
  std::size_t boxes = 0;  // the boxes it relayed, shown here already
};
// RunElevatedCopy for a command with arguments (ElevatedCommand(switchText, arguments)),
// telling how the copy ended, so that the caller can report the outcome.
ElevatedRun RunElevatedCopy(const std::string& switchText,
                            const std::vector<std::string>& arguments,
                            std::chrono::milliseconds wait);

// The running executable (/proc/self/exe resolved).
std::string OwnExecutable();

}  // namespace vyk::service
