#include "app/switches.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "config/fileops.h"
#include "service/systemd_manager.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace vyk::app {
namespace {

TEST(Switches, WholeArgumentsMatchIgnoringCase) {
  using V = std::vector<std::string>;
  EXPECT_TRUE(HasSwitch(V{"/i"}, Switch::InstallService));
  EXPECT_TRUE(HasSwitch(V{"-InstallService"}, Switch::InstallService));
  EXPECT_TRUE(HasSwitch(V{"/q", "/I"}, Switch::Quiet));
  // A path or a long option that merely contains a switch text does not trigger it.
  EXPECT_FALSE(HasSwitch(V{"/root/x"}, Switch::RemoveService));
  EXPECT_FALSE(HasSwitch(V{"--install"}, Switch::InstallService));
  EXPECT_FALSE(HasSwitch(V{"/RESTARTSERVICE"}, Switch::StartService));
  EXPECT_TRUE(HasSwitch(V{"/RESTARTSERVICE"}, Switch::RestartService));
  EXPECT_FALSE(HasSwitch(V{"/QUIETLY"}, Switch::Quiet));
  EXPECT_FALSE(HasSwitch(V{"/R /I"}, Switch::RemoveService));  // one argument, not two
  EXPECT_FALSE(HasSwitch(V{"--help", "--version"}, Switch::InstallService));
}

TEST(Switches, TableKeepsItsOrderAndTexts) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SwitchTexts(Switch::Quiet), (V{"-QUIET", "/QUIET", "/Q", "-Q"}));
  EXPECT_EQ(SwitchTexts(Switch::InstallService),
            (V{"-INSTALLSERVICE", "/INSTALLSERVICE", "/I", "-I"}));
  EXPECT_EQ(SwitchTexts(Switch::RemoveService),
            (V{"-REMOVESERVICE", "/REMOVESERVICE", "/R", "-R"}));
  EXPECT_EQ(SwitchTexts(Switch::DeleteDataDir), (V{"-DELETEDATADIR", "/DELETEDATADIR"}));
  EXPECT_EQ(SwitchTexts(Switch::ModemTest), (V{"-MODEMTEST", "/MODEMTEST"}));
  EXPECT_EQ(SwitchTexts(Switch::Wizard), (V{"-WIZARD", "/WIZARD"}));
  // No switch text looks like a GNU long option.
  for (Switch s : {Switch::Quiet, Switch::StopService, Switch::StartService, Switch::RestartService,
                   Switch::InstallService, Switch::RemoveService, Switch::DeleteDataDir,
                   Switch::ModemTest, Switch::Wizard})
    for (const std::string& t : SwitchTexts(s)) EXPECT_NE(t.rfind("--", 0), 0u) << t;
}

// Row 7 with the directories given: the question, its style, and what Yes and No do.
class DeleteDataDir : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_ / "Data/";
    program_ = dir_ / "Program/";
    ASSERT_TRUE(config::CreateSharedDirectory(data_));
    test::WriteFile(data_ + "SMSGW.INI", "[SMSGW]\n");
  }
  bool DataExists() const {
    struct stat st {};
    return stat(data_.c_str(), &st) == 0;
  }
  test::TempDir dir_;
  std::string data_, program_;
  test::ScriptedInteraction ui_;
};

TEST_F(DeleteDataDir, AsksAndDeletesOnYes) {
  ScopedUi scoped(ui_);
  ui_.Script({Answer::Yes});
  DeleteDataDirectory(data_, program_);
  ASSERT_EQ(ui_.messages.size(), 1u);
  const Message& m = ui_.messages[0];
  EXPECT_EQ(m.text, "Delete Configuration files for VykSMS?");
  EXPECT_EQ(m.title, kProductTitle);
  EXPECT_EQ(m.icon, Icon::Question);
  EXPECT_EQ(m.buttons, Buttons::YesNo);
  EXPECT_FALSE(m.owned);
  EXPECT_TRUE(m.foreground);
  EXPECT_FALSE(DataExists());
}

TEST_F(DeleteDataDir, KeepsEverythingOnNo) {
  ScopedUi scoped(ui_);
  ui_.Script({Answer::No});
  DeleteDataDirectory(data_, program_);
  EXPECT_EQ(ui_.messages.size(), 1u);
  EXPECT_TRUE(DataExists());
}

TEST_F(DeleteDataDir, SilentWhenTheProgramDirectoryIsTheDataDirectory) {
  ScopedUi scoped(ui_);
  DeleteDataDirectory(data_, dir_ / "DATA/");  // equal ignoring case
  DeleteDataDirectory(data_, data_);
  DeleteDataDirectory(data_, data_ + "bin/");  // the program inside it is not removed either
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_TRUE(DataExists());
}

// Rows 2-6 where no service manager answers: each operation reports the missing rights with
// its own box, rows 5 and 6 add their result box unless quiet, and every row exits with 0.
TEST(ServiceSwitches, ResultBoxesFollowTheOperationUnlessQuiet) {
  if (service::SystemdManager().Connected())
    GTEST_SKIP() << "a service manager answers here; the container tests cover the switches";
  using V = std::vector<std::string>;
  const std::string install = "Administrator rights are required for service installation.";
  const std::string modify =
      "Administrator rights are required for service installation or modification.";
  struct Case {
    V args;
    V texts;
    Icon resultIcon;  // of the last box, when it is a result box
  } cases[] = {
      {{"/i"}, {install, "Service installation failed!"}, Icon::Error},
      {{"/Q", "-INSTALLSERVICE"}, {install}, Icon::None},
      // Remove stops first (nothing there: the rights box); no gateway service counts as
      // removed.
      {{"/R"}, {modify, "Service successfully removed!"}, Icon::Information},
      {{"-q", "/removeservice"}, {modify}, Icon::None},
      {{"/STOPSERVICE"}, {modify}, Icon::None},
      {{"-StartService"}, {modify}, Icon::None},
      {{"/RESTARTSERVICE"}, {modify}, Icon::None},
  };
  for (const Case& c : cases) {
    test::ScriptedInteraction ui;
    ScopedUi scoped(ui);
    EXPECT_EQ(RunOneShotSwitches(c.args), std::optional<int>(0)) << c.args[0];
    EXPECT_EQ(ui.Texts(), c.texts) << c.args[0];
    if (c.resultIcon == Icon::None || ui.messages.empty()) continue;
    const Message& m = ui.messages.back();
    EXPECT_EQ(m.icon, c.resultIcon) << c.args[0];
    EXPECT_EQ(m.title, kProductTitle);
    EXPECT_EQ(m.buttons, Buttons::Ok);
    EXPECT_TRUE(m.foreground);
    EXPECT_FALSE(m.owned);
  }
}

}  // namespace
}  // namespace vyk::app
