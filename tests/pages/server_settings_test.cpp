// The Server page's settings logic: port fields read as numbers, and the state texts and
// button caption by the services' state.
#include "pages/server_settings.h"

#include <gtest/gtest.h>

namespace vyk::pages {
namespace {

// NormalisePort skips leading blanks and keeps the leading digits without leading zeros. It gives
// an empty string for zero, empty text, text starting with a non-digit, or a minus sign. An
// overflowing number is clamped to 4294967295, not to 65535.
TEST(NormalisePort, LeadingNumberOrNothing) {
  struct Case {
    const char* text;
    const char* port;
  } cases[] = {{"2775", "2775"}, {"2775x", "2775"}, {"  8080", "8080"},
               {"0", ""},        {"", ""},          {"x25", ""},
               {"-5", ""},       {"007", "7"},      {"99999999999999999999", "4294967295"}};
  for (const Case& c : cases) EXPECT_EQ(pages::NormalisePort(c.text), c.port) << c.text;
  // WebPortNumber falls back to 8800 when the text reads as empty or zero.
  EXPECT_EQ(pages::WebPortNumber(""), 8800u);
  EXPECT_EQ(pages::WebPortNumber("0"), 8800u);
  EXPECT_EQ(pages::WebPortNumber("9000 "), 9000u);
}

TEST(ServerStateTexts, ByServiceState) {
  service::ServiceStates none;
  EXPECT_STREQ(pages::ServerStateFor(none).button, "Install Service");
  // halfInstalled differs from installed only in the third flag, yet its caption goes back to
  // Install Service. Setting the fourth flag alone is enough to read Active.
  service::ServiceStates installed{true, false, true, false};
  EXPECT_STREQ(pages::ServerStateFor(installed).status, "Not Active");
  EXPECT_STREQ(pages::ServerStateFor(installed).button, "Start Service");
  service::ServiceStates halfInstalled{true, false, false, false};
  EXPECT_STREQ(pages::ServerStateFor(halfInstalled).button, "Install Service");
  service::ServiceStates mmscOnly{true, false, true, true};
  EXPECT_STREQ(pages::ServerStateFor(mmscOnly).status, "Active");
  EXPECT_STREQ(pages::ServerStateFor(mmscOnly).button, "Stop Service");
}

}  // namespace
}  // namespace vyk::pages
