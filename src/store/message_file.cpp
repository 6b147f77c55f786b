/*
 * Reads the gateway's message files into plain records: an SMS message file into SmsMessageRecord,
 * an MMS header into MmsHeaderFields and an MMS control file into MmsControlSummary.
 * ParseSmsMessageFile reads the whole descriptor into a per-thread buffer and hands it to
 * ParseSmsMessageText. That parser walks the lines once, matches message-section lines against
 * kMessageKeys and stores them through StoreMessageKey, and passes error-section lines to
 * StoreErrorKey. ParseRetryCount and ParseMessageTime serve both the SMS file and the control file
 * reader.
 */
#include "store/message_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "config/profile.h"
#include "config/safe_files.h"
#include "config/text.h"
#include "store/decode.h"
#include "store/lines.h"

namespace vyk::store {

namespace {

using config::StartsWithNoCase;

// How a key's value is stored: Text goes into the record string that `text` points to, cut to
// `capacity`; Pid and Dcs become bytes; Boolean sets binary; Flag ORs `flag` into RequestFlags.
enum class Kind { Text, Pid, Dcs, Boolean, Flag };

struct SmsKey {
  std::string_view name;
  Kind kind;
  std::string SmsMessageRecord::*text;  // Text
  std::size_t capacity;                 // Text
  std::uint32_t flag;                   // Flag
};

// The message section's keys, compared in this order; the first that matches is taken.
const SmsKey kMessageKeys[] = {
    {"PhoneNumber=", Kind::Text, &SmsMessageRecord::PhoneNumber, sms_capacity::kPhoneNumber, 0},
    {"Sender=", Kind::Text, &SmsMessageRecord::Sender, sms_capacity::kSender, 0},
    {"Data=", Kind::Text, &SmsMessageRecord::Data, sms_capacity::kData, 0},
    {"udh=", Kind::Text, &SmsMessageRecord::udh, sms_capacity::kUdh, 0},
    {"SubmittedBy=", Kind::Text, &SmsMessageRecord::SubmittedBy, sms_capacity::kSubmittedBy, 0},
    {"SubmitUser=", Kind::Text, &SmsMessageRecord::SubmitUser, sms_capacity::kSubmitUser, 0},
    {"ServiceType=", Kind::Text, &SmsMessageRecord::ServiceType, sms_capacity::kServiceType, 0},
    {"BillingInfo=", Kind::Text, &SmsMessageRecord::BillingInfo, sms_capacity::kBillingInfo, 0},
    {"Validity=", Kind::Text, &SmsMessageRecord::Validity, sms_capacity::kValidity, 0},
    {"SMSCRoute=", Kind::Text, &SmsMessageRecord::SMSCRoute, sms_capacity::kSmscRoute, 0},
    {"SMPPOptions=", Kind::Text, &SmsMessageRecord::SMPPOptions, sms_capacity::kSmppOptions, 0},
    {"RouteToLocalUser=", Kind::Text, &SmsMessageRecord::RouteToLocalUser,
     sms_capacity::kRouteToLocalUser, 0},
    {"pid=", Kind::Pid, nullptr, 0, 0},
    {"dcs=", Kind::Dcs, nullptr, 0, 0},
    {"binary=", Kind::Boolean, nullptr, 0, 0},
    {"ReplyRequested=", Kind::Flag, nullptr, 0, request_flag::kReplyRequested},
    {"ReceiptRequested=", Kind::Flag, nullptr, 0, request_flag::kReceiptRequested},
    {"ReceiptFailed=", Kind::Flag, nullptr, 0, request_flag::kReceiptFailed},
    {"ReceiptDelivered=", Kind::Flag, nullptr, 0, request_flag::kReceiptDelivered},
    {"ReceiptIntransit=", Kind::Flag, nullptr, 0, request_flag::kReceiptIntransit},
    {"NonDelReceiptRequested=", Kind::Flag, nullptr, 0, request_flag::kNonDelReceiptRequested},
    {"ReceiptMessageId=", Kind::Text, &SmsMessageRecord::ReceiptMessageId,
     sms_capacity::kReceiptMessageId, 0},
    {"ModemName=", Kind::Text, &SmsMessageRecord::ModemName, sms_capacity::kModemName, 0},
};

// Replaces each backslash + 'r' by CR and each backslash + 'n' by LF. One pass gives the
// same result as all "\r" first and then all "\n": neither replacement can form or break
// the other's sequence.
void UnescapeLineBreaks(std::string& text) {
  // Work starts at the first backslash, since nothing before it changes. `out` never passes `in`,
  // so writing in place never overwrites a character not yet read.
  std::size_t in = text.find('\\');
  if (in == std::string::npos) return;
  std::size_t out = in;
  while (in < text.size()) {
    char c = text[in];
    // A backslash followed by anything other than 'r' or 'n', or a backslash at the end, is copied
    // unchanged. For example, "a\nb\x" written with literal backslashes becomes 'a', LF, 'b', '\',
    // 'x'.
    if (c == '\\' && in + 1 < text.size() && (text[in + 1] == 'r' || text[in + 1] == 'n')) {
      text[out++] = text[in + 1] == 'r' ? '\r' : '\n';
      in += 2;
    } else {
      text[out++] = c;
      ++in;
    }
  }
  text.resize(out);
}

// The value is everything after the key name, with no trimming. Only Data is unescaped, and this
// happens after the cut, so the capacity limits the escaped length and the stored text can come
// out shorter.
void StoreMessageKey(const SmsKey& key, std::string_view value, SmsMessageRecord& r) {
  switch (key.kind) {
    case Kind::Text: {
      std::string& field = r.*key.text;
      field.assign(CutToCapacity(value, key.capacity));
      if (key.text == &SmsMessageRecord::Data) UnescapeLineBreaks(field);
      break;
    }
    // Only the low 8 bits of the parsed number are kept.
    case Kind::Pid: r.pid = static_cast<std::uint8_t>(ParseHexNumber(value) & 0xFF); break;
    case Kind::Dcs: r.dcs = static_cast<std::uint8_t>(ParseHexNumber(value) & 0xFF); break;
    case Kind::Boolean: r.binary = config::IsYes(value) ? 1 : 0; break;
    // A "no" value never clears a bit; the bits start at zero from Clear. Receipt status keys
    // share bit 0x04, so Delivered and Failed both set to yes give 0x2C.
    case Kind::Flag:
      if (config::IsYes(value)) r.RequestFlags |= key.flag;
      break;
  }
}

// Only the first matching name is used, and lines with other names are ignored. Values are not
// trimmed.
void StoreErrorKey(std::string_view line, SmsMessageRecord& r) {
  auto take = [&](std::string_view name, std::string_view& value) {
    if (!StartsWithNoCase(line, name)) return false;
    value = line.substr(name.size());
    return true;
  };
  std::string_view value;
  if (take("RetryCount=", value)) {
    r.RetryCount = ParseRetryCount(value);
  } else if (take("LastRetryTime=", value)) {
    r.LastRetryTime = ParseMessageTime(value);
  } else if (take("FirstAttemptTime=", value)) {
    r.FirstAttemptTime = ParseMessageTime(value);
  } else if (take("LastErrorInfo=", value)) {
    r.LastErrorInfo.assign(CutToCapacity(value, sms_capacity::kLastErrorInfo));
  }
}

// A false result makes ParseSmsMessageFile return the cleared record instead of parsing.
bool ReadAll(int fd, std::string& buffer) { return config::ReadUpTo(fd, kMessageFileCap, buffer); }

}  // namespace

void SmsMessageRecord::Clear() {
  for (std::string* s : {&PhoneNumber, &Sender, &Data, &udh, &SubmittedBy, &SubmitUser,
                         &ServiceType, &RouteToLocalUser, &SMPPOptions, &SMSCRoute, &Validity,
                         &BillingInfo, &LastErrorInfo, &ModemName, &ReceiptMessageId})
    s->clear();
  pid = dcs = 0;
  binary = 0;
  RetryCount = 0;
  RequestFlags = 0;
  LastRetryTime = {};
  FirstAttemptTime = {};
}

// Skips leading blanks (space and '\t' through '\r'), takes one optional sign, then reads digits
// up to the first non-digit. For example, "  +12x" gives 12. With no digits the result is 0.
std::int32_t ParseRetryCount(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  long long n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    n = n * 10 + (value[i] - '0');
    // The magnitude is clamped to INT_MAX + 1 so it cannot overflow. Negated, that bound is
    // exactly INT_MIN; a larger positive value becomes INT_MAX.
    if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return static_cast<std::int32_t>(-n);
  return static_cast<std::int32_t>(n > INT_MAX ? INT_MAX : n);
}

// The first 14 characters must all be digits, read as year(4) month day hour minute second (2
// each). Anything after them is ignored, and the fields are not range-checked. A shorter or
// non-digit value gives the fixed fallback time.
MessageTime ParseMessageTime(std::string_view value) {
  MessageTime t;
  if (value.size() < 14) return {2000, 1, 0, 1, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 14; ++i)
    if (value[i] < '0' || value[i] > '9') return {2000, 1, 0, 1, 0, 0, 0, 0};
  auto num = [&](std::size_t at, std::size_t len) {
    std::uint16_t v = 0;
    for (std::size_t i = at; i < at + len; ++i)
      v = static_cast<std::uint16_t>(v * 10 + (value[i] - '0'));
    return v;
  };
  t.year = num(0, 4);
  t.month = num(4, 2);
  t.day = num(6, 2);
  t.hour = num(8, 2);
  t.minute = num(10, 2);
  t.second = num(12, 2);
  return t;
}

// One pass over the lines: the key lines after the first "[SMS]" or "[SMS-IN]" line and
// after the first "[ErrorDetail]" line, each up to the next line that begins with '['. Either
// section may come first; a repeated section header starts nothing.
void ParseSmsMessageText(std::string_view text, SmsMessageRecord& record) {
  // Clearing first means keys absent from the file stay empty or zero.
  record.Clear();
  enum class In { None, Message, Error } in = In::None;
  bool messageSeen = false, errorSeen = false;
  LineWalker lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    // Any line starting with '[' ends the current section, including unknown headers. A repeated
    // [SMS] or [ErrorDetail] header leaves the parser outside any section, so its keys are
    // ignored.
    if (line.front() == '[') {
      in = In::None;
      if (!messageSeen && (StartsWithNoCase(line, "[SMS]") || StartsWithNoCase(line, "[SMS-IN]"))) {
        in = In::Message;
        messageSeen = true;
      } else if (!errorSeen && StartsWithNoCase(line, "[ErrorDetail]")) {
        in = In::Error;
        errorSeen = true;
      }
      continue;
    }
    if (in == In::Message) {
      // The first-letter comparison cheaply skips keys that cannot match. Among keys that can, the
      // first in table order wins; lines matching no key are dropped.
      char first = config::UpperAscii(line.front());
      for (const SmsKey& key : kMessageKeys) {
        if (config::UpperAscii(key.name.front()) == first && StartsWithNoCase(line, key.name)) {
          StoreMessageKey(key, line.substr(key.name.size()), record);
          break;
        }
      }
    } else if (in == In::Error) {
      StoreErrorKey(line, record);
    }
  }
}

void ParseSmsMessageFile(int fd, SmsMessageRecord& record) {
  // The buffer is reused by later calls on the same thread to avoid reallocating. This works
  // because the record copies its values out before the buffer is touched again.
  thread_local std::string buffer;
  if (!ReadAll(fd, buffer)) {
    record.Clear();
    return;
  }
  ParseSmsMessageText(buffer, record);
  // The buffer is released only after parsing, because ParseSmsMessageText was reading views into
  // it.
  if (buffer.capacity() > 64 * 1024) std::string().swap(buffer);  // keep no large buffer
}

SmsMessageRecord ParseSmsMessageFile(int fd) {
  SmsMessageRecord r;
  ParseSmsMessageFile(fd, r);
  return r;
}

// The result points into `address`, so the caller must keep that text alive while using it.
std::string_view CutAddressType(std::string_view address) {
  std::size_t at = config::FindNoCase(address, "/TYPE=");
  return at == std::string_view::npos ? address : address.substr(0, at);
}

// Reads until the window is full, the file ends, or an error occurs, retrying on EINTR. An error
// partway through keeps the bytes already read.
std::string ReadMmsHeaderText(int fd) {
  std::string text(kMmsHeaderWindow, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

// For From, To and Subject, a later line replaces an earlier one. Content locations accumulate in
// file order, and empty values are kept.
MmsHeaderFields ParseMmsHeader(std::string_view text) {
  MmsHeaderFields h;
  auto value = [](std::string_view line, std::size_t nameLength) {
    std::string_view v = line.substr(nameLength);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    return v;
  };
  static constexpr std::string_view kLocation = "X-VykMMS-Content-Location:";
  // The window is applied again so callers passing a longer text get the same result as
  // ReadMmsHeaderText.
  LineWalker lines(text.substr(0, kMmsHeaderWindow));
  std::string_view line;
  while (lines.Next(line)) {
    if (StartsWithNoCase(line, "From:")) {
      h.from.assign(CutAddressType(CutToCapacity(value(line, 5), 150)));
    } else if (StartsWithNoCase(line, "To:")) {
      h.to.assign(CutAddressType(CutToCapacity(value(line, 3), 150)));
    } else if (StartsWithNoCase(line, "Subject:")) {
      h.subject.assign(CutToCapacity(value(line, 8), 500));
    } else if (StartsWithNoCase(line, kLocation)) {
      std::string_view v = line.substr(kLocation.size());
      while (!v.empty() && static_cast<unsigned char>(v.front()) <= 0x20) v.remove_prefix(1);
      h.contentLocations.emplace_back(v);
    }
  }
  return h;
}

// Counting stops at the first line without '='. Only the first five addresses are joined. For
// example, "1=+111" and "2=+222/TYPE=PLMN" give "+111, +222", while seven lines give "7
// recipients".
std::string RecipientSummary(const std::vector<std::string>& lines) {
  std::string joined;
  unsigned count = 0;
  for (const std::string& line : lines) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) break;
    if (++count <= 5) {
      if (count > 1) joined += ", ";
      joined += CutAddressType(std::string_view(line).substr(eq + 1));
    }
  }
  if (count > 5) return std::to_string(count) + " recipients";
  return joined;
}

// Each text value is read with capacity 500. A missing RetryCount arrives as an empty string,
// which parses to 0.
MmsControlSummary ReadMmsControlFile(const std::string& iniPath) {
  MmsControlSummary s;
  s.senderAddress = config::ReadProfileString(iniPath, "Routing", "SenderAddress", "", 500);
  s.retryCount = ParseRetryCount(config::ReadProfileString(iniPath, "Routing", "RetryCount", ""));
  s.lastErrorInfo = config::ReadProfileString(iniPath, "Routing", "LastErrorInfo", "", 500);
  s.recipients = RecipientSummary(config::ReadProfileSection(iniPath, "Recipients", 500));
  return s;
}

}  // namespace vyk::store
