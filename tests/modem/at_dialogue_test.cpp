// The AT exchange over an in-memory port on a clock the test controls.
#include "modem/at_dialogue.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "memory_port.h"
#include "modem/error_codes.h"

namespace vyk::modem::test {
namespace {

class AtDialogue : public ::testing::Test {
 protected:
  AtDialogue() : port(clock) { SetModemClockForTests(&clock); }
  ~AtDialogue() override { SetModemClockForTests(nullptr); }

  // Reads with `timeout` and gives the text and the clock time the read took.
  std::string Read(int timeout, std::int64_t* tookMs = nullptr, std::size_t* count = nullptr) {
    std::int64_t start = clock.now;
    std::size_t n = ReadAtResponse(port, buffer, sizeof buffer, timeout);
    if (tookMs) *tookMs = clock.now - start;
    if (count) *count = n;
    return buffer;
  }

  ManualClock clock;
  MemoryPort port;
  char buffer[kResponseCapacity];
};

TEST(ResponseHasOk, NeedsALineBreakBeforeOk) {
  struct Case {
    const char* text;
    bool positive;
  } cases[] = {
      {"\r\nOK\r\n", true},
      {"ATE0V1\r\r\nOK\r\n", true},  // echo before the answer
      {"\rOK", true},
      {"OK\r\n", false},  // a bare OK at the very start
      {"OK", false},
      {"\r\nok\r\n", false},
      {"\r\nERROR\r\n", false},
      {"\r\n+CMS ERROR: 302\r\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ResponseHasOk(c.text), c.positive) << c.text;
}

TEST_F(AtDialogue, EchoThenOkEndsTheReadWhenOkArrives) {
  port.Arrive(100, "ATE0V1\r");
  port.Arrive(300, "\r\nOK\r\n");
  std::int64_t took = 0;
  EXPECT_EQ(Read(30, &took), "ATE0V1\r\r\nOK\r\n");
  EXPECT_EQ(took, 300);
  EXPECT_TRUE(ResponseHasOk(buffer));
}

TEST_F(AtDialogue, ErrorResultCodesEndTheReadAtOnce) {
  for (const char* answer :
       {"\r\n+CMS ERROR: 302\r\n", "\r\n+CME ERROR: 16\r\n", "\r\nERROR\r\n"}) {
    port.Arrive(50, answer);
    std::int64_t took = 0;
    EXPECT_EQ(Read(30, &took), answer);
    EXPECT_EQ(took, 50) << answer;
    EXPECT_FALSE(ResponseHasOk(buffer));
  }
}

TEST_F(AtDialogue, SilenceCostsTheTimeOutPlusOneSecond) {
  for (int timeout : {1, 5, 10, 30}) {
    std::int64_t took = 0;
    std::size_t count = 99;
    EXPECT_EQ(Read(timeout, &took, &count), "");
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(took, (timeout + 1) * 1000) << timeout;
  }
}

TEST_F(AtDialogue, AnAnswerWithoutFinalTokenIsReturnedAtTheTimeOut) {
  port.Arrive(20, "\r\n> ");  // the message prompt
  std::int64_t took = 0;
  std::size_t count = 0;
  EXPECT_EQ(Read(5, &took, &count), "\r\n> ");
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(took, 6000);
  // A bare "OK" at the start is no final token either.
  port.Arrive(10, "OK\r\n");
  EXPECT_EQ(Read(1, &took), "OK\r\n");
  EXPECT_EQ(took, 2000);
}

TEST_F(AtDialogue, AReadErrorCountsNothingButKeepsWhatArrived) {
  port.Arrive(10, "\r\n+CSMS: 1,");
  port.HangUp(20);
  std::size_t count = 99;
  EXPECT_EQ(Read(30, nullptr, &count), "\r\n+CSMS: 1,");
  EXPECT_EQ(count, 0u);
}

TEST_F(AtDialogue, NulAndNoiseBeforeTheAnswerDoNotHideIt) {
  port.Arrive(10, std::string("\0\xff\x13\0noise\0\r\nOK\r\n", 16));
  std::size_t count = 0;
  EXPECT_EQ(Read(30, nullptr, &count), "\xff\x13noise\r\nOK\r\n");
  EXPECT_EQ(count, 13u);
  EXPECT_TRUE(ResponseHasOk(buffer));
}

TEST_F(AtDialogue, ALongAnswerKeepsItsLast499CharactersAndLeavesNothingBehind) {
  std::string info = "\r\n+INFO: " + std::string(700, 'x');
  port.Arrive(10, info);
  port.Arrive(20, "\r\nOK\r\n");
  std::size_t count = 0;
  std::string text = Read(30, nullptr, &count);
  EXPECT_EQ(count, 499u);
  EXPECT_EQ(text.size(), 499u);
  EXPECT_EQ(text.substr(text.size() - 6), "\r\nOK\r\n");
  EXPECT_TRUE(ResponseHasOk(buffer));
  // The next exchange starts clean.
  port.Arrive(10, "\r\nERROR\r\n");
  EXPECT_EQ(Read(30), "\r\nERROR\r\n");
}

// The smallest buffers: the newest characters that fit, down to the terminator alone.
TEST_F(AtDialogue, TinyBuffersKeepTheNewestCharactersThatFit) {
  struct Case {
    std::size_t capacity;
    const char* kept;
  } cases[] = {{1, ""}, {2, "\n"}, {4, "OK\n"}};
  for (const Case& c : cases) {
    char tiny[5] = {'x', 'x', 'x', 'x', 'x'};
    port.Arrive(10, "\r\n+CSQ: 18,99\r\n\r\nOK\n");
    std::size_t count = ReadAtResponse(port, tiny, c.capacity, 1);
    EXPECT_EQ(std::string(tiny), c.kept) << c.capacity;
    EXPECT_EQ(count, std::string(c.kept).size()) << c.capacity;
    EXPECT_EQ(tiny[c.capacity], 'x') << "nothing written beyond the buffer";
  }
}

TEST_F(AtDialogue, SendWritesTheWholeTextAndTheTranscriptSeesBothWays) {
  std::vector<std::string> seen;
  ScopedTranscript transcript([&](TranscriptKind kind, std::string_view text) {
    seen.push_back((kind == TranscriptKind::Sent ? ">" : "<") + std::string(text));
  });
  EXPECT_TRUE(SendAtCommand(port, "AT+CSMS=0\r"));
  port.Arrive(5, "\r\nOK\r\n");
  Read(5);
  EXPECT_EQ(port.written, "AT+CSMS=0\r");
  EXPECT_EQ(seen, (std::vector<std::string>{">AT+CSMS=0\r", "<\r\nOK\r\n"}));
}

// The modem gets the PIN; the transcript never does, neither in the command nor in the
// modem's echo of it.
TEST_F(AtDialogue, TranscriptHidesThePinBothWays) {
  std::vector<std::string> seen;
  ScopedTranscript transcript([&](TranscriptKind kind, std::string_view text) {
    seen.push_back((kind == TranscriptKind::Sent ? ">" : "<") + std::string(text));
  });
  EXPECT_TRUE(SendAtCommand(port, "AT+CPIN=\"1234\"\r"));
  port.Arrive(5, "AT+CPIN=\"1234\"\r\r\nOK\r\n");
  Read(5);
  EXPECT_EQ(port.written, "AT+CPIN=\"1234\"\r");
  EXPECT_EQ(seen,
            (std::vector<std::string>{">AT+CPIN=\"****\"\r", "<AT+CPIN=\"****\"\r\r\nOK\r\n"}));
}

// Any bytes at all from the line: the reader keeps its buffer terminated and within its
// capacity, and the answer checks never read past it (run under the sanitizers too).
TEST_F(AtDialogue, AnyBytesKeepTheBufferBoundedAndTerminated) {
  std::mt19937 random(20100127);
  const char* pieces[] = {"\r\nOK\r\n", "ERROR", "+CME ERROR: ", "+CMS ERROR: 3", "\r", "\n", "OK"};
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    const int parts = static_cast<int>(random() % 8);
    for (int p = 0; p < parts; ++p) {
      if (random() % 3 == 0) {
        bytes += pieces[random() % 7];
      } else {
        for (unsigned n = random() % 300; n > 0; --n) bytes += static_cast<char>(random() % 256);
      }
    }
    port.Arrive(random() % 3000, bytes);
    std::size_t count = ReadAtResponse(port, buffer, sizeof buffer, static_cast<int>(random() % 3));
    ASSERT_LT(count, sizeof buffer);
    ASSERT_EQ(buffer[count], '\0');
    ASSERT_EQ(std::string(buffer).size(), count);
    ResponseHasOk(buffer);
    DescribeModemError(std::string_view(bytes));
    DescribeModemError(buffer);
    while (port.Read(buffer, sizeof buffer, 5000) > 0) {
    }  // drain what is left for the next round
  }
}

}  // namespace
}  // namespace vyk::modem::test
