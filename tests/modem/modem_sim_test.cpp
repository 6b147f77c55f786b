// The modem simulator's own behaviour that other programs rely on: the SIM's PIN attempts,
// messages sent with AT+CMGS (recorded) and incoming messages (+CMTI, AT+CMGR, AT+CMGD),
// spoken to over its pseudo-terminal like any client would.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "modem/at_dialogue.h"
#include "modem/serial_port.h"
#include "sim_modem.h"
#include "store/decode.h"
#include "support/temp_dir.h"

namespace vyk::modem::test {
namespace {

using ::vyk::test::ReadFile;
using ::vyk::test::TempDir;
using ::vyk::test::WriteFile;

// A client on the simulator's line at 115200 with echo off.
class Line {
 public:
  explicit Line(const SimModem& sim) {
    OpenError error;
    port_ = OpenSerialPort(sim.device(), &error);
    if (!port_) throw std::runtime_error("cannot open the simulator");
    port_->SetLine(115200);
    Ask("ATE0");
  }
  // A command and its whole answer (up to its final result code).
  std::string Ask(const std::string& command, int timeoutSeconds = 2) {
    SendAtCommand(*port_, command + "\r");
    char response[kResponseCapacity];
    ReadAtResponse(*port_, response, sizeof response, timeoutSeconds);
    return response;
  }
  // Whatever arrives until `token` is in it or `ms` pass.
  std::string ReadUntil(const std::string& token, int ms) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char chunk[256];
    while (text.find(token) == std::string::npos && std::chrono::steady_clock::now() < end) {
      long n = port_->Read(chunk, sizeof chunk, 100);
      if (n > 0) text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }
  // Starts a message with `command`, then sends `body` and Ctrl+Z; the answer.
  std::string Send(const std::string& command, const std::string& body) {
    SendAtCommand(*port_, command + "\r");
    std::string prompt = ReadUntil("> ", 2000);
    if (prompt.find("> ") == std::string::npos) return "no prompt: " + prompt;
    SendAtCommand(*port_, body + "\x1a");
    char response[kResponseCapacity];
    ReadAtResponse(*port_, response, sizeof response, 2);
    return response;
  }

 private:
  std::unique_ptr<Port> port_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  return lines;
}

TEST(ModemSimSim, ThreeWrongPinsBlockTheSimUntilThePuk) {
  SimModem sim({"--pin", "1234"});
  Line line(sim);
  EXPECT_NE(line.Ask("AT+CPINR").find("+CPINR: SIM PIN,3,3"), std::string::npos);
  for (int attempt = 1; attempt <= 3; ++attempt)
    EXPECT_NE(line.Ask("AT+CPIN=\"0000\"").find("+CME ERROR: 16"), std::string::npos) << attempt;
  EXPECT_NE(line.Ask("AT+CPIN?").find("+CPIN: SIM PUK"), std::string::npos);
  // Even the right PIN is refused now, and the SIM serves nothing.
  EXPECT_NE(line.Ask("AT+CPIN=\"1234\"").find("+CME ERROR: 12"), std::string::npos);
  EXPECT_NE(line.Ask("AT+CSMS=0").find("+CME ERROR: 12"), std::string::npos);
  EXPECT_NE(line.Ask("AT+CPIN=\"99999999\",\"4321\"").find("+CME ERROR: 16"), std::string::npos);
  EXPECT_NE(line.Ask("AT+CPIN=\"12345678\",\"4321\"").find("\r\nOK\r\n"), std::string::npos);
  EXPECT_NE(line.Ask("AT+CPIN?").find("+CPIN: READY"), std::string::npos);
}

TEST(ModemSimSim, TheAttemptCountSurvivesAResetAndARightPinRestoresIt) {
  SimModem sim({"--pin", "1234"});
  Line line(sim);
  line.Ask("AT+CPIN=\"0000\"");
  line.Ask("AT+CFUN=1,1");
  line.Ask("ATE0");
  EXPECT_NE(line.Ask("AT+CPIN?").find("SIM PIN"), std::string::npos);
  EXPECT_NE(line.Ask("AT+CPINR").find("+CPINR: SIM PIN,2,3"), std::string::npos);
  EXPECT_NE(line.Ask("AT+CPIN=\"1234\"").find("\r\nOK\r\n"), std::string::npos);
  EXPECT_NE(line.Ask("AT+CPINR").find("+CPINR: SIM PIN,3,3"), std::string::npos);
}

class ModemSimMessages : public ::testing::Test {
 protected:
  std::vector<std::string> Sent() { return Lines(ReadFile(dir / "sent.txt")); }
  TempDir dir;
};

TEST_F(ModemSimMessages, SentMessagesAreRecordedInTextAndPduMode) {
  SimModem sim({"--sent-record", dir / "sent.txt"});
  Line line(sim);
  ASSERT_NE(line.Ask("AT+CMGF=1").find("OK"), std::string::npos);
  EXPECT_EQ(line.Send("AT+CMGS=\"+15551234567\"", "Hello\tthere\\"), "\r\n+CMGS: 0\r\n\r\nOK\r\n");
  // In UCS2 the number and the text are hexadecimal.
  line.Ask("AT+CSCS=\"UCS2\"");
  EXPECT_EQ(line.Send("AT+CMGS=\"002B0031\"", "041F04400438"), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
  line.Ask("AT+CSCS=\"GSM\"");

  ASSERT_NE(line.Ask("AT+CMGF=0").find("OK"), std::string::npos);
  struct Case {
    const char* length;
    const char* pdu;
    const char* record;  // without the reference
  } cases[] = {
      // GSM 7-bit, relative validity period.
      {"23", "0011000B916407281553F80000AA0AE8329BFD4697D9EC37",
       "pdu-gsm7\t+46708251358\t-\thellohello"},
      // With a service centre address in front, a national number, UCS-2.
      {"24", "079144775810065001000A81103254769800080C041F0440043804320435042B",
       "pdu-ucs2\t0123456789\t-\tПривеЫ"},
      // Part 1 of 2 of a concatenated message: a user data header and one fill bit.
      {"22", "0051000B916407281553F80000AA09050003CC02019069",
       "pdu-gsm7\t+46708251358\t204:1/2\tHi"},
      // Escaped characters of the extension table.
      {"17", "0001000B916407281553F80000049BF28602", "pdu-gsm7\t+46708251358\t-\t€^"},
  };
  int reference = 2;
  for (const Case& c : cases) {
    EXPECT_EQ(line.Send(std::string("AT+CMGS=") + c.length, c.pdu),
              "\r\n+CMGS: " + std::to_string(reference) + "\r\n\r\nOK\r\n")
        << c.pdu;
    ++reference;
  }
  // A length that does not match, and a PDU that is not hexadecimal, are refused.
  EXPECT_NE(line.Send("AT+CMGS=22", "0011000B916407281553F80000AA0AE8329BFD4697D9EC37")
                .find("+CMS ERROR: 304"),
            std::string::npos);
  EXPECT_NE(line.Send("AT+CMGS=5", "zz11").find("+CMS ERROR: 304"), std::string::npos);
  // ESC abandons a message: nothing is sent.
  line.Send("AT+CMGS=23", "0011\x1b");

  std::vector<std::string> expected = {"0\ttext\t+15551234567\t-\tHello\\tthere\\\\",
                                       "1\ttext\t+1\t-\tПри"};
  reference = 2;
  for (const Case& c : cases) expected.push_back(std::to_string(reference++) + "\t" + c.record);
  EXPECT_EQ(Sent(), expected);
}

// Damaged PDUs: each is answered (sent or refused), and the modem goes on answering.
TEST_F(ModemSimMessages, DamagedPdusAreAnsweredAndTheModemGoesOn) {
  SimModem sim({"--sent-record", dir / "sent.txt"});
  Line line(sim);
  line.Ask("AT+CMGF=0");
  const std::string good = "07914477581006500051000B916407281553F80000AA09050003CC02019069";
  std::mt19937 random(7);
  const char* digits = "0123456789ABCDEF";
  int sent = 0;
  for (int i = 0; i < 60; ++i) {
    // The service centre part (16 digits) and at least one more octet.
    std::string pdu = good.substr(0, 18 + random() % (good.size() - 17));
    for (int k = 0; k < 4; ++k) pdu[16 + random() % (pdu.size() - 16)] = digits[random() % 16];
    const int length = static_cast<int>((pdu.size() - 16) / 2);
    const std::string answer = line.Send("AT+CMGS=" + std::to_string(length), pdu);
    const bool accepted = answer.find("+CMGS: ") != std::string::npos;
    EXPECT_TRUE(accepted || answer.find("+CMS ERROR: 304") != std::string::npos)
        << pdu << " " << answer;
    sent += accepted;
  }
  EXPECT_NE(line.Ask("AT").find("OK"), std::string::npos);
  EXPECT_EQ(static_cast<int>(Sent().size()), sent);
}

TEST_F(ModemSimMessages, IncomingMessagesAreAnnouncedReadAndDeleted) {
  const std::string inject = WriteFile(dir / "inject.txt", "");
  SimModem sim({"--incoming", "+46708251358 => hellohello", "--incoming", "Bank => Код 1234",
                "--incoming-delay-ms", "100", "--inject", inject});
  Line line(sim);
  line.Ask("AT+CMGF=1");
  std::string urcs = line.ReadUntil("+CMTI: \"SM\",2", 3000);
  EXPECT_NE(urcs.find("\r\n+CMTI: \"SM\",1\r\n"), std::string::npos) << urcs;
  EXPECT_NE(urcs.find("\r\n+CMTI: \"SM\",2\r\n"), std::string::npos) << urcs;

  // Text mode: status, sender, time stamp, then the text; read once it has been read.
  std::string first = line.Ask("AT+CMGR=1");
  EXPECT_EQ(first.rfind("\r\n+CMGR: \"REC UNREAD\",\"+46708251358\",,\"", 0), 0u) << first;
  EXPECT_NE(first.find("+00\"\r\nhellohello\r\n\r\nOK\r\n"), std::string::npos) << first;
  EXPECT_EQ(line.Ask("AT+CMGR=1").rfind("\r\n+CMGR: \"REC READ\"", 0), 0u);

  // PDU mode: an SMS-DELIVER the project's own decoder reads back.
  line.Ask("AT+CMGF=0");
  std::string second = line.Ask("AT+CMGR=2");
  const std::string head = "\r\n+CMGR: 0,,";
  ASSERT_EQ(second.rfind(head, 0), 0u) << second;
  const std::size_t lengthEnd = second.find("\r\n", head.size());
  const int length = std::stoi(second.substr(head.size(), lengthEnd - head.size()));
  const std::string pdu =
      second.substr(lengthEnd + 2, second.find("\r\n", lengthEnd + 2) - lengthEnd - 2);
  ASSERT_EQ(pdu.size() % 2, 0u);
  const std::size_t smsc = 2 + 2 * store::ParseHexNumber(pdu.substr(0, 2));
  EXPECT_EQ(static_cast<int>((pdu.size() - smsc) / 2), length);
  // Deliver, alphanumeric sender "Bank" (4 characters, 7 semi-octets), UCS-2 text.
  EXPECT_EQ(pdu.substr(smsc, 14), "0407D0C2B07B0D");
  const std::size_t dcs = smsc + 14 + 2;
  EXPECT_EQ(pdu.substr(dcs, 2), "08");  // UCS-2 coding
  const std::size_t udl = dcs + 2 + 14;
  EXPECT_EQ(store::ParseHexNumber(pdu.substr(udl, 2)), 16u);
  std::string text;
  store::Ucs2HexToUtf8(pdu.substr(udl + 2), text);
  EXPECT_EQ(text, "Код 1234");

  // A message appended to the watched file follows; then deletion and the memory count.
  line.Ask("AT+CMGF=1");
  {
    std::FILE* f = std::fopen(inject.c_str(), "a");
    std::fputs("+15550000 => third\n", f);
    std::fclose(f);
  }
  EXPECT_NE(line.ReadUntil("+CMTI: \"SM\",3", 3000).find("+CMTI: \"SM\",3"), std::string::npos);
  std::string list = line.Ask("AT+CMGL=\"ALL\"");
  EXPECT_NE(list.find("+CMGL: 1,\"REC READ\",\"+46708251358\""), std::string::npos) << list;
  EXPECT_NE(list.find("+CMGL: 3,\"REC UNREAD\",\"+15550000\""), std::string::npos) << list;
  EXPECT_NE(line.Ask("AT+CPMS?").find("+CPMS: \"SM\",3,30"), std::string::npos);
  EXPECT_NE(line.Ask("AT+CMGD=1").find("OK"), std::string::npos);
  EXPECT_NE(line.Ask("AT+CMGR=1").find("+CMS ERROR: 321"), std::string::npos);
  EXPECT_NE(line.Ask("AT+CMGD=1,4").find("OK"), std::string::npos);
  EXPECT_NE(line.Ask("AT+CPMS?").find("+CPMS: \"SM\",0,30"), std::string::npos);
}

TEST_F(ModemSimMessages, IndicationsSwitchedOffAnnounceNothingButStillStore) {
  SimModem sim({"--incoming", "+1555 => quiet", "--incoming-delay-ms", "100"});
  Line line(sim);
  line.Ask("AT+CNMI=2,0,0,0,0");
  EXPECT_EQ(line.ReadUntil("+CMTI", 800).find("+CMTI"), std::string::npos);
  EXPECT_NE(line.Ask("AT+CMGF=1").find("OK"), std::string::npos);
  EXPECT_NE(line.Ask("AT+CMGR=1").find("quiet"), std::string::npos);
}

TEST(ModemSimOptions, IncomingTextsThatDoNotFitOneMessageAreRefused) {
  TempDir dir;
  const std::string err = dir / "err";
  const std::string sim = BinDirectory() + "/modem-sim";
  const std::string longText(161, 'a');
  EXPECT_NE(std::system((sim + " --incoming '+1 => " + longText + "' 2>" + err).c_str()), 0);
  EXPECT_NE(ReadFile(err).find("does not fit one message"), std::string::npos);
  EXPECT_NE(std::system((sim + " --incoming 'no arrow' 2>" + err).c_str()), 0);
  EXPECT_NE(ReadFile(err).find("NUMBER => TEXT"), std::string::npos);
}

}  // namespace
}  // namespace vyk::modem::test
