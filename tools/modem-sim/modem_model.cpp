/*
 * Simulates the modem's command side with no I/O of its own. Feed splits the client's bytes into
 * command lines ended by CR, into a message body ended by Ctrl+Z, or counts "+++" while in data
 * mode. Execute turns each command line into answer text: first the scenario's fixed answers, then
 * handlers for basic settings, PIN and PUK, functionality level, resets, network, message service
 * and the message commands. Echo, text mode, character set, SIM locks and functionality level live
 * in the model and change only through these commands. storage_ holds the messages given to Store,
 * which AT+CMGR, AT+CMGL and AT+CMGD read and delete. Each received line and each outcome goes to
 * the log callback, and each finished submission also goes to sent.
 */
#include "modem_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "sms_pdu.h"

namespace modemsim {

namespace {

// Goes through unsigned char, so bytes above 127 do not give toupper a negative argument.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsBasicSetting(const std::string& upper) {
  // "AT", "ATE0", "ATE0V1", "ATV1E1", "ATZ", "ATH0"...
  if (upper.rfind("AT", 0) != 0) return false;
  for (std::size_t i = 2; i < upper.size(); ++i)
    if (!std::strchr("EVQHZ0123456789", upper[i])) return false;
  return true;
}

// The parameters of a command after its "=", split at commas outside quotes, unquoted.
std::vector<std::string> Parameters(const std::string& command) {
  // With no "=" the result is empty; otherwise it has at least one element. For example,
  // AT+CMGS="123",129 gives {"123","129"} and "AT+X=" gives {""}. Quotes only toggle the state and
  // are dropped, so a comma inside quotes stays in its parameter.
  std::vector<std::string> out;
  std::size_t eq = command.find('=');
  if (eq == std::string::npos) return out;
  std::string current;
  bool quoted = false;
  for (std::size_t i = eq + 1; i < command.size(); ++i) {
    char c = command[i];
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) {
      out.push_back(current);
      current.clear();
    } else current += c;
  }
  out.push_back(current);
  return out;
}

// Only ASCII digits, with no sign. An empty string is not a number, so "AT+CMGR=" is refused.
bool IsNumber(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// UTC as twelve digits, two each for year, month, day, hour, minute and second: the layout that
// ReadMessage slices apart.
std::string Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", tm.tm_year % 100, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

}  // namespace

// Because the backslash itself is doubled, an escaped tab and a literal backslash followed by t
// remain distinct, and the tab-separated fields of a sent line stay intact.
std::string RecordField(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// Bytes below 32 or from 127 up, other than CR and LF, become \xHH with upper-case digits; e.g.
// Ctrl+Z (26) becomes \x1A.
std::string Visible(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      out += hex;
    } else out += c;
  }
  return out;
}

// A scenario PIN starts the SIM PIN-locked. A PIN with no attempts left (0 or fewer) starts it
// already needing the PUK. With no PIN, both locks start off.
ModemModel::ModemModel(const Scenario& scenario, std::function<void(const std::string&)> log,
                       std::function<void(const std::string&)> sent)
    : s_(scenario), log_(std::move(log)), sent_(std::move(sent)) {
  echo_ = s_.echo;
  dataMode_ = s_.dataMode;
  currentPin_ = s_.pin;
  pinLeft_ = s_.pinAttempts;
  pukLocked_ = !currentPin_.empty() && pinLeft_ <= 0;
  pinLocked_ = !currentPin_.empty();
  cfun_ = s_.cfun;
  csmsRefusals_ = s_.csmsRefusals;
  copsWait_ = s_.copsWait;
}

// An empty list accepts every speed, including the 0 that Bps gives for constants it does not
// know.
bool ModemModel::SpeedAllowed(unsigned speed) const {
  if (s_.speeds.empty()) return true;
  for (unsigned allowed : s_.speeds)
    if (allowed == speed) return true;
  return false;
}

// Echo returns to the scenario's value, but the functionality level is forced to 1, PDU mode and
// the GSM character set return, and any half-entered message and data mode end. Stored messages
// and the +CNMI setting are not touched.
void ModemModel::Reset() {
  log_("RESET");
  echo_ = s_.echo;
  dataMode_ = false;
  messageEntry_ = false;
  // The SIM keeps its PIN and its count of wrong attempts over a reset.
  pinLocked_ = !currentPin_.empty();
  textMode_ = false;
  cscs_ = "GSM";
  cfun_ = 1;
}

// With longAnswer N, prepends exactly N characters of filler made of "\r\n+INFO: " (9 characters)
// followed by repeating digits. For example, N = 12 gives "\r\n+INFO: 012"; an N below 9 cuts the
// prefix itself.
std::string ModemModel::Ok(const std::string& info) const {
  std::string text;
  if (s_.longAnswer > 0) {
    std::string filler = "\r\n+INFO: ";
    while (filler.size() < static_cast<std::size_t>(s_.longAnswer)) filler += "0123456789";
    text += filler.substr(0, static_cast<std::size_t>(s_.longAnswer));
  }
  if (!info.empty()) text += "\r\n" + info + "\r\n";
  return text + "\r\nOK\r\n";
}

// Bytes are handled one at a time, and the partial line persists between calls, so a command split
// across two reads is joined. A line ends only at CR; LF and NUL are dropped. After a hangup,
// every later call returns nothing.
std::vector<Reply> ModemModel::Feed(std::string_view bytes, unsigned speed) {
  std::vector<Reply> replies;
  if (hungUp_) return replies;
  if (!SpeedAllowed(speed)) {
    // At a wrong speed the modem sees nothing it can read.
    log_("IGNORED@" + std::to_string(speed) + " " + Visible(bytes));
    return replies;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (dataMode_) {
      // Only three '+' in a row leave data mode; any other byte resets the count. Every byte in
      // data mode, the pluses included, is swallowed.
      plusRun_ = (c == '+') ? plusRun_ + 1 : 0;
      if (plusRun_ == 3) {
        log_("ESCAPED@" + std::to_string(speed));
        dataMode_ = false;
        plusRun_ = 0;
        // Clearing the line makes Idle true right after the escape.
        line_.clear();
      }
      continue;
    }
    // During message entry, ESC (27) abandons the message with no reply, and Ctrl+Z (26) submits
    // it through FinishMessage. Other bytes, CR and LF included, are kept up to 4096; bytes beyond
    // that are dropped.
    if (messageEntry_) {
      if (c == 27) {
        log_("RX@" + std::to_string(speed) + " <ESC>");
        messageEntry_ = false;
      } else if (c == 26) {
        log_("RX@" + std::to_string(speed) + " " + Visible(entry_) + "<SUB>");
        messageEntry_ = false;
        Reply r;
        r.command = "<SUB>";
        r.answer = FinishMessage();
        replies.push_back(r);
      } else if (entry_.size() < 4096) {
        entry_ += c;
      }
      continue;
    }
    if (c == '\n' || c == 0) continue;
    if (c != '\r') {
      line_ += c;
      continue;
    }
    std::string command = line_;
    line_.clear();
    log_("RX@" + std::to_string(speed) + " " + Visible(command));
    Reply r;
    r.command = command;
    // Silence is either permanent or starts once answered_ reaches silentAfter; e.g. with
    // silentAfter 2, the first two answered lines get replies and every later one gets nothing. A
    // silent line is neither echoed nor executed, so it changes no state.
    const bool silent = s_.silent || (s_.silentAfter >= 0 && answered_ >= s_.silentAfter);
    if (echo_ && !silent) r.echo = command + "\r";
    // A bare CR is echoed but not executed, and it gets no answer.
    if (!silent && !command.empty()) r.answer = Execute(command);
    // Every non-empty answer counts, ERROR included. The count drives Spoken and silentAfter.
    if (!r.answer.empty()) ++answered_;
    // Matches the whole line, ignoring case. The command has already been executed, so its answer
    // is the one sent in half.
    if (!s_.hangupOn.empty() && Upper(command) == Upper(s_.hangupOn)) {
      r.hangup = true;
      hungUp_ = true;
    }
    // A reply with neither echo nor answer is not returned.
    if (!r.echo.empty() || !r.answer.empty()) replies.push_back(r);
    // Bytes after the hanging-up command in the same read are ignored.
    if (hungUp_) break;
  }
  return replies;
}

// Overrides are checked first, so a scenario can replace any built-in answer, PIN and reset
// commands included. The handlers below are tried in order, and anything unmatched gets ERROR.
std::string ModemModel::Execute(const std::string& command) {
  const std::string upper = Upper(command);
  // Overrides: several for one command answer in turn, the last one from then on.
  std::vector<const std::string*> overrides;
  for (const auto& [key, answer] : s_.answers)
    if (Upper(key) == upper) overrides.push_back(&answer);
  if (!overrides.empty()) {
    // Counts answers per upper-cased line. With two overrides for one command, use 0 gives the
    // first, use 1 the second, and use 2 and later stay on the second because min caps the index.
    std::size_t& used = overrideUses_[upper];
    return *overrides[std::min(used++, overrides.size() - 1)];
  }

  if (IsBasicSetting(upper)) {
    for (std::size_t i = 2; i < upper.size(); ++i) {
      // "ATE" or "ATE1" turns echo on, and only E directly followed by 0 turns it off. Letters
      // apply left to right: "ATE0Z" ends with the scenario's echo, while "ATZE0" ends with echo
      // off.
      if (upper[i] == 'E') echo_ = !(i + 1 < upper.size() && upper[i + 1] == '0');
      if (upper[i] == 'Z') Reset();
    }
    return Ok();
  }
  if (upper == "AT+CPIN?") {
    // At functionality level 0, the PIN status query is refused.
    if (cfun_ == 0) return "\r\n+CME ERROR: 13\r\n";
    // The PUK lock takes precedence over the PIN lock. With neither, the scenario's ready text is
    // reported.
    return Ok(std::string("+CPIN: ") + (pukLocked_   ? "SIM PUK"
                                        : pinLocked_ ? "SIM PIN"
                                                     : s_.readyText));
  }
  if (upper.rfind("AT+CPIN=", 0) == 0) return Pin(command);
  // The PIN count reads 0 while the PUK is needed. The PUK counts are fixed at 10 of 10.
  if (upper == "AT+CPINR" || upper.rfind("AT+CPINR=", 0) == 0)
    return Ok("+CPINR: SIM PIN," + std::to_string(pukLocked_ ? 0 : pinLeft_) + "," +
              std::to_string(s_.pinAttempts) + "\r\n+CPINR: SIM PUK,10,10");
  if (upper == "AT+CFUN?") return Ok("+CFUN: " + std::to_string(cfun_));
  if (upper == "AT+CFUN=?") return Ok(s_.cfunReset ? "+CFUN: (0,1,4),(0,1)" : "+CFUN: (0,1,4)");
  // The exact forms must be tested before the "AT+CFUN=" prefix below, or they would reach atoi
  // and set the level without the scenario's checks.
  if (upper == "AT+CFUN=1,1") {
    if (!s_.cfunReset) return Error();
    Reset();
    return Ok();
  }
  if (upper == "AT+CFUN=1") {
    if (!s_.cfun1) return Error();
    cfun_ = 1;
    return Ok();
  }
  if (upper.rfind("AT+CFUN=", 0) == 0) {
    // atoi reads the leading number after the "=", so "AT+CFUN=4" sets 4, "AT+CFUN=0,1" sets 0,
    // and a non-digit gives 0.
    cfun_ = std::atoi(upper.c_str() + 8);
    return Ok();
  }
  if (upper == "AT*E2RESET=?") return s_.e2Reset ? Ok() : Error();
  if (upper == "AT*E2RESET") {
    if (!s_.e2Reset) return Error();
    Reset();
    return Ok();
  }
  if (upper == "AT!RESET") {
    if (!s_.bangReset) return Error();
    Reset();
    return Ok();
  }
  if (upper == "AT+COPS?") {
    // An operator appears only at level 1 and after the wait. Each query during the wait uses up
    // one, at any level, so cops-wait 2 gives two "+COPS: 0" answers and the network name from the
    // third query on.
    if (cfun_ != 1 || copsWait_ > 0) {
      if (copsWait_ > 0) --copsWait_;
      return Ok("+COPS: 0");
    }
    return Ok("+COPS: 0,0,\"Simulated Network\"");
  }
  if (upper == "AT+CPMS?") {
    // Used and total come from storage_ and kStorageSize; e.g. two stored messages give "2,30" for
    // each memory.
    const std::string used = std::to_string(storage_.size()) + "," + std::to_string(kStorageSize);
    return Ok("+CPMS: \"SM\"," + used + ",\"SM\"," + used + ",\"SM\"," + used);
  }
  if (upper.rfind("AT+CPMS=", 0) == 0) {
    const std::string used = std::to_string(storage_.size()) + "," + std::to_string(kStorageSize);
    return Ok("+CPMS: " + used + "," + used + "," + used);
  }
  if (upper.rfind("AT+CNMI", 0) == 0) {
    if (upper == "AT+CNMI?") return Ok("+CNMI: 2," + std::to_string(cnmiMt_) + ",0,0,0");
    if (upper == "AT+CNMI=?") return Ok("+CNMI: (0-2),(0-3),(0-3),(0,1),(0,1)");
    std::vector<std::string> p = Parameters(command);
    // Only the second parameter, <mt>, is kept. 0 stops +CMTI announcements through Announces, and
    // a non-numeric value leaves the setting as it was.
    if (p.size() >= 2 && IsNumber(p[1])) cnmiMt_ = std::atoi(p[1].c_str());
    return Ok();
  }
  if (upper.rfind("AT+CSMP", 0) == 0) return upper == "AT+CSMP?" ? Ok("+CSMP: 17,167,0,0") : Ok();
  if (upper.rfind("AT+CSCS", 0) == 0) {
    if (upper == "AT+CSCS?") return Ok("+CSCS: \"" + cscs_ + "\"");
    if (upper == "AT+CSCS=?") return Ok("+CSCS: (\"GSM\",\"IRA\",\"UCS2\",\"8859-1\")");
    // Parsing the upper-cased line means "ucs2" is accepted and stored as "UCS2".
    std::vector<std::string> p = Parameters(upper);
    if (p.size() != 1 || (p[0] != "GSM" && p[0] != "IRA" && p[0] != "UCS2" && p[0] != "8859-1"))
      return Error();
    cscs_ = p[0];
    return Ok();
  }
  if (upper.rfind("AT+CMGR=", 0) == 0 || upper.rfind("AT+CMGL", 0) == 0 ||
      upper.rfind("AT+CMGD=", 0) == 0) {
    // All three message commands need the SIM unlocked.
    if (std::string blocked = SimBlocked(); !blocked.empty()) return blocked;
    if (upper.rfind("AT+CMGD=", 0) == 0) return Delete(upper);
    if (upper.rfind("AT+CMGL", 0) == 0) {
      std::vector<std::string> p = Parameters(upper);
      // With no parameter, the list defaults to unread messages: by name in text mode, or as 0 in
      // PDU mode.
      return List(p.empty() ? (textMode_ ? "REC UNREAD" : "0") : p[0]);
    }
    std::vector<std::string> p = Parameters(upper);
    // Exactly one numeric index is accepted.
    if (p.size() != 1 || !IsNumber(p[0])) return "\r\n+CMS ERROR: 321\r\n";
    return ReadMessage(std::atoi(p[0].c_str()), false);
  }
  if (upper.rfind("AT+CSMS", 0) == 0) {
    if (std::string blocked = SimBlocked(); !blocked.empty()) return blocked;
    if (cfun_ != 1) return Error();
    // The SIM and level checks come first and use up no refusal. After them, each refusal rejects
    // any AT+CSMS form; e.g. with csms-refusals 2, the first two valid queries get ERROR.
    if (csmsRefusals_ > 0) {
      --csmsRefusals_;
      return Error();
    }
    if (upper == "AT+CSMS?") return Ok("+CSMS: 0,1,1,1");
    if (upper == "AT+CSMS=0") return s_.csms0 ? Ok("+CSMS: 1,1,1") : Error();
    if (upper == "AT+CSMS=128") return s_.csms128 ? Ok("+CSMS: 1,1,1") : Error();
    return Error();
  }
  if (upper == "AT+CMGF=0" || upper == "AT+CMGF=1") {
    // The final character chooses the mode, and the scenario can refuse either one.
    const bool text = upper.back() == '1';
    if (!(text ? s_.cmgf1 : s_.cmgf0)) return Error();
    textMode_ = text;
    return Ok();
  }
  if (upper == "AT+CMGF?") return Ok(std::string("+CMGF: ") + (textMode_ ? "1" : "0"));
  if (upper.rfind("AT+CMGS=", 0) == 0) {
    // The ok, error and silent modes answer before any SIM check or prompt. silent returns
    // nothing, so no reply is sent and no answer is counted.
    if (s_.cmgs == "ok") return Ok();
    if (s_.cmgs == "error") return Error();
    if (s_.cmgs == "silent") return {};
    if (std::string blocked = SimBlocked(); !blocked.empty()) return blocked;
    std::vector<std::string> p = Parameters(command);
    // The mode is fixed when the prompt is given, so FinishMessage decodes the body the way the
    // prompt asked for.
    entryText_ = textMode_;
    entry_.clear();
    if (textMode_) {
      entryDestination_ = p.empty() ? "" : p[0];
      // With the UCS2 character set, the hex destination is converted to UTF-8 in place. Bad hex
      // or an empty destination is refused before any prompt.
      if (cscs_ == "UCS2" && !Ucs2HexToUtf8(entryDestination_, entryDestination_))
        return "\r\n+CMS ERROR: 305\r\n";
      if (entryDestination_.empty()) return "\r\n+CMS ERROR: 305\r\n";
    } else {
      // The PDU length must be one to three digits, so at most 999.
      if (p.size() != 1 || !IsNumber(p[0]) || p[0].size() > 3) return "\r\n+CMS ERROR: 304\r\n";
      entryLength_ = std::atoi(p[0].c_str());
    }
    messageEntry_ = true;
    // The prompt has no closing CR LF. From here on, Feed collects the body instead of command
    // lines.
    return "\r\n> ";
  }
  return Error();
}

}  // namespace modemsim

namespace modemsim {

// The PUK lock is checked before the PIN lock, matching the order in AT+CPIN?.
std::string ModemModel::SimBlocked() const {
  if (pukLocked_) return "\r\n+CME ERROR: 12\r\n";
  if (pinLocked_) return "\r\n+CME ERROR: 11\r\n";
  return {};
}

// While the PUK is needed, two parameters are required: the PUK, then a new PIN that becomes the
// current one, with the attempt count restored (3 if the scenario gave 0 or less). Otherwise the
// first parameter is compared with the current PIN. With three attempts, three misses leave 2, 1,
// then 0 and block the SIM.
std::string ModemModel::Pin(const std::string& command) {
  std::vector<std::string> p = Parameters(command);
  const std::string given = p.empty() ? "" : p[0];
  if (pukLocked_) {
    if (p.size() < 2) return "\r\n+CME ERROR: 12\r\n";  // SIM PUK required
    if (given != s_.puk) {
      log_("PUK WRONG");
      return "\r\n+CME ERROR: 16\r\n";
    }
    pukLocked_ = false;
    pinLocked_ = false;
    currentPin_ = p[1];
    pinLeft_ = s_.pinAttempts > 0 ? s_.pinAttempts : 3;
    log_("PUK OK");
    return Ok();
  }
  // A PIN sent while no PIN is needed is refused, and the attempt count is unchanged.
  if (!pinLocked_) return "\r\n+CME ERROR: 3\r\n";
  if (given != currentPin_) {
    --pinLeft_;
    log_("PIN WRONG left=" + std::to_string(pinLeft_));
    if (pinLeft_ <= 0) {
      pukLocked_ = true;
      log_("SIM BLOCKED");
    }
    return "\r\n+CME ERROR: 16\r\n";
  }
  pinLocked_ = false;
  // A correct PIN restores the full attempt count.
  pinLeft_ = s_.pinAttempts;
  log_("PIN OK");
  return Ok();
}

// Text mode takes the body as typed, CR and LF included, or decodes it from hex UCS-2 when that
// character set is active. PDU mode removes CR, LF and spaces, then DecodeSubmitPdu checks the hex
// against the length given with AT+CMGS. Either path ends in one tab-separated line for the log
// and the sent record.
std::string ModemModel::FinishMessage() {
  std::string mode, destination, part = "-", text;
  if (entryText_) {
    mode = "text";
    destination = entryDestination_;
    text = entry_;
    if (cscs_ == "UCS2" && !Ucs2HexToUtf8(entry_, text)) {
      log_("MESSAGE REFUSED text is not hexadecimal UCS-2");
      return "\r\n+CMS ERROR: 305\r\n";
    }
  } else {
    std::string hex;
    for (char c : entry_)
      if (c != '\r' && c != '\n' && c != ' ') hex += c;
    SubmitPdu pdu;
    std::string error;
    if (!DecodeSubmitPdu(hex, entryLength_, pdu, error)) {
      log_("MESSAGE REFUSED " + error);
      return "\r\n+CMS ERROR: 304\r\n";
    }
    mode = "pdu-" + pdu.coding;
    destination = pdu.destination;
    text = pdu.text;
    // PART stays "-" unless the PDU carries concatenation; e.g. reference 5, part 2 of 3 gives
    // "5:2/3".
    if (pdu.concatRef >= 0)
      part = std::to_string(pdu.concatRef) + ":" + std::to_string(pdu.concatSeq) + "/" +
             std::to_string(pdu.concatTotal);
  }
  // References count 0 to 255 and then wrap to 0. Refused messages never reach this point, so they
  // use no reference.
  const int reference = nextReference_;
  nextReference_ = (nextReference_ + 1) % 256;
  const std::string line = std::to_string(reference) + "\t" + mode + "\t" +
                           RecordField(destination) + "\t" + part + "\t" + RecordField(text);
  log_("SENT " + line);
  if (sent_) sent_(line);
  // Built without Ok, so --long-answer filler never comes before +CMGS.
  return "\r\n+CMGS: " + std::to_string(reference) + "\r\n\r\nOK\r\n";
}

// Takes the lowest free index from 1 to kStorageSize, so deleted slots are reused first; e.g. with
// 1 and 3 stored, the next message goes to 2. New messages are unread and stamped with the current
// time.
int ModemModel::Store(const std::string& sender, const std::string& text) {
  for (int index = 1; index <= kStorageSize; ++index)
    if (!storage_.count(index)) {
      storage_[index] = Stored{sender, text, Now(), false};
      log_("STORED " + std::to_string(index) + " " + Visible(sender) + " " + Visible(text));
      return index;
    }
  return -1;
}

// Any read, alone or in a list, marks the message read but reports the status from before the
// read. The first AT+CMGR therefore shows it unread and the next one read. A list entry is
// returned bare, and empty for a missing index; a single read is wrapped in OK, or refused when
// the index is empty.
std::string ModemModel::ReadMessage(int index, bool list) {
  auto it = storage_.find(index);
  if (it == storage_.end()) return list ? "" : "\r\n+CMS ERROR: 321\r\n";
  Stored& m = it->second;
  const bool wasRead = m.read;
  m.read = true;
  const std::string head = list ? "+CMGL: " + std::to_string(index) + "," : "+CMGR: ";
  if (textMode_) {
    const std::string& t = m.time;
    // Twelve digits become "yy/MM/dd,hh:mm:ss+00"; e.g. "123456789012" becomes
    // "12/34/56,78:90:12+00".
    const std::string time = t.substr(0, 2) + "/" + t.substr(2, 2) + "/" + t.substr(4, 2) + "," +
                             t.substr(6, 2) + ":" + t.substr(8, 2) + ":" + t.substr(10, 2) + "+00";
    const bool ucs2 = cscs_ == "UCS2";
    // The UCS2 character set sends both the number and the text as hex.
    const std::string sender = ucs2 ? Utf8ToUcs2Hex(m.sender) : m.sender;
    const std::string text = ucs2 ? Utf8ToUcs2Hex(m.text) : m.text;
    std::string entry = head + (wasRead ? "\"REC READ\"" : "\"REC UNREAD\"") + ",\"" + sender +
                        "\",,\"" + time + "\"\r\n" + text;
    return list ? entry : Ok(entry);
  }
  std::string hex;
  int length = 0;
  EncodeDeliverPdu(m.sender, m.text, m.time, hex, length);
  // Status is 0 for unread and 1 for read, followed by the length that EncodeDeliverPdu reports.
  std::string entry = head + (wasRead ? "1" : "0") + ",," + std::to_string(length) + "\r\n" + hex;
  return list ? entry : Ok(entry);
}

// Accepts the name or the number for all (4), unread (0) and read (1). Classes 2 and 3 give an
// empty OK because only received messages are stored; anything else gets error 302. Entries come
// in index order, joined by CR LF, and listing marks every listed message read.
std::string ModemModel::List(const std::string& which) {
  int wanted = -1;  // -1 all, 0 unread, 1 read
  if (which == "ALL" || which == "4") wanted = -1;
  else if (which == "REC UNREAD" || which == "0") wanted = 0;
  else if (which == "REC READ" || which == "1") wanted = 1;
  else if (which == "STO UNSENT" || which == "STO SENT" || which == "2" || which == "3")
    return Ok();
  else return "\r\n+CMS ERROR: 302\r\n";
  std::string body;
  std::vector<int> indexes;
  for (const auto& [index, m] : storage_)
    if (wanted < 0 || m.read == (wanted == 1)) indexes.push_back(index);
  for (int index : indexes) {
    if (!body.empty()) body += "\r\n";
    body += ReadMessage(index, true);
  }
  return Ok(body);
}

std::string ModemModel::Delete(const std::string& args) {
  std::vector<std::string> p = Parameters(args);
  // The flag is the second parameter; missing or non-numeric means 0. 4 clears everything; 1 to 3
  // delete every read message, using erase's returned iterator to keep walking; 0 deletes the one
  // index, and deleting an empty index still gives OK.
  const int flag = p.size() >= 2 && IsNumber(p[1]) ? std::atoi(p[1].c_str()) : 0;
  if (flag == 4) {
    storage_.clear();
  } else if (flag >= 1) {
    for (auto it = storage_.begin(); it != storage_.end();)
      it = it->second.read ? storage_.erase(it) : std::next(it);
  } else {
    if (p.empty() || !IsNumber(p[0])) return "\r\n+CMS ERROR: 321\r\n";
    storage_.erase(std::atoi(p[0].c_str()));
  }
  // Skipping the first 8 characters drops "AT+CMGD=", leaving only the parameters in the log.
  log_("DELETED " + args.substr(8));
  return Ok();
}

}  // namespace modemsim
