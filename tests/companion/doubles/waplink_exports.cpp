// The exports of the libwaplink.so test double. Built three times: with every export, without
// the optional ones (WAPLINK_DOUBLE_NO_OPTIONAL), and without one required export
// (WAPLINK_DOUBLE_BROKEN). Each call is recorded and answered from the shared state.
#include <stdint.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "waplink_double_state.h"

#define WAPLINK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Null arguments appear in the log as "(null)"; building a std::string from a null pointer would
// be undefined.
std::string Text(const char* s) { return s ? s : "(null)"; }

}  // namespace

using waplink_double::Record;

WAPLINK_EXPORT int WSPRasDial(const char* connection, const char* apn, const char* login,
                              const char* password, const char* wapGateway) {
  // Logged before the wait, so a test can see the dial while it is still pending.
  Record("WSPRasDial", "WSPRasDial(" + Text(connection) + "," + Text(apn) + "," + Text(login) +
                           "," + Text(password) + "," + Text(wapGateway) + ")");
  waplink_double::WaitWhileDialling();
  // Read after the wait, so a result set while the dial was pending is the one returned.
  return waplink_double::DialResult();
}

WAPLINK_EXPORT int WSPRasHangUp(const char* connection) {
  Record("WSPRasHangUp", "WSPRasHangUp(" + Text(connection) + ")");
  // Wakes any dial waiting on another thread, and makes later dials return at once until the next
  // reset.
  waplink_double::NoteHangUp();
  return 0;
}

WAPLINK_EXPORT int WSPConnect(const char* wapGateway) {
  Record("WSPConnect", "WSPConnect(" + Text(wapGateway) + ")");
  return 0;
}

WAPLINK_EXPORT int WSPDisconnect(void) {
  Record("WSPDisconnect", "WSPDisconnect()");
  return 0;
}

WAPLINK_EXPORT int WSPRequest(const char* url) {
  Record("WSPRequest", "WSPRequest(" + Text(url) + ")");
  return 0;
}

WAPLINK_EXPORT intptr_t ModemAllocate(const char* modemName, int wait, int* extra) {
  // `extra` is not logged, and it is set to 0 whenever it is given.
  Record("ModemAllocate", "ModemAllocate(" + Text(modemName) + "," + std::to_string(wait) + ")");
  if (extra) *extra = 0;
  return waplink_double::AllocateResult();
}

WAPLINK_EXPORT int ModemRequested(const char* modemName) {
  Record("ModemRequested", "ModemRequested(" + Text(modemName) + ")");
  return 0;
}

WAPLINK_EXPORT void ModemRelease(intptr_t handle) {
  Record("ModemRelease", "ModemRelease(" + std::to_string(handle) + ")");
}

WAPLINK_EXPORT int RasLoadListOrComboBox(void* context,
                                         void (*add)(void* context, const char* name)) {
  Record("RasLoadListOrComboBox", "RasLoadListOrComboBox()");
  int count = 0;
  // Works on a copy, so the add callback runs without the state lock held. Each listed name is
  // counted even when add is null.
  for (const std::string& name : waplink_double::Connections()) {
    if (add) add(context, name.c_str());
    ++count;
  }
  return count;
}

WAPLINK_EXPORT int RasGetUserAndPassword(const char* connection, char* user, char* password) {
  Record("RasGetUserAndPassword", "RasGetUserAndPassword(" + Text(connection) + ")");
  // There are no stored credentials, so both outputs become empty strings.
  if (user) *user = '\0';
  if (password) *password = '\0';
  return 0;
}

#ifndef WAPLINK_DOUBLE_BROKEN
// Left out of the broken build, so binding that build must fail on this required export.
WAPLINK_EXPORT int RasGetModemName(const char* connection, char* modemName) {
  Record("RasGetModemName", "RasGetModemName(" + Text(connection) + ")");
  if (modemName) *modemName = '\0';
  return 0;
}
#endif

#ifndef WAPLINK_DOUBLE_NO_OPTIONAL
namespace {

// Texts of the dial-up networking errors that a GPRS connection meets most.
const char* DialUpErrorText(unsigned code) {
  // Codes not listed here return nullptr, and WSPRasGetErrorString then falls back to a generic
  // text.
  switch (code) {
    case 600: return "An operation is pending.";
    case 602: return "The port is already open.";
    case 619:
      return "A connection to the remote computer could not be established, so the port used for "
             "this connection was closed.";
    case 628:
      return "The connection was terminated by the remote computer before it could be completed.";
    case 633:
      return "The modem or other connecting device is either already in use or is not configured "
             "properly.";
    case 638: return "The request has timed out.";
    case 678: return "The remote computer did not respond.";
    case 680: return "There is no dial tone.";
    case 691:
      return "Access was denied because the username and/or password was invalid on the domain.";
    case 692: return "There was a hardware failure in the modem (or other connecting device).";
    case 718:
      return "The connection was terminated because the remote computer did not respond in a "
             "timely manner.";
    case 720:
      return "A connection to the remote computer could not be established. You might need to "
             "change the network settings for this connection.";
    case 734: return "The PPP link control protocol was terminated.";
    case 777:
      return "The connection attempt failed because the modem (or other connecting device) on the "
             "remote computer is out of order.";
    case 797:
      return "A connection to the remote computer could not be established because the modem was "
             "not found or was busy.";
    default: return nullptr;
  }
}

}  // namespace

WAPLINK_EXPORT unsigned ModemGetCIDForAPN(const char* modemName, const char* apn, int assign) {
  Record("ModemGetCIDForAPN", "ModemGetCIDForAPN(" + Text(modemName) + "," + Text(apn) + "," +
                                  std::to_string(assign) + ")");
  // Answers come from the values set by WapLinkDouble_SetCidAnswers; an assignment does not use up
  // the first lookup.
  return waplink_double::CidAnswer(assign);
}

WAPLINK_EXPORT int ModemDriverUpdateInitStrings(const char* modemName, const char* apn) {
  Record("ModemDriverUpdateInitStrings",
         "ModemDriverUpdateInitStrings(" + Text(modemName) + "," + Text(apn) + ")");
  return waplink_double::UpdateInitStringsResult();
}

// Writes the error's text, cut to fit and terminated within `room` characters; 0 on success.
WAPLINK_EXPORT int WSPRasGetErrorString(unsigned code, char* buffer, unsigned room) {
  Record("WSPRasGetErrorString",
         "WSPRasGetErrorString(" + std::to_string(code) + "," + std::to_string(room) + ")");
  // Returns 1 without writing anything when there is nowhere to write.
  if (!buffer || room == 0) return 1;
  std::string text;
  if (const char* known = DialUpErrorText(code)) {
    text = known;
  } else if (code >= 600 && code <= 799) {
    text = "Dial-up networking error " + std::to_string(code) + ".";
  } else {
    text = "Unknown error " + std::to_string(code) + ".";
  }
  // snprintf writes at most room-1 characters and then a terminator, so with room 10 the 691 text
  // becomes "Access wa".
  std::snprintf(buffer, room, "%s", text.c_str());
  return 0;
}

WAPLINK_EXPORT int ModemReset(const char* modemName) {
  Record("ModemReset", "ModemReset(" + Text(modemName) + ")");
  // Always reports 1; no control changes this answer.
  return 1;
}
#endif
