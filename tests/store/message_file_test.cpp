/*
 * Checks the parsers of the message store files: ParseSmsMessageText and ParseSmsMessageFile fill
 * an SmsMessageRecord from INI-style SMS text, ParseMmsHeader and ReadMmsHeaderText read the
 * header lines of a received MMS, and ReadMmsControlFile with RecipientSummary summarise an
 * outbound MMS control file. The tests pin down key matching, section rules, value forms, escapes,
 * size caps and the result for missing or unreadable input.
 */
#include "store/message_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vyk::store {
namespace {

using namespace std::string_literals;

// Parses into a fresh record, since ParseSmsMessageText fills the one passed in.
SmsMessageRecord Parse(const std::string& text) {
  SmsMessageRecord r;
  ParseSmsMessageText(text, r);
  return r;
}

TEST(SmsMessageFile, KeysMatchAsCaseInsensitivePrefixesWithVerbatimValues) {
  // Keys match when a line, after leading blanks, starts with the key in any case, and the value
  // after = is taken verbatim with trailing blanks kept; PhoneNumber with a space before = does
  // not match, a later PhoneNumber= 123 wins, a lone CR ends a line, and lines before the first
  // section or after [Other] are ignored.
  SmsMessageRecord r = Parse(
      "PhoneNumber=before-section\r\n"
      "  [sms]\r\n"
      "data=Hello \r\n"
      "PhoneNumber =ignored\n"
      "PhoneNumber= 123\r"
      "\r\n\r\n   SUBMITUSER=alice\n"
      "Sender=+4411\n"
      "udh=050003\nSubmittedBy=web\nServiceType=st\nBillingInfo=bi\nValidity=1d\n"
      "SMSCRoute=route\nSMPPOptions=o\nRouteToLocalUser=bob\nReceiptMessageId=m1\n"
      "ModemName=COM1:\npid=3f\n"
      "[Other]\n"
      "Sender=after-other-section\n");
  EXPECT_EQ(r.Data, "Hello ");
  EXPECT_EQ(r.PhoneNumber, " 123");
  EXPECT_EQ(r.SubmitUser, "alice");
  EXPECT_EQ(r.Sender, "+4411");
  EXPECT_EQ(r.udh, "050003");
  EXPECT_EQ(r.SubmittedBy, "web");
  EXPECT_EQ(r.ServiceType, "st");
  EXPECT_EQ(r.BillingInfo, "bi");
  EXPECT_EQ(r.Validity, "1d");
  EXPECT_EQ(r.SMSCRoute, "route");
  EXPECT_EQ(r.SMPPOptions, "o");
  EXPECT_EQ(r.RouteToLocalUser, "bob");
  EXPECT_EQ(r.ReceiptMessageId, "m1");
  EXPECT_EQ(r.ModemName, "COM1:");
  // pid is read as hex: 3f gives 0x3F.
  EXPECT_EQ(r.pid, 0x3F);
}

TEST(SmsMessageFile, DataEscapesBecomeLineBreaks) {
  EXPECT_EQ(Parse("[SMS]\nData=Line1\\nLine2\n").Data, "Line1\nLine2");
  // An unknown escape such as \x stays as written, and a doubled backslash is no escape: its
  // second backslash joins the n to form a line break.
  EXPECT_EQ(Parse("[SMS]\nData=a\\r\\nb\\x\\\\n\n").Data, "a\r\nb\\x\\\n");
}

TEST(SmsMessageFile, ValueForms) {
  struct Case {
    const char* line;
    std::uint32_t binary;
    std::uint8_t dcs;
  };
  // binary accepts Yes, 1 and true in any case, but the verbatim trailing blank makes "true "
  // false; dcs is read as hex up to the first non-hex character, so 0x08 and zz give 0, and 1FF
  // gives 255.
  for (const Case& c : {Case{"binary=Yes\ndcs=08", 1, 8}, Case{"binary=1\ndcs=F2", 1, 242},
                        Case{"binary=true\ndcs=0x08", 1, 0}, Case{"binary=true \ndcs=1FF", 0, 255},
                        Case{"binary=no\ndcs=", 0, 0}, Case{"binary=TRUE\ndcs=zz", 1, 0}}) {
    SmsMessageRecord r = Parse(std::string("[SMS-IN]\n") + c.line + "\n");
    EXPECT_EQ(r.binary, c.binary) << c.line;
    EXPECT_EQ(r.dcs, c.dcs) << c.line;
  }
}

TEST(SmsMessageFile, FlagsAccumulateAndLaterKeysWin) {
  SmsMessageRecord r = Parse(
      "[SMS]\nReceiptDelivered=yes\nReceiptFailed=1\nReplyRequested=no\nSender=a\nSender=b\n");
  // yes and 1 both set their flags and no sets none; a repeated Sender keeps the last value.
  EXPECT_EQ(r.RequestFlags, 0x2Cu);
  EXPECT_EQ(r.Sender, "b");
  // Y, y, TRUE and 1 all count as set.
  EXPECT_EQ(Parse("[SMS]\nReplyRequested=y\nReceiptRequested=Y\nReceiptIntransit=TRUE\n"
                  "NonDelReceiptRequested=1\n")
                .RequestFlags,
            0x01u | 0x02u | 0x14u | 0x40u);
}

TEST(SmsMessageFile, ErrorSectionInEitherOrderWithTimesAndRetryCount) {
  // RetryCount reads -3 from " -3x"; the eight-digit LastRetryTime gives the 2000-01-01 value,
  // while the fourteen-digit FirstAttemptTime is read in full.
  const char* error =
      "[ErrorDetail]\nRetryCount= -3x\nLastRetryTime=20100127\n"
      "FirstAttemptTime=20100127153000\nLastErrorInfo=CMS ERROR 500\n";
  // The error section may come before or after the message section.
  for (std::string text : {std::string(error) + "[SMS]\nPhoneNumber=1\n",
                           std::string("[SMS]\nPhoneNumber=1\n") + error}) {
    SmsMessageRecord r = Parse(text);
    EXPECT_EQ(r.PhoneNumber, "1");
    EXPECT_EQ(r.RetryCount, -3);
    EXPECT_EQ(r.LastRetryTime, (MessageTime{2000, 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(r.FirstAttemptTime, (MessageTime{2010, 1, 0, 27, 15, 30, 0, 0}));
    EXPECT_EQ(r.LastErrorInfo, "CMS ERROR 500");
  }
  // Only the first section of each kind counts.
  EXPECT_EQ(Parse("[SMS]\nPhoneNumber=1\n[SMS-IN]\nPhoneNumber=2\nSender=3\n").PhoneNumber, "1");
  EXPECT_EQ(Parse("[SMS]\nPhoneNumber=1\n[SMS-IN]\nSender=3\n").Sender, "");
  // The error keys are not message keys and the other way round.
  SmsMessageRecord r = Parse("[SMS]\nRetryCount=4\n[ErrorDetail]\nPhoneNumber=5\n");
  EXPECT_EQ(r.RetryCount, 0);
  EXPECT_EQ(r.PhoneNumber, "");
}

TEST(SmsMessageFile, RetryCountReading) {
  // Leading blanks and a sign are allowed and reading stops at the first non-digit; values beyond
  // int clamp to its limits, and text without digits gives 0.
  EXPECT_EQ(ParseRetryCount(""), 0);
  EXPECT_EQ(ParseRetryCount("abc"), 0);
  EXPECT_EQ(ParseRetryCount("  +12;"), 12);
  EXPECT_EQ(ParseRetryCount("99999999999999999999"), 2147483647);
  EXPECT_EQ(ParseRetryCount("-99999999999999999999"), -2147483647 - 1);
}

TEST(SmsMessageFile, CapacitiesCutValues) {
  std::string longText(10000, 'x');
  SmsMessageRecord r =
      Parse("[SMS]\nData=" + longText + "\nPhoneNumber=" + longText + "\nSubmitUser=" + longText +
            "\nValidity=" + longText + "\n[ErrorDetail]\nLastErrorInfo=" + longText + "\n");
  // Each field keeps one byte less than a round size: 8191, 149, 249, 49 and 199.
  EXPECT_EQ(r.Data.size(), 8191u);
  EXPECT_EQ(r.PhoneNumber.size(), 149u);
  EXPECT_EQ(r.SubmitUser.size(), 249u);
  EXPECT_EQ(r.Validity.size(), 49u);
  EXPECT_EQ(r.LastErrorInfo.size(), 199u);
}

TEST(SmsMessageFile, RecordIsClearedBeforeEveryParse) {
  SmsMessageRecord r;
  // The first parse sets fields of every kind; the second, with no sections, must reset all of
  // them.
  ParseSmsMessageText(
      "[SMS]\nPhoneNumber=1\nbinary=1\ndcs=8\nReplyRequested=1\n"
      "[ErrorDetail]\nRetryCount=2\nLastRetryTime=20100101000000\n",
      r);
  ParseSmsMessageText("no sections at all", r);
  EXPECT_EQ(r.PhoneNumber, "");
  EXPECT_EQ(r.binary, 0u);
  EXPECT_EQ(r.dcs, 0);
  EXPECT_EQ(r.RequestFlags, 0u);
  EXPECT_EQ(r.RetryCount, 0);
  EXPECT_EQ(r.LastRetryTime, MessageTime{});  // absent: zeros, not 2000-01-01
}

TEST(SmsMessageFile, ReadsLargeFilesWholeAndStopsAtNul) {
  test::TempDir dir;
  // A 100000-byte line ahead of the keys, which must still be found, so the file is read whole.
  std::string padding(100000, ';');
  std::string path =
      test::WriteFile(dir / "big.REQ", "[SMS]\n" + padding + "\nPhoneNumber=77\nSender=a\0b\n"s);
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  SmsMessageRecord r = ParseSmsMessageFile(fd);
  ::close(fd);
  EXPECT_EQ(r.PhoneNumber, "77");
  EXPECT_EQ(r.Sender, "a");

  // A descriptor that cannot be read gives the cleared record.
  EXPECT_EQ(ParseSmsMessageFile(-1).PhoneNumber, "");
}

TEST(MmsHeaderFile, RecognisedLinesLastWinsAndTypeCut) {
  // Header names match in any case and the last From, To and Subject win; a /TYPE= suffix is cut,
  // leading blanks and tabs after the colon go but trailing ones stay, every content location is
  // collected in order, and a blank line does not end the header.
  MmsHeaderFields h = ParseMmsHeader(
      "Subject:   Hi there \r\n"
      "from: +111/TYPE=PLMN\r\n"
      "To: first@example.com\r\n"
      "\r\n"  // no stop at a blank line
      "TO:\t+222/type=PLMN\n"
      "X-VykMMS-Content-Location: M1\\image.jpg;image/jpeg\n"
      "x-vykmms-content-location:M1\\text.txt\r");
  EXPECT_EQ(h.from, "+111");
  EXPECT_EQ(h.to, "+222");
  EXPECT_EQ(h.subject, "Hi there ");
  EXPECT_EQ(h.contentLocations,
            (std::vector<std::string>{"M1\\image.jpg;image/jpeg", "M1\\text.txt"}));
}

TEST(MmsHeaderFile, WindowOf8191BytesAndCapacities) {
  std::string text =
      "From: " + std::string(200, 'f') + "/TYPE=x\nSubject: " + std::string(600, 's') + "\n";
  // The padding brings the size to 8184 with the line break, so only "To: abc" of the To line
  // falls within the 8191-byte window.
  text += std::string(8191 - text.size() - 8, ' ') + "\nTo: abcdefghij\n";
  MmsHeaderFields h = ParseMmsHeader(text);
  EXPECT_EQ(h.from, std::string(149, 'f'));  // cut to 149 first, so "/TYPE=" is gone anyway
  // The 600-byte subject is capped at 499.
  EXPECT_EQ(h.subject.size(), 499u);
  EXPECT_EQ(h.to, "abc");  // only the bytes within the window are seen

  test::TempDir dir;
  std::string path = test::WriteFile(dir / "m.HDR", text);
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Reading from the file stops at 8191 bytes as well.
  EXPECT_EQ(ReadMmsHeaderText(fd).size(), 8191u);
  ::close(fd);
}

TEST(MmsControlFile, RecipientSummary) {
  test::TempDir dir;
  std::string five = dir / "five.INI";
  test::WriteFile(five,
                  "[Routing]\nSenderAddress=+100\nRetryCount=3\nLastErrorInfo=No route\n"
                  "[Recipients]\nRecip1=+1/TYPE=VASP:route\nRecip2=+2\nRecip3=+3\n"
                  "Recip4=+4\nRecip5=+5\n");
  // Each recipient loses its /TYPE= suffix, and five are joined with commas.
  MmsControlSummary s = ReadMmsControlFile(five);
  EXPECT_EQ(s.senderAddress, "+100");
  EXPECT_EQ(s.retryCount, 3);
  EXPECT_EQ(s.lastErrorInfo, "No route");
  EXPECT_EQ(s.recipients, "+1, +2, +3, +4, +5");

  std::string seven = dir / "seven.INI";
  std::string text = "[Recipients]\n";
  for (int i = 1; i <= 7; ++i) text += "R" + std::to_string(i) + "=+" + std::to_string(i) + "\n";
  test::WriteFile(seven, text);
  // Seven recipients are summarised by their count.
  EXPECT_EQ(ReadMmsControlFile(seven).recipients, "7 recipients");

  // A line without "=" ends the list; a missing file gives an empty summary.
  EXPECT_EQ(RecipientSummary({"a=1", "b=2/type=x", "novalue", "c=3"}), "1, 2");
  MmsControlSummary none = ReadMmsControlFile(dir / "missing.INI");
  EXPECT_EQ(none.recipients, "");
  EXPECT_EQ(none.retryCount, 0);
}

TEST(MmsControlFile, RecipientsSectionReadThrough500Characters) {
  test::TempDir dir;
  std::string text = "[Recipients]\n";
  for (int i = 0; i < 4; ++i)
    text += "R" + std::to_string(i) + "=" + std::string(150, 'a' + i) + "\n";
  std::string path = test::WriteFile(dir / "c.INI", text);
  std::string summary = ReadMmsControlFile(path).recipients;
  // Three lines of 154 characters fit, the fourth is cut short by the buffer's end.
  EXPECT_EQ(summary.substr(0, 150), std::string(150, 'a'));
  // However much of the fourth value appears, the summary stays shorter than four full values with
  // their separators.
  EXPECT_LT(summary.size(), 4u * 150 + 3 * 2);
  EXPECT_EQ(summary.find(std::string(150, 'd')), std::string::npos);
}

}  // namespace
}  // namespace vyk::store
