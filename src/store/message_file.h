// The message files that the gateway services keep in their queues and stores, as the
// Console reads them: the SMS message file (*.REQ, *.IN, *.REC, *.SMS), the MMS queue
// control file (*.INI beside a queued *.MMS) and the MMS header file (*.HDR).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vyk::store {

// A calendar time as the services write it (no time zone; day of week and milliseconds
// are always 0 here).
struct MessageTime {
  std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
  std::uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
  bool operator==(const MessageTime&) const = default;
};

// Field capacities, terminator included: a value keeps at most capacity - 1 characters.
namespace sms_capacity {
inline constexpr std::size_t kPhoneNumber = 150;
inline constexpr std::size_t kSender = 150;
inline constexpr std::size_t kData = 8192;
inline constexpr std::size_t kUdh = 500;
inline constexpr std::size_t kSubmittedBy = 500;
inline constexpr std::size_t kSubmitUser = 250;
inline constexpr std::size_t kServiceType = 100;
inline constexpr std::size_t kRouteToLocalUser = 100;
inline constexpr std::size_t kSmppOptions = 500;
inline constexpr std::size_t kSmscRoute = 100;
inline constexpr std::size_t kValidity = 50;
inline constexpr std::size_t kBillingInfo = 50;
inline constexpr std::size_t kLastErrorInfo = 200;
inline constexpr std::size_t kModemName = 150;
inline constexpr std::size_t kReceiptMessageId = 150;
}  // namespace sms_capacity

// The largest SMS message file or MMS header file read: every field at its capacity, with
// its key name and line end, fits many times over, and so do comments and keys of other
// versions of the services. A longer file is no message the services wrote and is left out
// rather than read.
inline constexpr std::size_t kMessageFileCap = 256 * 1024;
static_assert(kMessageFileCap >=
              4 * (sms_capacity::kPhoneNumber + sms_capacity::kSender + sms_capacity::kData +
                   sms_capacity::kUdh + sms_capacity::kSubmittedBy + sms_capacity::kSubmitUser +
                   sms_capacity::kServiceType + sms_capacity::kRouteToLocalUser +
                   sms_capacity::kSmppOptions + sms_capacity::kSmscRoute + sms_capacity::kValidity +
                   sms_capacity::kBillingInfo + sms_capacity::kLastErrorInfo +
                   sms_capacity::kModemName + sms_capacity::kReceiptMessageId));

// Bits of SmsMessageRecord::RequestFlags.
namespace request_flag {
inline constexpr std::uint32_t kReplyRequested = 0x01;
inline constexpr std::uint32_t kReceiptRequested = 0x02;
inline constexpr std::uint32_t kReceiptStatus = 0x04;  // common to the three below
inline constexpr std::uint32_t kReceiptDelivered = 0x0C;
inline constexpr std::uint32_t kReceiptIntransit = 0x14;
inline constexpr std::uint32_t kReceiptFailed = 0x24;
inline constexpr std::uint32_t kNonDelReceiptRequested = 0x40;
}  // namespace request_flag

struct SmsMessageRecord {
  std::string PhoneNumber;
  std::string Sender;
  std::string Data;
  std::string udh;
  std::string SubmittedBy;
  std::string SubmitUser;
  std::string ServiceType;
  std::string RouteToLocalUser;
  std::string SMPPOptions;
  std::string SMSCRoute;
  std::string Validity;
  std::string BillingInfo;
  std::string LastErrorInfo;
  std::string ModemName;
  std::uint8_t pid = 0;
  std::uint8_t dcs = 0;
  std::uint32_t binary = 0;
  std::int32_t RetryCount = 0;
  std::uint32_t RequestFlags = 0;
  MessageTime LastRetryTime;
  MessageTime FirstAttemptTime;
  std::string ReceiptMessageId;

  // Empties every text and zeroes every number, keeping the strings' storage.
  void Clear();
};

// Parses the text of an SMS message file into `record` (cleared first). The text ends at
// its first NUL byte, if any.
void ParseSmsMessageText(std::string_view text, SmsMessageRecord& record);

// Reads the whole open file and parses it. A file that cannot be read, or that holds more
// than kMessageFileCap bytes, gives the cleared record. The caller keeps the descriptor.
SmsMessageRecord ParseSmsMessageFile(int fd);
void ParseSmsMessageFile(int fd, SmsMessageRecord& record);

// The value readers of the SMS message file, shared with the MMS control file.
std::int32_t ParseRetryCount(std::string_view value);
MessageTime ParseMessageTime(std::string_view value);

// The MMS header file: at most this many bytes of it are read.
inline constexpr std::size_t kMmsHeaderWindow = 8191;

struct MmsHeaderFields {
  std::string from;                           // "From:" (149 characters, cut before "/TYPE=")
  std::string to;                             // "To:", as "From:"
  std::string subject;                        // "Subject:" (499 characters)
  std::vector<std::string> contentLocations;  // every "X-VykMMS-Content-Location:" value
};

// Reads the first kMmsHeaderWindow bytes of an open header file, cut at a NUL byte.
std::string ReadMmsHeaderText(int fd);
// Takes the recognised lines out of a header text. The text ends at its first NUL byte.
MmsHeaderFields ParseMmsHeader(std::string_view text);

// What the outbound MMS queue shows of one control file.
struct MmsControlSummary {
  std::string senderAddress;  // [Routing] SenderAddress, 499 characters
  std::string recipients;     // the recipient summary
  std::int32_t retryCount = 0;
  std::string lastErrorInfo;  // [Routing] LastErrorInfo, 499 characters
};

// Reads a control file (an initialisation file) through the profile reader.
MmsControlSummary ReadMmsControlFile(const std::string& iniPath);
// The recipient summary of the "name=value" lines of section Recipients: the first five
// addresses joined with ", ", or "%u recipients" when there are more than five.
std::string RecipientSummary(const std::vector<std::string>& lines);

// Cuts an address before its first "/TYPE=" (letter case ignored).
std::string_view CutAddressType(std::string_view address);

}  // namespace vyk::store
