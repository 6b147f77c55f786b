// Modem error files and the connection summary over real files.
#include "monitor/modem_errors.h"

#include <gtest/gtest.h>

#include "support/simulator_process.h"
#include "support/temp_dir.h"

namespace vyk::monitor {
namespace {

// Each test gets its own temporary directory; Ini writes SMSGW.INI there and returns its path, and
// Error writes <stem>.ERR beside it, so ConnectionSummary finds the INI and the error files in one
// directory.
class ModemErrors : public ::testing::Test {
 protected:
  std::string Ini(const std::string& body) { return test::WriteFile(dir / "SMSGW.INI", body); }
  void Error(const std::string& fileStem, const std::string& text) {
    test::WriteFile(dir / (fileStem + ".ERR"), text);
  }
  test::TempDir dir;
};

// The file name replaces ':', '/' and '\' with '-', so "COM3:" becomes "COM3-.ERR". A missing file
// reads as "", 300 bytes are cut to 250, and reading stops at the first NUL byte, so "abc\0def"
// gives "abc".
TEST_F(ModemErrors, FileNameAndTheFirst250Bytes) {
  EXPECT_EQ(ModemErrorPath("COM3:", dir.path()), dir / "COM3-.ERR");
  EXPECT_EQ(ModemErrorPath("/dev/serial/by-id/usb-X\\Y", dir.path()),
            dir / "-dev-serial-by-id-usb-X-Y.ERR");
  Error("COM3-", "No SIM card");
  EXPECT_EQ(ReadModemError("COM3:", dir.path()), "No SIM card");
  EXPECT_EQ(ReadModemError("COM4:", dir.path()), "");
  Error("LONG", std::string(300, 'x'));
  EXPECT_EQ(ReadModemError("LONG", dir.path()), std::string(250, 'x'));
  Error("NUL", std::string("abc\0def", 7));
  EXPECT_EQ(ReadModemError("NUL", dir.path()), "abc");
}

TEST_F(ModemErrors, SimulatorWritesTheFileTheConsoleReads) {
  ASSERT_EQ(test::RunSimulatorOnce("gatesvc", {"--modem-error", "COM3:=PIN required"}, dir.path()),
            0);
  // The file is awaited for up to one second before the Console-side reader is called on it.
  EXPECT_TRUE(test::WaitForFile(dir / "COM3-.ERR", std::chrono::seconds(1)));
  EXPECT_EQ(ReadModemError("COM3:", dir.path()), "PIN required");
}

// Modem2 is absent and Modem4 is empty, yet Modem3 is still read. Each line is the INI value, " :
// ", the error text and "\r\n", so "COM1:" gives "COM1: : No signal".
TEST_F(ModemErrors, SummaryExaminesModemsAcrossAGap) {
  std::string ini = Ini("[SMSGW]\nModem1=COM1:\nModem3=COM3:\nModem4=\n");
  Error("COM1-", "No signal");
  Error("COM3-", "SIM busy");
  EXPECT_EQ(ConnectionSummary(ini, dir.path()), "COM1: : No signal\r\nCOM3: : SIM busy\r\n");
  // A modem whose error file is empty drops out of the summary.
  Error("COM1-", "");  // an empty file is no problem
  EXPECT_EQ(ConnectionSummary(ini, dir.path()), "COM3: : SIM busy\r\n");
}

// Keys Modem1..Modem<count>, leaving out `missing`; errors only for the modems listed.
struct ScanCase {
  unsigned count;
  unsigned missing;  // 0: none
  // Modem n is given the value "M<n>", so writing "M<n>.ERR" is what makes that modem have an
  // error.
  std::vector<unsigned> withError;
  std::string expected;
};

// Lets gtest describe a failing case by its key count and missing key instead of dumping raw
// bytes.
void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << c.count << " keys without Modem" << c.missing;
}

// Deriving from the fixture gives every parameter case its own fresh directory.
class ModemScan : public ModemErrors, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ModemScan, KeysBeyond201OnlyWhileThePreviousIsPresent) {
  const ScanCase& c = GetParam();
  std::string body = "[SMSGW]\n";
  for (unsigned n = 1; n <= c.count; ++n)
    if (n != c.missing) body += "Modem" + std::to_string(n) + "=M" + std::to_string(n) + "\n";
  std::string ini = Ini(body);
  for (unsigned n : c.withError) Error("M" + std::to_string(n), "E" + std::to_string(n));
  EXPECT_EQ(ConnectionSummary(ini, dir.path()), c.expected);
}

// In the second case Modem202 is missing, so the errors of M203 and M205 are never seen; M201 has
// no error file, which leaves only M1.
INSTANTIATE_TEST_SUITE_P(
    Scan, ModemScan,
    ::testing::Values(
        ScanCase{205, 0, {1, 201, 205}, "M1 : E1\r\nM201 : E201\r\nM205 : E205\r\n"},
        ScanCase{205, 202, {1, 203, 205}, "M1 : E1\r\n"},
        // Keys up to 201 are all read even after a gap...
        ScanCase{201, 150, {149, 151, 201}, "M149 : E149\r\nM151 : E151\r\nM201 : E201\r\n"},
        // ...but a missing Modem201 ends the scan there.
        ScanCase{205, 201, {200, 202}, "M200 : E200\r\n"}),
    [](const ::testing::TestParamInfo<ScanCase>& p) {
      // This yields names such as "Keys205_Missing202". Every case differs in count or missing
      // key, so the names are unique.
      return "Keys" + std::to_string(p.param.count) + "_Missing" + std::to_string(p.param.missing);
    });

// Twenty lines of 72 characters (n 1-9) or 73 (n 10-20) add up to 1451. The summary must equal the
// first 1023 characters, which cuts off in the middle of a line.
TEST_F(ModemErrors, SummaryStopsAt1023Characters) {
  std::string body = "[SMSGW]\n";
  std::string unbounded;
  for (unsigned n = 1; n <= 20; ++n) {
    std::string name = "MODEM-" + std::to_string(n);
    body += "Modem" + std::to_string(n) + "=" + name + "\n";
    // Each modem gets its own letter, so a summary cut at the wrong place would not match.
    std::string text(60, static_cast<char>('a' + n % 26));
    Error(name, text);
    unbounded += name + " : " + text + "\r\n";
  }
  std::string summary = ConnectionSummary(Ini(body), dir.path());
  ASSERT_GT(unbounded.size(), 1023u);
  EXPECT_EQ(summary, unbounded.substr(0, 1023));
}

// The quotes around the value are stripped. Only the first [SMSGW] section is read, so Modem2 is
// never seen. An INI file that does not exist gives an empty summary.
TEST_F(ModemErrors, QuotedAndLongModemNamesReadAsSingleKeyReadsWould) {
  std::string ini = Ini("[SMSGW]\nModem1=\"COM 1\"\n[SMSGW]\nModem2=IGNORED\n");
  Error("COM 1", "quoted");
  Error("IGNORED", "second section is not read");
  EXPECT_EQ(ConnectionSummary(ini, dir.path()), "COM 1 : quoted\r\n");
  EXPECT_EQ(ConnectionSummary(dir / "missing.ini", dir.path()), "");
}

}  // namespace
}  // namespace vyk::monitor
