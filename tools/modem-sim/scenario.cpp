/*
 * Builds a Scenario from command-line options and scenario files. ParseOptions walks the arguments
 * and reads each --scenario file line by line through ParseFile; both pass every key and value to
 * Apply, which sets the matching field. Later settings overwrite earlier ones, except --answer and
 * --incoming, which append to lists, so order across files and arguments matters. The first error
 * stops parsing and leaves its text in error. ParseIncoming and Unescape also serve the main
 * loop's injected lines.
 */
#include "scenario.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "sms_pdu.h"

namespace modemsim {

namespace {

// Four spellings each way. Anything else, "Yes" included, fails and leaves out unchanged.
bool ParseBool(const std::string& v, bool& out) {
  if (v == "yes" || v == "on" || v == "1" || v == "true") return out = true, true;
  if (v == "no" || v == "off" || v == "0" || v == "false") return out = false, true;
  return false;
}

// Accepts 0 to 1000000 with nothing after the digits: "250" passes, "25ms" fails on the leftover
// text, and "-1" fails the range.
bool ParseInt(const std::string& v, int& out) {
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  if (v.empty() || *end || n < 0 || n > 1000000) return false;
  out = static_cast<int>(n);
  return true;
}

// hasValue is false when the option came with no value; need() then sets a specific error. The
// generic bad-value message is used only when no more specific error was set.
bool Apply(const std::string& key, const std::string& value, bool hasValue, Scenario& s,
           std::string& error) {
  auto need = [&] {
    if (!hasValue) error = "--" + key + " needs a value";
    return hasValue;
  };
  bool ok = true;
  if (key == "speeds") {
    if (!need()) return false;
    s.speeds.clear();
    std::size_t at = 0;
    // Replaces any earlier list. Each comma-separated part must parse, so "9600,57600" gives
    // {9600, 57600} and "9600,,57600" fails on the empty part.
    while (at <= value.size()) {
      std::size_t comma = value.find(',', at);
      std::string part =
          value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      int n = 0;
      if (!ParseInt(part, n)) return error = "bad speed " + part, false;
      s.speeds.push_back(static_cast<unsigned>(n));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  } else if (key == "echo") {
    ok = need() && ParseBool(value, s.echo);
  } else if (key == "pin") {
    ok = need();
    s.pin = value;
  } else if (key == "ready-text") {
    ok = need();
    s.readyText = value;
  } else if (key == "cfun") {
    ok = need() && ParseInt(value, s.cfun);
  } else if (key == "csms0") {
    ok = need() && ParseBool(value, s.csms0);
  } else if (key == "csms128") {
    ok = need() && ParseBool(value, s.csms128);
  } else if (key == "csms-refusals") {
    ok = need() && ParseInt(value, s.csmsRefusals);
  } else if (key == "cmgf0") {
    ok = need() && ParseBool(value, s.cmgf0);
  } else if (key == "cmgf1") {
    ok = need() && ParseBool(value, s.cmgf1);
  } else if (key == "cmgs") {
    // Only the four answer modes that Execute knows are valid.
    ok = need() && (value == "prompt" || value == "ok" || value == "error" || value == "silent");
    s.cmgs = value;
  } else if (key == "data-mode") {
    // Flags take no value: TakesValue keeps them from consuming the next argument, and in a file
    // any text after the key is ignored.
    s.dataMode = true;
  } else if (key == "cfun-reset") {
    ok = need() && ParseBool(value, s.cfunReset);
  } else if (key == "e2reset") {
    ok = need() && ParseBool(value, s.e2Reset);
  } else if (key == "bang-reset") {
    ok = need() && ParseBool(value, s.bangReset);
  } else if (key == "cfun1") {
    ok = need() && ParseBool(value, s.cfun1);
  } else if (key == "cops-wait") {
    ok = need() && ParseInt(value, s.copsWait);
  } else if (key == "silent") {
    s.silent = true;
  } else if (key == "silent-after") {
    ok = need() && ParseInt(value, s.silentAfter);
  } else if (key == "garbage") {
    s.garbage = true;
  } else if (key == "long-answer") {
    ok = need() && ParseInt(value, s.longAnswer);
  } else if (key == "hangup-on") {
    ok = need();
    s.hangupOn = value;
  } else if (key == "unsolicited") {
    s.unsolicited = true;
  } else if (key == "delay-ms") {
    ok = need() && ParseInt(value, s.delayMs);
  } else if (key == "answer") {
    if (!need()) return false;
    // Splits at the first " => ". The command is kept as written, since Execute compares
    // case-insensitively, and the answer is unescaped.
    std::size_t arrow = value.find(" => ");
    if (arrow == std::string::npos) return error = "--answer wants 'COMMAND => ANSWER'", false;
    // Repeating --answer for one command appends another answer, given in turn by Execute.
    s.answers.emplace_back(value.substr(0, arrow), Unescape(value.substr(arrow + 4)));
  } else if (key == "pin-attempts") {
    ok = need() && ParseInt(value, s.pinAttempts);
  } else if (key == "puk") {
    ok = need();
    s.puk = value;
  } else if (key == "sent-record") {
    ok = need();
    s.sentRecord = value;
  } else if (key == "incoming") {
    if (!need()) return false;
    std::pair<std::string, std::string> message;
    // ParseIncoming fills error itself, so Apply returns without adding its own message.
    if (!ParseIncoming(value, message, error)) return false;
    s.incoming.push_back(message);
  } else if (key == "incoming-delay-ms") {
    ok = need() && ParseInt(value, s.incomingDelayMs);
  } else if (key == "inject") {
    ok = need();
    s.inject = value;
  } else if (key == "record") {
    ok = need();
    s.record = value;
  } else if (key == "link") {
    ok = need();
    s.link = value;
  } else {
    error = "unknown option --" + key;
    return false;
  }
  // Any failure without a specific message gets the generic one, naming the key and value.
  if (!ok && error.empty()) error = "bad value for --" + key + ": " + value;
  return ok;
}

// Must list exactly the flags that Apply sets without a value, or ParseOptions would consume or
// withhold the wrong argument.
bool TakesValue(const std::string& key) {
  return key != "data-mode" && key != "silent" && key != "garbage" && key != "unsolicited";
}

// Trailing CR and spaces are stripped, leading spaces skipped, and blank and '#' lines ignored.
// The key runs to the first space and the value from the next non-space to the end, so values may
// contain spaces; e.g. "answer AT+CSQ => \r\nOK\r\n" gives key "answer". A "scenario" line reaches
// Apply and is rejected as unknown, since only ParseOptions handles it.
bool ParseFile(const std::string& path, Scenario& s, std::string& error) {
  std::ifstream in(path);
  if (!in) return error = "cannot read scenario " + path, false;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    std::size_t space = line.find(' ');
    std::string key = line.substr(0, space);
    std::string value =
        space == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', space));
    // A key counts as having a value only when a space follows it.
    if (!Apply(key, value, space != std::string::npos, s, error)) return false;
  }
  return true;
}

}  // namespace

// " => " must not be at the start, so the number is never empty. The text is unescaped and must
// then fit one message according to FitsOneMessage.
bool ParseIncoming(const std::string& value, std::pair<std::string, std::string>& out,
                   std::string& error) {
  std::size_t arrow = value.find(" => ");
  if (arrow == std::string::npos || arrow == 0) {
    error = "an incoming message wants 'NUMBER => TEXT': " + value;
    return false;
  }
  out = {value.substr(0, arrow), Unescape(value.substr(arrow + 4))};
  if (!FitsOneMessage(out.second)) {
    error = "incoming text does not fit one message (160 GSM characters or 70 others)";
    return false;
  }
  return true;
}

// \r and \n become CR and LF, and \x takes the next two characters as hex. Any other escaped
// character stands for itself, so "\q" gives "q", and a lone trailing backslash is kept.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 'x' && i + 2 < text.size()) {
      std::string hex = text.substr(i + 1, 2);
      out += static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
      i += 2;
    } else out += c;
  }
  return out;
}

// Every argument must start with "--". Valued options take the next argument whatever it looks
// like, so "--echo --silent" reads "--silent" as the echo value and fails. A valued option at the
// end gets hasValue false and a needs-a-value error. A --scenario file is applied at its position
// among the options.
bool ParseOptions(const std::vector<std::string>& args, Scenario& s, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) return error = "unexpected argument " + a, false;
    std::string key = a.substr(2);
    if (key == "scenario") {
      if (i + 1 >= args.size()) return error = "--scenario needs a file", false;
      if (!ParseFile(args[++i], s, error)) return false;
      continue;
    }
    bool hasValue = TakesValue(key) && i + 1 < args.size();
    std::string value = hasValue ? args[++i] : "";
    if (!Apply(key, value, hasValue, s, error)) return false;
  }
  return true;
}

void PrintUsage() {
  std::printf(
      "Usage: modem-sim [OPTION]...\n"
      "Opens a pseudo-terminal, prints its device path and answers AT commands there like a\n"
      "GSM modem. Options (also as lines of a file given with --scenario FILE):\n"
      "  --speeds LIST          line speeds answered at, e.g. 57600 (default: any)\n"
      "  --echo yes|no          echo at power-on (default yes)\n"
      "  --pin PIN              SIM PIN required; --ready-text TEXT for +CPIN: READY\n"
      "  --cfun LEVEL           functionality level at power-on (default 1)\n"
      "  --csms0/--csms128 yes|no, --csms-refusals N   SMS service answers\n"
      "  --cmgf0/--cmgf1 yes|no PDU and text mode\n"
      "  --cmgs prompt|ok|error|silent                 answer to AT+CMGS\n"
      "  --data-mode            starts in data mode (\"+++\" leaves it)\n"
      "  --cfun-reset/--e2reset/--bang-reset/--cfun1 yes|no   reset commands\n"
      "  --cops-wait N          no operator for the first N AT+COPS?\n"
      "  --silent-after N      falls silent after N answers\n"
      "  --silent, --garbage, --unsolicited, --long-answer N, --hangup-on COMMAND\n"
      "  --delay-ms N           pause before every answer\n"
      "  --answer 'COMMAND => ANSWER'   fixed answer (\\r, \\n, \\xHH escapes); given\n"
      "                         again for one command, the answers come in turn\n"
      "  --pin-attempts N       wrong PINs the SIM takes (default 3); after them AT+CPIN?\n"
      "                         answers +CPIN: SIM PUK and AT+CPIN=\"<pin>\" +CME ERROR: 12\n"
      "  --puk PUK              AT+CPIN=\"<puk>\",\"<new pin>\" unblocks (default 12345678);\n"
      "                         AT+CPINR tells the attempts left\n"
      "\n"
      "Messages (3GPP TS 27.005 commands; AT+CMGF=0 PDU mode, the power-on mode, or 1 text\n"
      "mode; AT+CSCS=\"UCS2\" makes text-mode texts and numbers hexadecimal UCS-2):\n"
      "  AT+CMGS=\"<number>\"[,<type>] (text mode) or AT+CMGS=<length> (PDU mode) prompts\n"
      "  with \"> \"; the text or the hexadecimal SMS-SUBMIT PDU follows, ended by Ctrl+Z\n"
      "  (ESC abandons it). Answer: +CMGS: <reference> and OK; a malformed PDU, or one\n"
      "  whose length is not <length>, gets +CMS ERROR: 304.\n"
      "  --sent-record FILE     append one line per message sent, fields separated by tabs:\n"
      "                           REFERENCE MODE DESTINATION PART TEXT\n"
      "                         MODE is text, pdu-gsm7, pdu-ucs2 or pdu-8bit (TEXT then in\n"
      "                         hexadecimal); PART is - or REF:SEQ/TOTAL for a part of a\n"
      "                         concatenated message; TEXT is UTF-8 with backslash, tab,\n"
      "                         CR and LF written as \\\\, \\t, \\r and \\n\n"
      "  --incoming 'NUMBER => TEXT'   a received message (escapes as for --answer);\n"
      "                         repeatable. Once the client has sent a command, each is\n"
      "                         stored in SIM memory at the lowest free index n and\n"
      "                         announced with +CMTI: \"SM\",n (unless AT+CNMI=<mode>,0\n"
      "                         turned indications off)\n"
      "  --incoming-delay-ms N  pause before each announcement (default 500)\n"
      "  --inject FILE          watch FILE: every line 'NUMBER => TEXT' appended to it is\n"
      "                         another incoming message\n"
      "  AT+CMGR=<n> reads message n (text mode: +CMGR: \"REC UNREAD\",\"<number>\",,\"<time>\"\n"
      "  and the text; PDU mode: +CMGR: <stat>,,<length> and the SMS-DELIVER PDU), marking\n"
      "  it read; AT+CMGL lists (\"ALL\", \"REC UNREAD\", \"REC READ\" or 4, 0, 1);\n"
      "  AT+CMGD=<n>[,<flag>] deletes (flag 1: read ones, 4: all); AT+CPMS? counts them.\n"
      "  An empty index gets +CMS ERROR: 321. AT+CNMI, AT+CSMP and AT+CSCS are accepted.\n"
      "\n"
      "  --record FILE          write the dialogue to FILE\n"
      "  --link PATH            make PATH a symbolic link to the device\n");
}

}  // namespace modemsim
