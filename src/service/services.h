// The two services as a pair: state queries and the install, remove, stop, start and
// restart operations, with self-elevation through pkexec when rights are missing.
#pragma once

#include <chrono>
#include <string>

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
  int polls = 120;                                   // state polls of stop, start, remove
  std::chrono::milliseconds pollInterval{1000};
  std::chrono::milliseconds restartPause{2000};      // between stop and start
  std::chrono::milliseconds elevationWait{60000};    // for the elevated copy
  std::chrono::milliseconds startJobWait{30000};     // for the manager's start job
  std::string elevationProgram = "pkexec";           // run as: program <console> <switch>
};

const ServiceSetup& CurrentServiceSetup();
void SetServiceSetup(ServiceSetup setup);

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

// The operations. `elevated` is 1 when a one-shot switch runs them: no elevation is offered.
int InstallServices(int elevated);  // 1 success, 0 failure
int RemoveServices(int elevated);   // 1 success, 0 failure
void StopServices(int elevated);
void StartServices(int elevated);
void RestartServices(int elevated);

// Asks whether to continue with administrator rights and, on Yes, runs the Console's own
// executable through the elevation program with `switchText` as its only argument, waiting
// for it at most the elevation wait. True when the offer was made and accepted.
bool OfferElevation(int elevated, const char* switchText);

// The running executable (/proc/self/exe resolved).
std::string OwnExecutable();

}  // namespace vyk::service
