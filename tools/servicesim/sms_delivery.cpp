#include "sms_delivery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "companion/directories.h"
#include "config/directories.h"
#include "config/fileops.h"
#include "config/keys.h"
#include "config/paths.h"
#include "config/profile.h"
#include "config/text.h"
#include "modem/at_dialogue.h"
#include "modem/discovery.h"
#include "monitor/modem_errors.h"
#include "shared_files.h"
#include "store/message_file.h"

namespace servicesim {

namespace {

using vyk::modem::Port;

bool HasSuffixNoCase(const std::string& name, std::string_view suffix) {
  return name.size() > suffix.size() &&
         vyk::config::EqualNoCase(std::string_view(name).substr(name.size() - suffix.size()),
                                  suffix);
}

// Request files of one directory (case-insensitive "*.REQ"), sorted.
std::vector<std::string> RequestsIn(const std::string& dir, std::vector<std::string>* subdirs) {
  std::vector<std::string> found;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return found;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + name;
    if (vyk::config::IsDirectory(path)) {
      if (subdirs) subdirs->push_back(path + "/");
    } else if (HasSuffixNoCase(name, ".REQ")) {
      found.push_back(path);
    }
  }
  ::closedir(d);
  std::sort(found.begin(), found.end());
  return found;
}

// Everything the modem sent during the current pass, unsolicited lines (+CMTI) included.
std::string g_seen;

// Reads until `done` says the text is complete, a read fails, or `seconds` pass.
std::string ReadUntil(Port& port, int seconds, bool (*done)(const std::string&)) {
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done(text) && std::chrono::steady_clock::now() < deadline) {
    char buffer[256];
    long n = port.Read(buffer, sizeof buffer, 200);
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  g_seen += text;
  return text;
}

bool IsFinal(const std::string& t) {
  return vyk::modem::ResponseHasOk(t) || t.find("ERROR") != std::string::npos;
}
bool IsPromptOrFinal(const std::string& t) {
  return t.find("> ") != std::string::npos || IsFinal(t);
}

// The error line of a modem answer ("+CMS ERROR: 304"), or a description when there is none.
std::string ErrorOf(const std::string& answer, const char* what) {
  std::size_t at = answer.find("ERROR");
  if (at != std::string::npos) {
    std::size_t start = answer.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    std::size_t end = answer.find_first_of("\r\n", at);
    return answer.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  return answer.empty() ? std::string("No answer from the modem to ") + what
                        : std::string("Unexpected answer from the modem to ") + what;
}

std::string Command(Port& port, const std::string& text, int seconds = 5) {
  if (!vyk::modem::SendAtCommand(port, text)) return "";
  return ReadUntil(port, seconds, IsFinal);
}

// Sends one message; the message reference ("+CMGS: n") or an error text in `error`.
bool SendOne(Port& port, const vyk::store::SmsMessageRecord& r, bool pdu, std::string* reference,
             std::string* error) {
  std::string answer = Command(port, pdu ? "AT+CMGF=0\r" : "AT+CMGF=1\r");
  if (!vyk::modem::ResponseHasOk(answer)) {
    *error = ErrorOf(answer, "AT+CMGF");
    return false;
  }
  std::string body;
  std::string command;
  if (pdu) {
    unsigned length = 0;
    body = EncodeSubmitPdu(r.PhoneNumber, r.Data, &length);
    command = "AT+CMGS=" + std::to_string(length) + "\r";
  } else {
    // Ctrl-Z would end the text early and ESC would cancel it.
    body = r.Data;
    std::replace(body.begin(), body.end(), '\x1a', '?');
    std::replace(body.begin(), body.end(), '\x1b', '?');
    command = "AT+CMGS=\"" + r.PhoneNumber + "\"\r";
  }
  if (!vyk::modem::SendAtCommand(port, command)) {
    *error = "The modem line is gone";
    return false;
  }
  answer = ReadUntil(port, 10, IsPromptOrFinal);
  if (answer.find("> ") == std::string::npos) {
    port.Write("\x1b");  // leaves text entry in case the prompt was only lost
    *error = ErrorOf(answer, "AT+CMGS");
    return false;
  }
  port.Write(body + "\x1a");
  answer = ReadUntil(port, 60, IsFinal);
  std::size_t at = answer.find("+CMGS:");
  if (at == std::string::npos || !vyk::modem::ResponseHasOk(answer)) {
    *error = ErrorOf(answer, "the message");
    return false;
  }
  std::size_t end = answer.find_first_of("\r\n", at);
  std::string ref =
      answer.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
  ref.erase(0, ref.find_first_not_of(' '));
  vyk::config::TrimRight(ref);
  *reference = ref;
  return true;
}

constexpr long kWritingGraceSeconds = 5;

// A number the AT+CMGS command can carry: an optional "+" and digits.
bool IsDialable(const std::string& number) {
  std::size_t start = !number.empty() && number[0] == '+' ? 1 : 0;
  return number.size() > start &&
         number.find_first_not_of("0123456789", start) == std::string::npos;
}

long SecondsSinceChange(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<long>(std::time(nullptr) - st.st_mtime);
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string SmsLogDirectory() {
  std::string dir = vyk::config::ReadProfileString(vyk::config::GatewayIniPath(),
                                                   vyk::config::keys::kSectionGateway,
                                                   vyk::config::keys::kLogDirectory);
  if (dir.empty()) return vyk::companion::ProgramDataDirectory();
  if (dir.back() != '/') dir += '/';
  return dir;
}

void WriteModemErrorFile(const std::string& modem, const std::string& text) {
  std::string path = vyk::monitor::ModemErrorPath(modem);
  int fd = vyk::config::OpenShared(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return;
  if (!text.empty() && ::write(fd, text.data(), text.size()) < 0) std::perror("modem error file");
  ::close(fd);
}

void LogOutcome(const std::string& request, const vyk::store::SmsMessageRecord& r,
                const std::string& modem, const std::string& outcome,
                const std::string& reference) {
  // time, file name, recipient, modem, outcome, message reference
  AppendLogLine(SmsLogDirectory(), TodaysLogName("SMSOUT"),
                LogField(LocalTimestamp()) + "," + LogField(BaseName(request)) + "," +
                    LogField(r.PhoneNumber) + "," + LogField(modem) + "," + LogField(outcome) +
                    "," + LogField(reference));
}

// A failed attempt: the retry state goes into the request, or the request is given up.
void RecordFailure(const std::string& request, const vyk::store::SmsMessageRecord& r,
                   const std::string& modem, const std::string& error, int maxAttempts) {
  using vyk::config::WriteProfileString;
  int attempts = std::max(0, r.RetryCount) + 1;
  if (attempts >= maxAttempts) {
    ::unlink(request.c_str());
    LogOutcome(request, r, modem, error, "");
    CountToday("SMSFAILED");
    return;
  }
  // A request the Console took away meanwhile (Cancel) is not brought back by the writes.
  if (!vyk::config::FileExists(request)) return;
  std::string now = CompactTimestamp();
  WriteProfileString(request, "ErrorDetail", "RetryCount", std::to_string(attempts));
  WriteProfileString(request, "ErrorDetail", "LastErrorInfo", error);
  WriteProfileString(request, "ErrorDetail", "LastRetryTime", now);
  if (attempts == 1) WriteProfileString(request, "ErrorDetail", "FirstAttemptTime", now);
  CountToday("SMSRETRY");
}

vyk::store::SmsMessageRecord ReadRequest(const std::string& path, bool* ok) {
  vyk::store::SmsMessageRecord r;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  *ok = fd >= 0;
  if (fd >= 0) {
    vyk::store::ParseSmsMessageFile(fd, r);
    ::close(fd);
  }
  return r;
}

// The quoted values of a response line, in order.
std::vector<std::string> QuotedValues(const std::string& line) {
  std::vector<std::string> values;
  std::size_t q = line.find('"');
  while (q != std::string::npos) {
    std::size_t close = line.find('"', q + 1);
    if (close == std::string::npos) break;
    values.push_back(line.substr(q + 1, close - q - 1));
    q = line.find('"', close + 1);
  }
  return values;
}

// Writes one received message into the received SMS store ("*.SMS": received and kept).
bool StoreReceived(const std::string& sender, const std::string& text, const std::string& modem,
                   int index) {
  std::string dir = vyk::config::ReceivedSmsDir();
  vyk::config::CreateSharedDirectory(dir);
  std::string escaped;
  for (char c : text)
    escaped += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  std::string content =
      "[SMS-IN]\r\nSender=" + sender + "\r\nData=" + escaped + "\r\nModemName=" + modem + "\r\n";
  static int serial = 0;
  std::string name = dir + "R" + CompactTimestamp() + "-" + std::to_string(::getpid()) + "-" +
                     std::to_string(++serial) + "-" + std::to_string(index) + ".SMS";
  int fd = vyk::config::OpenShared(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
  if (fd < 0) return false;
  bool written =
      ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ::close(fd);
  if (!written) ::unlink(name.c_str());
  return written;
}

// The message at `index` of the modem's store (AT+CMGR in text mode): stored, then deleted
// on the modem. False when the modem has no message there.
bool ReceiveOne(Port& port, const std::string& modem, int index) {
  std::string answer = Command(port, "AT+CMGR=" + std::to_string(index) + "\r", 10);
  std::size_t at = answer.find("+CMGR:");
  std::size_t ok = answer.rfind("\nOK");
  if (at == std::string::npos || ok == std::string::npos || ok < at) return false;
  std::size_t headEnd = answer.find('\n', at);
  if (headEnd == std::string::npos || headEnd > ok) return false;
  std::vector<std::string> values = QuotedValues(answer.substr(at, headEnd - at));
  std::string text = answer.substr(headEnd + 1, ok - headEnd - 1);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  if (!StoreReceived(values.size() > 1 ? values[1] : "", text, modem, index)) return false;
  Command(port, "AT+CMGD=" + std::to_string(index) + "\r");
  CountToday("SMSRECEIVED");
  return true;
}

// Takes the messages the modem announced during this pass ("+CMTI: <mem>,<index>") into the
// received SMS store. The announcements come unsolicited, between the answers.
int ReceiveAnnounced(Port& port, const std::string& modem) {
  // A short wait for announcements that follow the last answer.
  ReadUntil(port, 1, [](const std::string&) { return false; });
  std::vector<int> indexes;
  for (std::size_t at = g_seen.find("+CMTI:"); at != std::string::npos;
       at = g_seen.find("+CMTI:", at + 1)) {
    std::size_t comma = g_seen.find(',', at);
    std::size_t end = g_seen.find_first_of("\r\n", at);
    if (comma == std::string::npos || (end != std::string::npos && comma > end)) continue;
    int index = std::atoi(g_seen.c_str() + comma + 1);
    if (std::find(indexes.begin(), indexes.end(), index) == indexes.end()) indexes.push_back(index);
  }
  g_seen.clear();
  if (indexes.empty()) return 0;
  if (!vyk::modem::ResponseHasOk(Command(port, "AT+CMGF=1\r"))) return 0;
  int stored = 0;
  for (int index : indexes) stored += ReceiveOne(port, modem, index) ? 1 : 0;
  return stored;
}

}  // namespace

std::string EncodeSubmitPdu(const std::string& number, const std::string& text,
                            unsigned* tpduLength) {
  static const char kHex[] = "0123456789ABCDEF";
  std::vector<unsigned char> tpdu = {0x01, 0x00};  // SMS-SUBMIT, message reference from the modem
  std::string digits;
  for (char c : number)
    if (c >= '0' && c <= '9') digits += c;
  tpdu.push_back(static_cast<unsigned char>(digits.size()));
  tpdu.push_back(!number.empty() && number[0] == '+' ? 0x91 : 0x81);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    unsigned lo = static_cast<unsigned>(digits[i] - '0');
    unsigned hi = i + 1 < digits.size() ? static_cast<unsigned>(digits[i + 1] - '0') : 0xF;
    tpdu.push_back(static_cast<unsigned char>(hi << 4 | lo));
  }
  tpdu.push_back(0x00);  // protocol identifier
  tpdu.push_back(0x00);  // 7-bit default alphabet
  // The default alphabet agrees with ASCII for letters, digits and most punctuation.
  std::vector<unsigned char> septets;
  for (unsigned char c : text) {
    if (septets.size() == 160) break;
    if (c == '@') c = 0x00;
    else if (c == '$') c = 0x02;
    else if (c == '_') c = 0x11;
    else if (c == '\n' || c == '\r') c = c == '\n' ? 0x0A : 0x0D;
    else if (c < 0x20 || c > 0x7e || c == '[' || c == ']' || c == '\\' || c == '^' || c == '`' ||
             c == '{' || c == '}' || c == '|' || c == '~')
      c = '?';
    septets.push_back(c);
  }
  tpdu.push_back(static_cast<unsigned char>(septets.size()));
  unsigned carry = 0;
  int bits = 0;
  for (unsigned char s : septets) {
    carry |= static_cast<unsigned>(s) << bits;
    bits += 7;
    while (bits >= 8) {
      tpdu.push_back(static_cast<unsigned char>(carry & 0xff));
      carry >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) tpdu.push_back(static_cast<unsigned char>(carry & 0xff));
  std::string hex = "00";
  for (unsigned char b : tpdu) {
    hex += kHex[b >> 4];
    hex += kHex[b & 0xf];
  }
  if (tpduLength) *tpduLength = static_cast<unsigned>(tpdu.size());
  return hex;
}

int DeliverSmsQueue(const SmsDeliveryOptions& options) {
  std::vector<std::string> subdirs;
  std::string base = vyk::config::OutboundSmsQueueDir();
  std::vector<std::string> requests = RequestsIn(base, &subdirs);
  for (const std::string& sub : subdirs) {
    std::vector<std::string> more = RequestsIn(sub, nullptr);
    requests.insert(requests.end(), more.begin(), more.end());
  }
  const std::string ini = vyk::config::GatewayIniPath();
  const std::string modem = vyk::config::ReadProfileString(
      ini, vyk::config::keys::kSectionGateway, vyk::config::keys::kModem1, {},
      vyk::config::keys::kSelectedModemLength + 1);
  if (modem.empty() || (requests.empty() && !options.receive)) return 0;
  const std::string pin = vyk::config::ReadProfileString(ini, modem, vyk::config::keys::kPin);
  if (!vyk::modem::IsAcceptablePin(pin)) {
    // Anyone in the group may write SMSGW.INI: what is no PIN never reaches the modem.
    WriteModemErrorFile(modem,
                        std::string("The PIN in SMSGW.INI is refused. ") + vyk::modem::kPinRefused);
    return 0;
  }
  g_seen.clear();
  std::unique_ptr<Port> port = vyk::modem::OpenModem(modem, pin);
  if (!port) {
    WriteModemErrorFile(modem, "Unable to open the modem " + modem);
    return 0;
  }
  WriteModemErrorFile(modem, "");
  vyk::modem::SetTestTimeouts(*port);
  // New messages are announced to the terminal ("+CMTI: <mem>,<index>").
  if (options.receive) Command(*port, "AT+CNMI=2,1,0,0,0\r");
  int sent = 0;
  for (const std::string& request : requests) {
    bool ok = false;
    vyk::store::SmsMessageRecord r = ReadRequest(request, &ok);
    if (!ok) continue;  // taken away meanwhile (the Console's Cancel)
    if (r.PhoneNumber.empty()) {
      // The Console creates a request and then writes it: a young one without its number
      // may still be in the making and waits for the next pass.
      if (SecondsSinceChange(request) < kWritingGraceSeconds) continue;
      ::unlink(request.c_str());
      LogOutcome(request, r, modem, "ERROR: no PhoneNumber in the request", "");
      CountToday("SMSFAILED");
      continue;
    }
    if (r.RetryCount == 0) CountToday("SMSSUBMIT");  // once per request, not per attempt
    if (!IsDialable(r.PhoneNumber)) {
      ::unlink(request.c_str());
      LogOutcome(request, r, modem, "ERROR: invalid PhoneNumber", "");
      CountToday("SMSFAILED");
      continue;
    }
    std::string reference, error;
    if (SendOne(*port, r, options.pduMode, &reference, &error)) {
      ::unlink(request.c_str());
      LogOutcome(request, r, modem, "OK", reference);
      CountToday("SMSSENT");
      ++sent;
    } else {
      RecordFailure(request, r, modem, error, options.maxAttempts);
    }
  }
  if (options.receive) ReceiveAnnounced(*port, modem);
  return sent;
}

}  // namespace servicesim
