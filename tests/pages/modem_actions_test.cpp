// The lines of the modem test's transcript: commands, answers, and the plain meaning beside
// each modem error code.
#include "pages/modem_actions.h"

#include <gtest/gtest.h>

#include "modem/error_codes.h"

namespace vyk::pages {
namespace {

// Sent text loses its trailing carriage return; received text is split at CR LF, empty pieces are
// dropped, and an error line gets a Note after it carrying DescribeModemError's meaning.
TEST(TranscriptLines, CommandsAnswersAndErrorMeanings) {
  auto sent = pages::TranscriptLines(modem::TranscriptKind::Sent, "AT+CPIN=\"1234\"\r");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, pages::TranscriptLine::Sent);
  EXPECT_EQ(sent[0].text, "AT+CPIN=\"1234\"");

  auto answer = pages::TranscriptLines(modem::TranscriptKind::Received, "\r\n+CME ERROR: 16\r\n");
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer[0].text, "+CME ERROR: 16");
  EXPECT_EQ(answer[1].kind, pages::TranscriptLine::Note);
  EXPECT_EQ(answer[1].text, modem::DescribeModemError("+CME ERROR: 16"));
  EXPECT_FALSE(answer[1].text.empty());

  auto ok =
      pages::TranscriptLines(modem::TranscriptKind::Received, "\r\n+CPIN: READY\r\n\r\nOK\r\n");
  ASSERT_EQ(ok.size(), 2u);
  EXPECT_EQ(ok[1].text, "OK");
  // The escape byte is shown by name.
  auto escape = pages::TranscriptLines(modem::TranscriptKind::Sent, "\x1b");
  EXPECT_EQ(escape[0].text, "<ESC>");
  // An empty answer still gives one line, a Note.
  auto nothing = pages::TranscriptLines(modem::TranscriptKind::Received, "");
  ASSERT_EQ(nothing.size(), 1u);
  EXPECT_EQ(nothing[0].kind, pages::TranscriptLine::Note);
  // A failed read keeps the text that arrived and adds a Note after it.
  auto broken = pages::TranscriptLines(modem::TranscriptKind::ReadFailed, "\r\nOK");
  ASSERT_EQ(broken.size(), 2u);
  EXPECT_EQ(broken[0].text, "OK");
  EXPECT_EQ(broken[1].kind, pages::TranscriptLine::Note);
}

}  // namespace
}  // namespace vyk::pages
