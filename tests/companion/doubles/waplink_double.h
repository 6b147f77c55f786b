// Test double of libwaplink.so, the gateway's GPRS dialler, which cannot run here (it needs
// the gateway service and a dial-up stack). Tests tell it what to answer and read back
// every call it received.
//
// Three builds of the double, each a libwaplink.so in its own directory (see the
// VYK_WAPLINK_DOUBLE_*_DIR paths below): "full" has every export, "no-optional" lacks the
// optional ones (ModemGetCIDForAPN, ModemDriverUpdateInitStrings, WSPRasGetErrorString,
// ModemReset), "broken" lacks the required RasGetModemName. Point the binding at one with
// vyk::companion::SetLinkLibraryDirectoryForTests() and ResetLinkBindingsForTests().
//
// The controls below live in libwaplink_double.so, which every build of the double shares:
// a test links the CMake target `vyk_waplink_double` and calls them directly, whichever
// build the binding loaded.
#pragma once

#include <stdint.h>

#include "waplink_double_dirs.h"

#ifdef __cplusplus
extern "C" {
#endif

// Back to the defaults, calls and log cleared: ModemAllocate -> 1, WSPRasDial -> 0, CID
// lookups -> 0, CID assignment -> 0, ModemDriverUpdateInitStrings -> 0, no data connections.
void WapLinkDouble_Reset(void);
// What ModemAllocate returns (0 = the service keeps the modem).
void WapLinkDouble_SetAllocateResult(intptr_t handle);
// What WSPRasDial returns: 0 up and gateway answered, 1 gateway unreachable, 600..799 a
// dial-up error, anything else a failed connection.
void WapLinkDouble_SetDialResult(int result);
// How long WSPRasDial takes, in milliseconds, unless WSPRasHangUp (from another thread,
// or any time since the last reset) abandons it first. A process that cannot call this (a test
// instance of its own) takes it from the environment variable WAPLINK_DOUBLE_DIAL_WAIT_MS when the
// double is loaded.
void WapLinkDouble_SetDialWait(int milliseconds);
// What ModemGetCIDForAPN returns: for the first lookup (flag 0) after this call, for an
// assignment (flag 1), and for every later lookup.
void WapLinkDouble_SetCidAnswers(unsigned firstLookup, unsigned assign, unsigned secondLookup);
// What ModemDriverUpdateInitStrings returns.
void WapLinkDouble_SetUpdateInitStrings(int result);
// Adds a data connection that RasLoadListOrComboBox lists (in the order added).
void WapLinkDouble_AddConnection(const char* name);
// Times the export of that name was called.
int WapLinkDouble_Calls(const char* exportName);
// Every call with its arguments, one line each, e.g.
// "WSPRasDial(Modem: X,apn,login,pass,10.0.0.1)". Valid until the next call of this function
// or WapLinkDouble_Reset.
const char* WapLinkDouble_Log(void);

#ifdef __cplusplus
}
#endif
