// The Modem page's settings logic: the section name rule, the selection text with its PIN,
// and which data connection the settings stand for.
#include "pages/modem_settings.h"

#include <gtest/gtest.h>

namespace vyk::pages {
namespace {

// Names beginning with an SMPP, HTTP, CIMD or UCP prefix followed by " - " keep their name,
// whatever the prefix's letter case. Any other name gets "Modem - " in front, including "UCP-y",
// which has no spaced dash, and a device path. Square brackets become \x5B and \x5D escapes, so
// "HTTP - a[1]" gives "HTTP - a\x5B1\x5D".
TEST(ConnectionSectionName, PrefixAndBrackets) {
  struct Case {
    const char* name;
    const char* section;
  } cases[] = {
      {"Huawei E173", "Modem - Huawei E173"},
      {"Huawei [USB] E173", "Modem - Huawei \\x5BUSB\\x5D E173"},
      {"SMPP - provider", "SMPP - provider"},
      {"smpp - provider", "smpp - provider"},
      {"HTTP - a[1]", "HTTP - a\\x5B1\\x5D"},
      {"CIMD - x", "CIMD - x"},
      {"UCP - y", "UCP - y"},
      {"UCP-y", "Modem - UCP-y"},
      {"/dev/ttyUSB0", "Modem - /dev/ttyUSB0"},
  };
  for (const Case& c : cases) EXPECT_EQ(pages::ConnectionSectionName(c.name), c.section) << c.name;
}

// The text is the name alone, or the name, a tab and "PIN=" when a PIN is given. Parsing reads the
// key after the tab in any letter case ("pin=99" gives "99"), while another key such as PUK or an
// empty tail gives no PIN.
TEST(ModemSelection, TextAndParse) {
  EXPECT_EQ(pages::ModemSelectionText("usb-modem", ""), "usb-modem");
  EXPECT_EQ(pages::ModemSelectionText("usb-modem", "1234"), "usb-modem\tPIN=1234");
  struct Case {
    const char* text;
    const char* name;
    const char* pin;
  } cases[] = {{"usb-modem", "usb-modem", ""},
               {"usb-modem\tPIN=1234", "usb-modem", "1234"},
               {"usb-modem\tpin=99", "usb-modem", "99"},
               {"usb-modem\tPUK=1", "usb-modem", ""},
               {"usb-modem\t", "usb-modem", ""}};
  for (const Case& c : cases) {
    pages::ModemSelection s = pages::ParseModemSelection(c.text);
    EXPECT_EQ(s.name, c.name) << c.text;
    EXPECT_EQ(s.pin, c.pin) << c.text;
  }
}

// The modem's own "Modem: <name>" entry is used and counts as standard unless the box is ticked
// with another connection named. "Modem: other" then sets UseModem to "other"; an entry without
// that prefix becomes DialUpProfile alone, with UseModem removed.
TEST(DataConnection, StandardUnlessAnotherIsChosen) {
  pages::ModemSettings s;
  s.modem = "usb-modem";
  struct Case {
    bool nonStandard;
    const char* connection;
    bool standard;
    const char* useModem;  // null: removed
    const char* profile;
  } cases[] = {
      {false, "Work VPN", true, "usb-modem", "Modem: usb-modem"},
      {true, "", true, "usb-modem", "Modem: usb-modem"},
      {true, "Modem: usb-modem", true, "usb-modem", "Modem: usb-modem"},
      {true, "Modem: other", false, "other", "Modem: other"},
      {true, "Work VPN", false, nullptr, "Work VPN"},
  };
  for (const Case& c : cases) {
    s.nonStandardConnection = c.nonStandard;
    s.connection = c.connection;
    pages::DataConnection d = pages::ResolveDataConnection(s);
    EXPECT_EQ(d.standard, c.standard) << c.connection;
    EXPECT_EQ(d.useModem.has_value(), c.useModem != nullptr) << c.connection;
    if (c.useModem && d.useModem) {
      EXPECT_EQ(*d.useModem, c.useModem);
    }
    EXPECT_EQ(d.dialUpProfile, c.profile);
  }
  // A stored profile equal to the standard entry, compared without letter case, gives no index.
  // Any other profile must match a list entry exactly: "Work VPN" is found at 1, but "work vpn" is
  // not.
  s.storedDialUpProfile = "modem: USB-MODEM";  // the standard entry, letter case ignored
  EXPECT_FALSE(pages::StoredConnectionIndex(s, {"modem: USB-MODEM"}).has_value());
  s.storedDialUpProfile = "Work VPN";
  EXPECT_EQ(pages::StoredConnectionIndex(s, {"Modem: usb-modem", "Work VPN"}), 1u);
  EXPECT_FALSE(pages::StoredConnectionIndex(s, {"work vpn"}).has_value());  // looked up exactly
}

}  // namespace
}  // namespace vyk::pages
