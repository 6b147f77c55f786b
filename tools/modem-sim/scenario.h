// The behaviour of the simulated modem, from command-line options or a scenario file (one
// option per line without its leading "--", "#" starts a comment line).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace modemsim {

struct Scenario {
  std::vector<unsigned> speeds;     // line speeds the modem answers at; empty: any
  bool echo = true;                 // echo at power-on (ATE0 turns it off)
  std::string pin;                  // SIM PIN required when not empty
  std::string readyText = "READY";  // the +CPIN: answer of an unlocked SIM
  int cfun = 1;                     // functionality level at power-on
  bool csms0 = true;                // AT+CSMS=0 accepted
  bool csms128 = true;              // AT+CSMS=128 accepted
  int csmsRefusals = 0;             // every AT+CSMS refused this many times first
  bool cmgf0 = true;                // PDU mode
  bool cmgf1 = true;                // text mode
  std::string cmgs = "prompt";      // answer to AT+CMGS: prompt, ok, error, silent
  bool dataMode = false;            // starts in data mode; "+++" leaves it
  bool cfunReset = true;            // AT+CFUN=? lists a reset parameter; AT+CFUN=1,1 accepted
  bool e2Reset = false;             // AT*E2RESET accepted
  bool bangReset = false;           // AT!RESET accepted
  bool cfun1 = true;                // AT+CFUN=1 accepted
  int copsWait = 0;                 // AT+COPS? shows no operator this many times
  bool silent = false;              // never answers
  int silentAfter = -1;             // falls silent after this many answers (-1: never)
  bool garbage = false;             // noise and NUL bytes before every answer
  int longAnswer = 0;               // information text of this length before every OK
  std::string hangupOn;             // hangs up in the middle of the answer to this command
  bool unsolicited = false;         // RING, +CMTI, ^RSSI between answers
  int delayMs = 0;                  // pause before every answer
  // command => answer overrides; several for one command answer in turn, the last repeats
  std::vector<std::pair<std::string, std::string>> answers;
  int pinAttempts = 3;           // wrong PINs the SIM takes before it asks for the PUK
  std::string puk = "12345678";  // unblocks with AT+CPIN="<puk>","<new pin>"
  std::string sentRecord;        // file that receives every message sent (AT+CMGS)
  // incoming messages (sender, text), stored and announced with +CMTI in turn
  std::vector<std::pair<std::string, std::string>> incoming;
  int incomingDelayMs = 500;  // pause before each announcement
  std::string inject;         // file watched for further incoming messages
  std::string record;         // file that receives the dialogue
  std::string link;           // symbolic link to the device, made at start
};

// Parses options (as given after the program name). False with a reason on error.
bool ParseOptions(const std::vector<std::string>& args, Scenario& scenario, std::string& error);

// "NUMBER => TEXT" (the text with the escapes below) into its parts; false when malformed or
// when the text does not fit one message.
bool ParseIncoming(const std::string& value, std::pair<std::string, std::string>& out,
                   std::string& error);

// "\r", "\n", "\\", "\xHH" in option texts.
std::string Unescape(const std::string& text);

void PrintUsage();

}  // namespace modemsim
