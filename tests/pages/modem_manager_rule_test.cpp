// A modem test that finds the port held by ModemManager (a process of that name holding
// the simulator's pseudo-terminal) offers the udev rule that keeps ModemManager off the
// modem: written through the elevated copy (the built Console run by a stand-in for pkexec)
// or, with the rights at hand, directly. udevadm is a stand-in (a test double: no udev here).
#include <sys/stat.h>

#include <QComboBox>
#include <QPushButton>

#include <filesystem>

#include "app/page_catalog_qt.h"
#include "app/setup_wizard_dialog.h"
#include "companion/link_bindings.h"
#include "config/paths.h"
#include "config/profile.h"
#include "modem/discovery.h"
#include "modem/mm_ignore_rule.h"
#include "pages/add_modem_dialog.h"
#include "pages/modem_actions.h"
#include "service/services.h"
#include "sheet/change_protocol.h"
#include "sim_modem.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

using test::Find;
using namespace std::chrono_literals;

// The serial that the udevadm script reports for any device; the expected rule line is built from
// it.
constexpr const char* kSerial = "Sim_GSM_Modem_0001";
constexpr const char* kUnableToAccess =
    "Unable to access modem, ensure that it is powered on and passes diagnostic tests.";

class ModemManagerRule : public ::testing::Test {
 protected:
  void SetUp() override {
    app::ClearFlags();
    config::SetConfigPaths(data + "SMSGW.INI", data + "MMSC.INI");
    test::WriteFile(data + "SMSGW.INI", "[SMSGW]\r\n");
    test::WriteFile(data + "MMSC.INI", "[MMSC]\r\n");
    modem::SetModemDirectory(modems.path());
    companion::SetLinkLibraryDirectoryForTests("");
    companion::ResetLinkBindingsForTests();
    // udevadm: records its calls; "info" gives the modem a serial identity.
    std::string udevadm = test::WriteFile(
        bin / "udevadm", "#!/bin/sh\necho \"$*\" >> '" + dir.path() +
                             "udevadm.log'\n"
                             "[ -e '" +
                             dir.path() +
                             "fail' ] && [ \"$1\" = control ] && exit 1\n"
                             "[ \"$1\" = info ] && printf 'DEVNAME=%s\\nID_SERIAL=" +
                             kSerial + "\\n' \"${3#--name=}\"\nexit 0\n");
    ::chmod(udevadm.c_str(), 0755);
    modem::UdevSetup u;
    u.rulesDirectory = dir / "rules.d/";
    u.udevadm = udevadm;
    // 0 sends the rule through the elevated copy; the last test sets 1 to write it directly.
    u.writeDirectly = 0;
    modem::SetUdevSetup(u);
    // pkexec: drops the environment as the real one does and runs the built Console in
    // place of this test program, with the stand-in udevadm first on its PATH.
    const std::string console = modem::test::BinDirectory() + "/vyksms-console";
    // The script writes its arguments to pkexec.args, so tests can check what the elevated copy
    // received and whether elevation happened at all; shift drops the first argument, the program
    // pkexec was asked to run, which the built Console replaces.
    std::string pkexec = test::WriteFile(dir / "pkexec", "#!/bin/sh\necho \"$*\" > '" + dir.path() +
                                                             "pkexec.args'\nshift\n"
                                                             "exec env -i PATH='" +
                                                             bin.path() + ":/usr/bin:/bin' '" +
                                                             console + "' \"$@\"\n");
    ::chmod(pkexec.c_str(), 0755);
    service::ServiceSetup s;
    s.elevationProgram = pkexec;
    s.dataDirectory = data;
    s.elevationWait = 20000ms;
    service::SetServiceSetup(s);
  }
  // The setups are returned to their value-initialised defaults, so later tests do not keep using
  // this test's temporary directories after they are deleted.
  void TearDown() override {
    modem::SetModemDirectory("");
    modem::SetUdevSetup(modem::UdevSetup{});
    service::SetServiceSetup(service::ServiceSetup{});
  }
  // The exact rule expected: it matches the tty by the serial udevadm reports and sets
  // ID_MM_DEVICE_IGNORE.
  std::string RuleLine() const {
    return std::string("ACTION==\"add|change\", SUBSYSTEM==\"tty\", ENV{ID_SERIAL}==\"") + kSerial +
           "\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
  }
  std::string RuleFile() const { return dir / "rules.d/70-vyksms-modem.rules"; }

  const std::string& data = test::ProcessDataDir();
  test::TempDir dir;
  test::TempDir bin;
  test::TempDir modems;
  modem::test::FastClock fast{10};
  // Declared before scoped, so it outlives the scope that uses it.
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

TEST_F(ModemManagerRule, WizardOffersTheRuleAndTheElevatedCopyWritesIt) {
  modem::test::SimModem sim;
  modem::test::PortHoldingProcess holder(sim.device());
  ASSERT_GT(holder.pid(), 0);
  SetupWizard wizard(WizardPages(), QString());
  wizard.show();
  test::ProcessEvents();
  QWizardPage* select = wizard.currentPage();
  Find<QComboBox>(select, "modemCombo")->setEditText(QString::fromStdString(sim.device()));
  // The one scripted answer, Yes, goes to the rule question.
  port.Script({Answer::Yes});
  wizard.next();
  EXPECT_EQ(wizard.currentPage(), select) << "the test failed: the wizard stays";

  std::vector<std::string> texts = port.Texts();
  // In order: the explanation that the port is held, the access failure, the question, and the
  // confirmation that the rule was written.
  ASSERT_EQ(texts.size(), 4u) << ::testing::PrintToString(texts);
  EXPECT_NE(texts[0].find("It is held by ModemManager"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1], kUnableToAccess);
  const Message& question = port.messages[2];
  EXPECT_EQ(question.text, pages::ModemManagerRuleQuestion(sim.device(), RuleLine(), RuleFile()));
  EXPECT_NE(question.text.find(RuleLine()), std::string::npos);
  EXPECT_NE(question.text.find("It goes into " + RuleFile() + "."), std::string::npos);
  EXPECT_EQ(question.icon, Icon::Question);
  EXPECT_EQ(question.buttons, Buttons::YesNo);
  EXPECT_EQ(question.title, kProductTitle);
  EXPECT_EQ(texts[3], pages::kModemRuleWritten);
  EXPECT_EQ(port.messages[3].icon, Icon::Information);

  // The copy got the device and the rules directory, and wrote the rule.
  EXPECT_EQ(test::ReadFile(dir / "pkexec.args"),
            service::OwnExecutable() + " --data-dir " + data +
                " --relay-messages --ignore-modem-for-modemmanager " + sim.device() +
                " --rules-dir " + dir / "rules.d/\n");
  EXPECT_EQ(
      test::ReadFile(RuleFile()),
      "# Modems that ModemManager leaves alone (written by vyksms-console).\n" + RuleLine() + "\n");
  // After writing, the rules are reloaded through udevadm.
  EXPECT_NE(test::ReadFile(dir / "udevadm.log").find("control --reload-rules\n"),
            std::string::npos);
  // The failed modem test saves no modem to the configuration.
  EXPECT_EQ(config::ReadProfileString(data + "SMSGW.INI", "SMSGW", "Modem1"), "");
}

TEST_F(ModemManagerRule, DeclinedWritesNothingAndAFreePortOffersNothing) {
  modem::test::SimModem sim;
  {
    // The holder lives only in this scope, so the port is free again for the second part.
    modem::test::PortHoldingProcess holder(sim.device());
    port.Script({Answer::No});
    EXPECT_FALSE(TestModemWithTranscript(nullptr, sim.device(), ""));
    // Three boxes: the explanation, the access failure and the question answered No; nothing
    // follows.
    ASSERT_EQ(port.messages.size(), 3u) << ::testing::PrintToString(port.Texts());
    EXPECT_EQ(port.messages[2].icon, Icon::Question);
  }
  EXPECT_FALSE(std::filesystem::exists(RuleFile()));
  EXPECT_FALSE(std::filesystem::exists(dir / "pkexec.args"));

  // A failure of another kind (a refused PIN): no question.
  modem::test::SimModem locked({"--pin", "1234"});
  port.messages.clear();
  EXPECT_FALSE(TestModemWithTranscript(nullptr, locked.device(), "9999"));
  ASSERT_FALSE(port.messages.empty());
  // rfind with position 0 only matches at the start, so this checks that the text begins with
  // Invalid PIN.
  EXPECT_EQ(port.messages.back().text.rfind("Invalid PIN", 0), 0u) << port.messages.back().text;
  for (const Message& m : port.messages) EXPECT_NE(m.icon, Icon::Question) << m.text;
}

TEST_F(ModemManagerRule, AddModemDialogWritesDirectlyWithTheRightsAtHand) {
  modem::UdevSetup u = modem::CurrentUdevSetup();
  u.writeDirectly = 1;
  modem::SetUdevSetup(u);
  modem::test::SimModem sim;
  modem::test::PortHoldingProcess holder(sim.device());
  ASSERT_GT(holder.pid(), 0);
  AddModemDialog dialog;
  Find<QComboBox>(&dialog, "modemCombo")->setEditText(QString::fromStdString(sim.device()));

  // udev refuses to reload: an error box says so, no success box.
  test::WriteFile(dir / "fail", "");
  port.Script({Answer::Yes});
  Find<QPushButton>(&dialog, "testModemButton")->click();
  ASSERT_EQ(port.messages.size(), 4u) << ::testing::PrintToString(port.Texts());
  EXPECT_EQ(port.messages[3].icon, Icon::Error);
  // The error names the rule file, so the rule is in place even though udev did not reload.
  EXPECT_EQ(port.messages[3].text.rfind("The rule is in " + RuleFile() + ", but udev could not", 0),
            0u)
      << port.messages[3].text;

  std::filesystem::remove(dir / "fail");
  port.messages.clear();
  port.Script({Answer::Yes});
  Find<QPushButton>(&dialog, "testModemButton")->click();
  ASSERT_EQ(port.messages.size(), 4u) << ::testing::PrintToString(port.Texts());
  EXPECT_EQ(port.messages[3].text, pages::kModemRuleWritten);
  // The modem test still failed, so the dialog selects no modem.
  EXPECT_TRUE(dialog.Selection().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "pkexec.args")) << "no elevation as root";
  const std::string content = test::ReadFile(RuleFile());
  // The rule was written twice but appears once: the first and last matches are at the same place.
  EXPECT_EQ(content.find(RuleLine()), content.rfind(RuleLine())) << "written once: " << content;
  EXPECT_NE(content.find(RuleLine()), std::string::npos);
}

}  // namespace
}  // namespace vyk::ui
