#include "modem_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace modemsim {

namespace {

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

}  // namespace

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

ModemModel::ModemModel(const Scenario& scenario, std::function<void(const std::string&)> log)
    : s_(scenario), log_(std::move(log)) {
  echo_ = s_.echo;
  dataMode_ = s_.dataMode;
  pinLocked_ = !s_.pin.empty();
  cfun_ = s_.cfun;
  csmsRefusals_ = s_.csmsRefusals;
  copsWait_ = s_.copsWait;
}

bool ModemModel::SpeedAllowed(unsigned speed) const {
  if (s_.speeds.empty()) return true;
  for (unsigned allowed : s_.speeds)
    if (allowed == speed) return true;
  return false;
}

void ModemModel::Reset() {
  log_("RESET");
  echo_ = s_.echo;
  dataMode_ = false;
  messageEntry_ = false;
  pinLocked_ = !s_.pin.empty();
  cfun_ = 1;
}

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
      plusRun_ = (c == '+') ? plusRun_ + 1 : 0;
      if (plusRun_ == 3) {
        log_("ESCAPED@" + std::to_string(speed));
        dataMode_ = false;
        plusRun_ = 0;
        line_.clear();
      }
      continue;
    }
    if (messageEntry_) {
      if (c == 27) {
        log_("RX@" + std::to_string(speed) + " <ESC>");
        messageEntry_ = false;
      } else if (c == 26) {
        messageEntry_ = false;
        Reply r;
        r.command = "<SUB>";
        r.answer = "\r\n+CMS ERROR: 304\r\n";
        replies.push_back(r);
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
    const bool silent = s_.silent || (s_.silentAfter >= 0 && answered_ >= s_.silentAfter);
    if (echo_ && !silent) r.echo = command + "\r";
    if (!silent && !command.empty()) r.answer = Execute(command);
    if (!r.answer.empty()) ++answered_;
    if (!s_.hangupOn.empty() && Upper(command) == Upper(s_.hangupOn)) {
      r.hangup = true;
      hungUp_ = true;
    }
    if (!r.echo.empty() || !r.answer.empty()) replies.push_back(r);
    if (hungUp_) break;
  }
  return replies;
}

std::string ModemModel::Execute(const std::string& command) {
  const std::string upper = Upper(command);
  // Overrides: several for one command answer in turn, the last one from then on.
  std::vector<const std::string*> overrides;
  for (const auto& [key, answer] : s_.answers)
    if (Upper(key) == upper) overrides.push_back(&answer);
  if (!overrides.empty()) {
    std::size_t& used = overrideUses_[upper];
    return *overrides[std::min(used++, overrides.size() - 1)];
  }

  if (IsBasicSetting(upper)) {
    for (std::size_t i = 2; i < upper.size(); ++i) {
      if (upper[i] == 'E') echo_ = !(i + 1 < upper.size() && upper[i + 1] == '0');
      if (upper[i] == 'Z') Reset();
    }
    return Ok();
  }
  if (upper == "AT+CPIN?") {
    if (cfun_ == 0) return "\r\n+CME ERROR: 13\r\n";
    return Ok(std::string("+CPIN: ") + (pinLocked_ ? "SIM PIN" : s_.readyText));
  }
  if (upper.rfind("AT+CPIN=", 0) == 0) {
    std::string given = command.substr(8);
    if (given.size() >= 2 && given.front() == '"' && given.back() == '"')
      given = given.substr(1, given.size() - 2);
    if (!pinLocked_) return "\r\n+CME ERROR: 3\r\n";
    if (given != s_.pin) return "\r\n+CME ERROR: 16\r\n";
    pinLocked_ = false;
    return Ok();
  }
  if (upper == "AT+CFUN?") return Ok("+CFUN: " + std::to_string(cfun_));
  if (upper == "AT+CFUN=?") return Ok(s_.cfunReset ? "+CFUN: (0,1,4),(0,1)" : "+CFUN: (0,1,4)");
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
    if (cfun_ != 1 || copsWait_ > 0) {
      if (copsWait_ > 0) --copsWait_;
      return Ok("+COPS: 0");
    }
    return Ok("+COPS: 0,0,\"Simulated Network\"");
  }
  if (upper == "AT+CPMS?") return Ok("+CPMS: \"SM\",0,30,\"SM\",0,30,\"SM\",0,30");
  if (upper.rfind("AT+CSMS", 0) == 0) {
    if (pinLocked_) return "\r\n+CME ERROR: 11\r\n";
    if (cfun_ != 1) return Error();
    if (csmsRefusals_ > 0) {
      --csmsRefusals_;
      return Error();
    }
    if (upper == "AT+CSMS?") return Ok("+CSMS: 0,1,1,1");
    if (upper == "AT+CSMS=0") return s_.csms0 ? Ok("+CSMS: 1,1,1") : Error();
    if (upper == "AT+CSMS=128") return s_.csms128 ? Ok("+CSMS: 1,1,1") : Error();
    return Error();
  }
  if (upper == "AT+CMGF=0") return s_.cmgf0 ? Ok() : Error();
  if (upper == "AT+CMGF=1") return s_.cmgf1 ? Ok() : Error();
  if (upper.rfind("AT+CMGS=", 0) == 0) {
    if (s_.cmgs == "ok") return Ok();
    if (s_.cmgs == "error") return Error();
    if (s_.cmgs == "silent") return {};
    messageEntry_ = true;
    return "\r\n> ";
  }
  return Error();
}

}  // namespace modemsim
