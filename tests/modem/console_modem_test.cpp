// The Console's headless modem test in real time, end to end: the built vyksms-console
// against the simulator, as an administrator would run it over SSH.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "modem/serial_port.h"
#include "sim_modem.h"
#include "support/temp_dir.h"

namespace vyk::modem::test {
namespace {

using ::vyk::test::ReadFile;
using ::vyk::test::TempDir;

// Exit code, or -1 when the process did not end through exit (for example when a signal ended it),
// together with all it wrote to standard output and standard error.
struct ConsoleRun {
  int code;
  std::string out;
  std::string err;
};

// Runs the Console with the arguments (shell syntax), standard input from the file `input`.
ConsoleRun Console(const std::string& arguments, const std::string& input = "/dev/null") {
  // The temporary directory holds the two capture files only for this call; both are read back
  // before it goes away at the return.
  TempDir dir;
  std::string command = BinDirectory() + "/vyksms-console " + arguments + " >" + (dir / "out") +
                        " 2>" + (dir / "err") + " <" + input;
  // std::system hands the line to the shell, so the arguments here, and the quoting in the refused
  // PINs below, are parsed by the shell; the result is a wait status, decoded with WIFEXITED and
  // WEXITSTATUS.
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "out"),
          ReadFile(dir / "err")};
}

TEST(ConsoleModemTest, PassingModemShowsTheDialogueAndExitsZero) {
  SimModem sim({"--pin", "1234", "--ready-text", "ready"});
  ConsoleRun run = Console("--test-modem " + sim.device() + " --pin 1234");
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  // The dialogue on standard output shows control characters escaped: \\r in the expected text is
  // a backslash and an r, while a real newline ends each shown line.
  EXPECT_NE(run.out.find(">> AT+CPIN=\"****\"\\r\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\"1234\""), std::string::npos) << "the PIN is never shown";
  EXPECT_EQ(run.err.find("\"1234\""), std::string::npos) << run.err;
  EXPECT_NE(run.out.find(">> ATE0V1\\r\n<< ATE0V1\\r\\r\\nOK\\r\\n\n"), std::string::npos)
      << run.out;
  // After AT+CMGS=86 the modem's "\r\n> " prompt is answered with <ESC>, so this pins both the
  // prompt and what is sent after it.
  EXPECT_NE(run.out.find(">> AT+CMGS=86\\r\n<< \\r\\n> \n>> <ESC>\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("Initialised modem at 115200 bps"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Modem successfully tested!"), std::string::npos) << run.err;
}

TEST(ConsoleModemTest, FailingModemExitsOneWithItsMessage) {
  SimModem sim({"--pin", "1234"});
  ConsoleRun run = Console("--test-modem " + sim.device() + " --pin 9999");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("Invalid PIN --\n\n\n+CME ERROR: 16\n"), std::string::npos) << run.err;

  // Exit code 2 marks a usage error: --test-modem without a device, and --list-modems with an
  // argument it does not take.
  EXPECT_EQ(Console("--test-modem").code, 2);
  EXPECT_EQ(Console("--list-modems extra").code, 2);
}

// "--pin -": the PIN comes as one line of standard input, never among the arguments; a
// PIN that is not 4 to 8 digits is refused before the modem is opened.
TEST(ConsoleModemTest, PinFromStandardInputAndPinsThatAreNoPins) {
  TempDir dir;
  const std::string input = ::vyk::test::WriteFile(dir / "pin", "1234\n");
  SimModem sim({"--pin", "1234"});
  ConsoleRun run = Console("--test-modem " + sim.device() + " --pin -", input);
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(">> AT+CPIN=\"****\"\\r\n"), std::string::npos) << run.out;
  const std::vector<std::string> commands = sim.Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+CPIN=\"1234\""), commands.end());

  SimModem untouched({"--pin", "1234"});
  // The quoted entries reach the Console as one argument each, quotes, semicolon and blank
  // included; the first holds a quote and a semicolon that would close the PIN inside
  // AT+CPIN="..." and begin further command text.
  const char* refused[] = {"'1234\";+CPWD=\"SC\",\"1234\",\"0000'", "'12;4'", "123", "123456789",
                           "'12 34'"};
  for (const char* pin : refused) {
    ConsoleRun r = Console("--test-modem " + untouched.device() + " --pin " + pin);
    EXPECT_EQ(r.code, 2) << pin;
    EXPECT_EQ(r.err,
              "vyksms-console: The modem PIN must be 4 to 8 digits (0-9), or empty when the SIM "
              "asks for none.\n")
        << pin;
  }
  ::vyk::test::WriteFile(input, "12\";+CPWD\n");
  EXPECT_EQ(Console("--test-modem " + untouched.device() + " --pin -", input).code, 2);
  // Every refusal, the one read from standard input included, comes before the port is opened, so
  // the simulator records no command at all.
  EXPECT_TRUE(untouched.Commands().empty()) << "the modem was never opened";
}

TEST(ConsoleModemTest, CtrlCAbandonsTheTestWithinASecond) {
  SimModem sim({"--silent"});
  const std::string console = BinDirectory() + "/vyksms-console";
  // fork and execl instead of std::system, so the test holds the Console's own pid to signal and
  // to wait for.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The standard streams go to /dev/null so the child neither reads the test's input nor writes
    // into its output; _exit(127) runs only when execl fails.
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(console.c_str(), "vyksms-console", "--test-modem", sim.device().c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  // The silent simulator keeps the Console probing speeds, so the signal arrives in the middle of
  // the cascade.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // in the speed cascade
  const auto interrupted = std::chrono::steady_clock::now();
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const auto took = std::chrono::steady_clock::now() - interrupted;
  EXPECT_LT(took, std::chrono::seconds(1));
  ASSERT_TRUE(WIFEXITED(status));
  // 130 is 128 plus the number of SIGINT (2), the usual exit status of a program ended by Ctrl-C.
  EXPECT_EQ(WEXITSTATUS(status), 130);
  OpenError error;
  // Opening the port once the Console is gone shows it let the port go on its way out.
  EXPECT_TRUE(OpenSerialPort(sim.device(), &error)) << error.code;
}

}  // namespace
}  // namespace vyk::modem::test
