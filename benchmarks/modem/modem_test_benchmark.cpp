// Benchmark: the whole modem test of a healthy simulated modem, in real time, against what
// the test cannot avoid waiting for: the simulator's own answer delays plus the mandatory
// waits of the dialogue (the 1-second read after the opening "\r" and the 5-second read of
// the message prompt, which by design see no final result code and so last their time-out
// plus one second; the two 100 ms pauses around the prompt's cancel). Prints the ratio of
// wall time to that sum (the goal is at most 1.2).
//
//   modem_test_benchmark [RUNS] [DELAY_MS]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "interaction/interaction.h"
#include "modem/modem_test.h"

namespace {

// Message boxes are counted, not shown.
class QuietUi final : public vyk::Interaction {
 public:
  vyk::Answer Show(const vyk::Message& m) override {
    last = m.text;
    return vyk::Answer::Ok;
  }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void ShowWaitDialog(std::string_view, std::string_view) override {}
  void CloseWaitDialog() override {}
  bool OpenInViewer(const std::string&) override { return false; }
  bool OpenWithSystem(const std::string&, const std::string&) override { return false; }
  void ShowMmsDetails(const std::string&) override {}
  std::string last;
};

std::string BinDirectory() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string exe(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  return exe.substr(0, exe.rfind('/'));
}

struct Sim {
  pid_t pid = -1;
  std::string device;
};

Sim StartSim(int delayMs, const std::string& record) {
  Sim sim;
  int out[2];
  if (::pipe(out) != 0) return sim;
  std::string program = BinDirectory() + "/modem-sim";
  std::string delay = std::to_string(delayMs);
  sim.pid = ::fork();
  if (sim.pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(program.c_str(), "modem-sim", "--delay-ms", delay.c_str(), "--record", record.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') sim.device += c;
  ::close(out[0]);
  return sim;
}

// The answers whose delay the test waits for. The message prompt's delay falls inside the
// 5-second read of the prompt, which is counted whole among the mandatory waits.
int CountAnswers(const std::string& record) {
  std::ifstream in(record);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line.rfind("TX ", 0) == 0 && line != "TX \\r\\n> ";
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int delayMs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 50;
  constexpr double kMandatorySeconds = (1 + 1) + (5 + 1) + 0.2;

  QuietUi ui;
  vyk::ScopedUi scoped(ui);
  std::vector<double> ratios;
  std::printf("run  wall_s  sim_delays_s  mandatory_s  ratio\n");
  for (int i = 0; i < runs; ++i) {
    char pattern[] = "/tmp/modem-bench-XXXXXX";
    int fd = ::mkstemp(pattern);
    if (fd >= 0) ::close(fd);
    Sim sim = StartSim(delayMs, pattern);
    if (sim.device.empty()) {
      std::fprintf(stderr, "modem-sim did not start\n");
      return 1;
    }
    auto start = std::chrono::steady_clock::now();
    int result = vyk::modem::TestModem(sim.device, "");
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::kill(sim.pid, SIGTERM);
    ::waitpid(sim.pid, nullptr, 0);
    const double delays = CountAnswers(pattern) * delayMs / 1000.0;
    ::unlink(pattern);
    if (result != 1) {
      std::fprintf(stderr, "the modem test failed: %s\n", ui.last.c_str());
      return 1;
    }
    const double ratio = wall / (delays + kMandatorySeconds);
    ratios.push_back(ratio);
    std::printf("%3d  %6.3f  %12.3f  %11.3f  %5.3f\n", i + 1, wall, delays, kMandatorySeconds,
                ratio);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("median ratio %.3f (goal <= 1.2)\n", ratios[ratios.size() / 2]);
  return 0;
}
