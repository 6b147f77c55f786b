// The Console's headless modem test in real time, end to end: the built vyksms-console
// against the simulator, as an administrator would run it over SSH.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

struct ConsoleRun {
  int code;
  std::string out;
  std::string err;
};

ConsoleRun Console(const std::string& arguments) {
  TempDir dir;
  std::string command = BinDirectory() + "/vyksms-console " + arguments + " >" + (dir / "out") +
                        " 2>" + (dir / "err") + " </dev/null";
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "out"), ReadFile(dir / "err")};
}

TEST(ConsoleModemTest, PassingModemShowsTheDialogueAndExitsZero) {
  SimModem sim({"--pin", "1234", "--ready-text", "ready"});
  ConsoleRun run = Console("--test-modem " + sim.device() + " --pin 1234");
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(">> AT+CPIN=\"1234\"\\r\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(">> ATE0V1\\r\n<< ATE0V1\\r\\r\\nOK\\r\\n\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(">> AT+CMGS=86\\r\n<< \\r\\n> \n>> <ESC>\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Initialised modem at 115200 bps"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Modem successfully tested!"), std::string::npos) << run.err;
}

TEST(ConsoleModemTest, FailingModemExitsOneWithItsMessage) {
  SimModem sim({"--pin", "1234"});
  ConsoleRun run = Console("--test-modem " + sim.device() + " --pin 9999");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("Invalid PIN --\n\n\n+CME ERROR: 16\n"), std::string::npos) << run.err;

  EXPECT_EQ(Console("--test-modem").code, 2);
  EXPECT_EQ(Console("--list-modems extra").code, 2);
}

TEST(ConsoleModemTest, CtrlCAbandonsTheTestWithinASecond) {
  SimModem sim({"--silent"});
  const std::string console = BinDirectory() + "/vyksms-console";
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(console.c_str(), "vyksms-console", "--test-modem", sim.device().c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // in the speed cascade
  const auto interrupted = std::chrono::steady_clock::now();
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const auto took = std::chrono::steady_clock::now() - interrupted;
  EXPECT_LT(took, std::chrono::seconds(1));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  OpenError error;
  EXPECT_TRUE(OpenSerialPort(sim.device(), &error)) << error.code;
}

}  // namespace
}  // namespace vyk::modem::test
