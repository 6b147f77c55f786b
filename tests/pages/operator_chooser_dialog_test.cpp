// The operator chooser over a small provider database: the country's operators with MMS
// ones first, the search field, the access points with MMS ones first, and what choosing one
// puts into the Modem page's fields.
#include "pages/operator_chooser_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "support/scripted_interaction.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

using test::Find;

// Two countries: one provider with only an internet APN, and one whose MMS APN sets login,
// password, MMSC and proxy. Ordering and field mapping can be checked against these.
constexpr const char* kDatabase = R"(<?xml version="1.0"?>
<serviceproviders format="2.0">
  <country code="gb">
    <provider><name>Plain Mobile</name>
      <gsm><apn value="internet"><usage type="internet"/></apn></gsm>
    </provider>
    <provider><name>Picture Tel</name>
      <gsm>
        <apn value="web.picture"><usage type="internet"/><name>Web</name></apn>
        <apn value="mms.picture"><usage type="mms"/><name>MMS</name>
          <username>mms</username><password>secret</password>
          <mmsc>http://mms.picture.example/servlets/mms</mmsc>
          <mmsproxy>10.20.30.40:8080</mmsproxy>
        </apn>
      </gsm>
    </provider>
  </country>
  <country code="de">
    <provider><name>Bild Funk</name>
      <gsm><apn value="mms.bild"><usage type="mms"/><mmsc>http://mms.bild/</mmsc></apn></gsm>
    </provider>
  </country>
</serviceproviders>
)";

class OperatorChooserTest : public ::testing::Test {
 protected:
  // Each test parses the database afresh; a parse failure stops the test and shows the parser's
  // error text.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(pages::ParseOperatorPresets(kDatabase, presets, error)) << error;
  }
  pages::OperatorPresets presets;
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

// Country codes match in any letter case ("GB" here, "gb" below). The MMS operator is listed first
// though it comes second in the file. Its MMS access point leads its list, is chosen at once, and
// its MMSC shows in the details.
TEST_F(OperatorChooserTest, MmsOperatorsAndAccessPointsFirst) {
  OperatorChooser chooser(presets);
  ASSERT_TRUE(chooser.SelectCountry("GB"));
  QListWidget* operators = Find<QListWidget>(&chooser, "operatorList");
  ASSERT_EQ(operators->count(), 2);
  EXPECT_TRUE(operators->item(0)->text().startsWith("Picture Tel"));
  EXPECT_TRUE(operators->item(1)->text().startsWith("Plain Mobile"));
  QListWidget* apns = Find<QListWidget>(&chooser, "accessPointList");
  ASSERT_EQ(apns->count(), 2);
  EXPECT_TRUE(apns->item(0)->text().startsWith("mms.picture"));
  ASSERT_NE(chooser.Chosen(), nullptr);
  EXPECT_EQ(chooser.Chosen()->apn, "mms.picture");
  EXPECT_TRUE(Find<QLabel>(&chooser, "accessPointDetailsText")
                  ->text()
                  .contains("http://mms.picture.example/servlets/mms"));

  pages::MmsLinkFields fields = pages::ChosenOperatorSettings(*chooser.Chosen());
  EXPECT_EQ(fields.apn, "mms.picture");
  EXPECT_EQ(fields.apnLogin, "mms");
  EXPECT_EQ(fields.apnPassword, "secret");
  EXPECT_EQ(fields.wapGateway, "http://10.20.30.40:8080");
  EXPECT_EQ(fields.mmsServerUrl, "http://mms.picture.example/servlets/mms");
}

// The search ignores letter case ("plain" finds "Plain Mobile") and leaves the remaining
// operator's access point chosen. With no match the list empties, nothing is chosen and OK is
// disabled; an unknown country code is refused.
TEST_F(OperatorChooserTest, SearchNarrowsTheOperators) {
  OperatorChooser chooser(presets);
  ASSERT_TRUE(chooser.SelectCountry("gb"));
  QLineEdit* search = Find<QLineEdit>(&chooser, "operatorSearchEdit");
  search->setText("plain");
  QListWidget* operators = Find<QListWidget>(&chooser, "operatorList");
  ASSERT_EQ(operators->count(), 1);
  EXPECT_TRUE(operators->item(0)->text().startsWith("Plain Mobile"));
  EXPECT_EQ(chooser.Chosen()->apn, "internet");
  search->setText("nothing like it");
  EXPECT_EQ(operators->count(), 0);
  EXPECT_EQ(chooser.Chosen(), nullptr);
  EXPECT_FALSE(Find<QPushButton>(&chooser, "okButton")->isEnabled());
  EXPECT_FALSE(chooser.SelectCountry("zz"));
}

}  // namespace
}  // namespace vyk::ui
