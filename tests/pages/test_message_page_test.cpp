// The Test Message page: its controls, the send buttons against the phone number and the
// services' state, Cancel of a request the gateway holds, the outcome read from the log,
// the web interface, and the wizard's Finish. The services are either as they are here
// (not installed, so stopped) or, where the page must see them running, a double.
#include "pages/test_message_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>

#include "app/page_catalog_qt.h"
#include "app/setup_wizard_dialog.h"
#include "companion/directories.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"
#include "test_message_support.h"

namespace vyk::ui {
namespace {

using test::Find;
namespace fs = std::filesystem;

class TestMessagePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::FreshTestMessageData();
    page.Initialise();
  }
  QLineEdit* Phone() { return Find<QLineEdit>(&page, "phoneEdit"); }
  QPushButton* Button(const char* name) { return Find<QPushButton>(&page, name); }
  QString Label(const char* name) { return Find<QLabel>(&page, name)->text(); }
  // Sends a test SMS with the services running and returns its number.
  unsigned SendSms() {
    page.SetServiceControl(services.Control());
    Phone()->setText("+15551234567");
    page.Tick();
    EXPECT_TRUE(Button("sendSmsButton")->isEnabled());
    Button("sendSmsButton")->click();
    EXPECT_TRUE(page.Session().Sms().pending);
    return page.Session().Sms().number;
  }

  std::string dir;
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
  test::RunningServicesDouble services;
  TestMessagePage page;
};

TEST_F(TestMessagePageTest, ControlsAndTheGatewayStopped) {
  EXPECT_EQ(page.objectName(), "testMessagePage");
  EXPECT_EQ(test::VisibleText(Button("sendSmsButton")), "Send Test SMS");
  EXPECT_EQ(test::VisibleText(Button("sendMmsButton")), "Send Test MMS");
  EXPECT_EQ(test::VisibleText(Button("cancelTestsButton")), "Cancel");
  EXPECT_EQ(test::VisibleText(Button("webInterfaceButton")), "Test Using Web Interface");
  for (const char* name : {"smsStatusText", "smsDetailText", "mmsStatusText", "mmsDetailText"})
    EXPECT_EQ(Label(name), "") << name;
  EXPECT_TRUE(Button("cancelTestsButton")->isHidden());

  // Not installed here, so stopped: no field, no web test, no send button, whatever the number.
  Phone()->setText("+15551234567");
  page.Tick();
  EXPECT_FALSE(Phone()->isEnabled());
  EXPECT_FALSE(Button("webInterfaceButton")->isEnabled());
  EXPECT_FALSE(Button("sendSmsButton")->isEnabled());
  EXPECT_FALSE(Button("sendMmsButton")->isEnabled());
  EXPECT_TRUE(port.messages.empty());
}

TEST_F(TestMessagePageTest, InvalidNumbersDisableBothSendButtons) {
  page.SetServiceControl(services.Control());
  page.Tick();
  EXPECT_TRUE(Phone()->isEnabled());
  EXPECT_TRUE(Button("webInterfaceButton")->isEnabled());
  for (const char* text : {"+", "", "555 1234", "555-1234", "+1 555", "12a"}) {
    Phone()->setText("+15551234567");
    ASSERT_TRUE(Button("sendSmsButton")->isEnabled());
    ASSERT_TRUE(Button("sendMmsButton")->isEnabled());
    Phone()->setText(text);  // at once, as typed
    EXPECT_FALSE(Button("sendSmsButton")->isEnabled()) << text;
    EXPECT_FALSE(Button("sendMmsButton")->isEnabled()) << text;
    page.Tick();  // and on the refresh
    EXPECT_FALSE(Button("sendSmsButton")->isEnabled()) << text;
    EXPECT_FALSE(Button("sendMmsButton")->isEnabled()) << text;
  }
  // A valid number with the MMSC stopped: typing enables both, the refresh only SMS.
  services.mmscRunning = false;
  Phone()->setText("+15551234567");
  EXPECT_TRUE(Button("sendMmsButton")->isEnabled());
  page.Tick();
  EXPECT_TRUE(Button("sendSmsButton")->isEnabled());
  EXPECT_FALSE(Button("sendMmsButton")->isEnabled());
}

TEST_F(TestMessagePageTest, SentSmsShowsTheLastLogLineOfTheTest) {
  unsigned n = SendSms();
  const std::string request = test::SmsRequestPath(n);
  EXPECT_EQ(test::ReadFile(request),
            "[SMS]\r\nPhoneNumber=+15551234567\r\nData=VykSMS Test Message\r\n");
  EXPECT_EQ(Label("smsStatusText"), "Status:  Waiting");
  EXPECT_FALSE(Button("sendSmsButton")->isEnabled());
  EXPECT_FALSE(Phone()->isEnabled());
  EXPECT_FALSE(Button("cancelTestsButton")->isHidden());
  EXPECT_EQ(services.installs + services.starts, 0);  // running already

  // The gateway tries twice, then sends it.
  test::LogSms(n, "ERROR +CMS ERROR: 500");
  test::LogSms(n ^ 0x8000, "OK");  // another test
  test::LogSms(n, "OK");
  fs::remove(request);
  page.Tick();
  EXPECT_EQ(Label("smsStatusText"), "Status:  OK -- Message Sent");
  EXPECT_EQ(Label("smsDetailText"), "");
  // The controls are set before the queue is looked at: they follow on the next refresh.
  EXPECT_FALSE(Button("cancelTestsButton")->isHidden());
  page.Tick();
  EXPECT_TRUE(Button("cancelTestsButton")->isHidden());
  EXPECT_TRUE(Phone()->isEnabled());
  EXPECT_TRUE(Button("sendSmsButton")->isEnabled());
  EXPECT_EQ(Label("smsStatusText"), "Status:  OK -- Message Sent");
  EXPECT_TRUE(port.messages.empty());
}

TEST_F(TestMessagePageTest, ALogLineWrittenAfterTheFileWentIsStillShown) {
  unsigned n = SendSms();
  fs::remove(test::SmsRequestPath(n));
  page.Tick();
  EXPECT_EQ(Label("smsStatusText"), "");  // gone from the queue, not logged yet
  page.Tick();
  EXPECT_EQ(Label("smsStatusText"), "");
  test::LogSms(n, "Failed +CMS ERROR: 38");
  page.Tick();
  EXPECT_EQ(Label("smsStatusText"), "Status:  ERROR");
  EXPECT_EQ(Label("smsDetailText"), "Failed +CMS ERROR: 38");
}

// The gateway holds the request: the first delete fails; the services are stopped (not
// installed here: the offer to elevate is declined and the missing rights reported), the
// request deleted, and the services started again a second later.
TEST_F(TestMessagePageTest, CancelDeletesAHeldRequestAfterStoppingTheServices) {
  unsigned n = SendSms();
  const std::string request = test::SmsRequestPath(n);
  test::HeldFile lock(request);
  if (!lock.ok()) GTEST_SKIP() << "no way to hold a file here";
  page.SetServiceControl(pages::ServiceControl{});  // the real service manager from here on

  test::HookedInteraction hooked(port);
  ScopedUi scopedHook(hooked);
  std::vector<bool> existed;
  hooked.before = [&](const Message&) {
    existed.push_back(fs::exists(request));
    lock.Release();  // stopping the gateway frees the file
  };
  port.Script({Answer::No, Answer::No});
  auto begun = std::chrono::steady_clock::now();
  Button("cancelTestsButton")->click();
  EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::seconds(1));
  ASSERT_EQ(port.messages.size(), 4u);
  EXPECT_NE(port.messages[0].text.find("Do you wish to continue?"), std::string::npos);
  EXPECT_EQ(port.messages[1].text,
            "Administrator rights are required for service installation or modification.");
  EXPECT_EQ(port.messages[2].text, port.messages[0].text);
  EXPECT_EQ(port.messages[3].text, port.messages[1].text);
  // Held at the stop, gone by the start.
  EXPECT_EQ(existed, (std::vector<bool>{true, true, false, false}));
  EXPECT_GE(port.waitCursorCount, 1);
  EXPECT_EQ(port.waitDepth, 0);
  // The refresh after Cancel sees it gone.
  EXPECT_FALSE(page.Session().Sms().pending);
  EXPECT_TRUE(page.Session().Sms().done);
  EXPECT_EQ(Label("smsStatusText"), "");
  page.Tick();
  EXPECT_TRUE(Button("cancelTestsButton")->isHidden());
}

TEST_F(TestMessagePageTest, CancelOfAFreeRequestLeavesTheServicesAlone) {
  unsigned n = SendSms();
  Button("cancelTestsButton")->click();
  EXPECT_FALSE(fs::exists(test::SmsRequestPath(n)));
  EXPECT_EQ(services.stops + services.starts, 0);
  EXPECT_FALSE(page.Session().Sms().pending);
  page.Tick();
  EXPECT_TRUE(Button("cancelTestsButton")->isHidden());
}

TEST_F(TestMessagePageTest, MmsNeedsTheTemplateBesideTheConsole) {
  const std::string templatePath = companion::RealProgramDirectory() + "MMSTEST.MMS";
  fs::remove(templatePath);
  page.SetServiceControl(services.Control());
  Phone()->setText("+15551234567");
  page.Tick();
  Button("sendMmsButton")->click();
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].title, "Error locating MMS message template file");
  EXPECT_EQ(port.messages[0].text, templatePath);
  EXPECT_FALSE(page.Session().Mms().pending);
  EXPECT_EQ(Label("mmsStatusText"), "");

  test::WriteFile(templatePath, "template bytes");
  Button("sendMmsButton")->click();
  unsigned n = page.Session().Mms().number;
  EXPECT_EQ(test::ReadFile(test::MmsMessagePath(n)), "template bytes");
  EXPECT_EQ(Label("mmsStatusText"), "Status:  Waiting");
  EXPECT_FALSE(Button("sendMmsButton")->isEnabled());
  EXPECT_TRUE(Button("sendSmsButton")->isEnabled());  // the SMS test is its own
  fs::remove(templatePath);
}

TEST_F(TestMessagePageTest, WebInterfaceOpensInTheBrowser) {
  test::WriteFile(dir + "SMSGW.INI", "[SMSGW]\r\nWebPort=0\r\nIPAddress=10.0.0.5\r\n");
  page.SetServiceControl(services.Control());
  services.gatewayRunning = false;        // the button starts it first
  Button("webInterfaceButton")->click();  // disabled while stopped: nothing
  EXPECT_TRUE(port.openedPaths.empty());
  page.TestWebInterface();
  EXPECT_EQ(services.starts, 1);
  EXPECT_EQ(port.openedPaths, std::vector<std::string>{"http://10.0.0.5:8800/"});
}

TEST_F(TestMessagePageTest, MainSheetTabAndWizardStep) {
  auto sheet = MainSheetPages();
  auto tab = std::find_if(sheet.begin(), sheet.end(),
                          [](auto& e) { return std::string(e.title) == "Test Message"; });
  ASSERT_NE(tab, sheet.end());
  EXPECT_STREQ(tab->name, "testMessagePage");
  EXPECT_STREQ(std::next(tab)->name, "debugLogsPage");
  auto wizard = WizardPages();
  EXPECT_STREQ(wizard.back().name, "testMessageStep");
  EXPECT_STREQ(wizard.back().title, "VykSMS Lite Setup Wizard:  Send Test Message");
}

TEST_F(TestMessagePageTest, WizardFinishesOnlyAfterATestHasLeftTheQueue) {
  SetupWizard wizard(WizardPages(), QString());
  int id = wizard.PageId("testMessageStep");
  ASSERT_GE(id, 0);
  auto* hosted = static_cast<HostedWizardPage*>(wizard.page(id));
  auto* testPage = static_cast<TestMessagePage*>(hosted->Page());
  testPage->SetServiceControl(services.Control());
  wizard.setStartId(wizard.PageId("configurationCompleteStep"));
  wizard.show();
  test::ProcessEvents();
  Find<QRadioButton>(wizard.currentPage(), "yesRadio")->click();  // Yes, send a test message
  wizard.next();
  test::ProcessEvents();
  ASSERT_EQ(wizard.currentId(), id);
  EXPECT_EQ(hosted->title(), "VykSMS Lite Setup Wizard:  Send Test Message");
  auto usable = [&](QWizard::WizardButton b) {
    return wizard.button(b)->isVisible() && wizard.button(b)->isEnabled();
  };
  EXPECT_FALSE(usable(QWizard::FinishButton));  // no test yet
  EXPECT_TRUE(usable(QWizard::BackButton));

  Find<QLineEdit>(testPage, "phoneEdit")->setText("+15551234567");
  testPage->Tick();
  Find<QPushButton>(testPage, "sendSmsButton")->click();
  unsigned n = testPage->Session().Sms().number;
  testPage->Tick();
  EXPECT_FALSE(usable(QWizard::FinishButton));  // pending
  EXPECT_TRUE(usable(QWizard::BackButton));

  fs::remove(test::SmsRequestPath(n));
  testPage->Tick();
  EXPECT_TRUE(usable(QWizard::FinishButton));
  EXPECT_TRUE(usable(QWizard::BackButton));
  wizard.button(QWizard::FinishButton)->click();
  EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace vyk::ui
