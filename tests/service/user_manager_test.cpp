// The service layer on the user's own service manager: unit text and place, rights and
// elevation, and what the operations say when no user manager can be reached.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

#include "config/fileops.h"
#include "service/admin.h"
#include "service/services.h"
#include "service/unit_file.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"

namespace vyk::service {
namespace {

// Sets an environment variable (empty: unsets) for the life of the object.
class ScopedEnv {
 public:
  // The old value is read before anything changes, so the destructor can put it back; an empty
  // value unsets the variable, so a test cannot set it to the empty string.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old, had_ = true;
    if (value.empty()) ::unsetenv(name);
    else ::setenv(name, value.c_str(), 1);
  }
  // A variable that was not set before is unset again instead of being left empty.
  ~ScopedEnv() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; every use here passes a string
  // literal.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// With options the unit gains an Environment= line holding the data directory in quotes and is
// wanted by default.target.
TEST(UserUnits, TextIsWantedByDefaultTargetAndCarriesTheDataDirectory) {
  UnitOptions user;
  user.wantedBy = "default.target";
  user.dataDirectory = "/home/ann/vyk demo/";
  EXPECT_EQ(ServiceUnitText("Vyk SMS Gateway Lite Edition", "/opt/vyk/gatesvc", user),
            "[Unit]\n"
            "Description=Vyk SMS Gateway Lite Edition\n"
            "\n"
            "[Service]\n"
            "Type=simple\n"
            "ExecStart=\"/opt/vyk/gatesvc\"\n"
            "Environment=\"VYKSMS_DATA_DIR=/home/ann/vyk demo/\"\n"
            "\n"
            "[Install]\n"
            "WantedBy=default.target\n");
  // '%' is a specifier, '"' and '\' are escaped, '$' is not expanded in Environment=.
  user.dataDirectory = "/d/50%\"$x\\/";
  // Traced: "/d/50%\"$x\\/" gives "/d/50%%", then "\"" for the quote, "$x" unchanged, and "\\\\"
  // for the backslash.
  EXPECT_NE(
      ServiceUnitText("n", "/a", user).find("Environment=\"VYKSMS_DATA_DIR=/d/50%%\\\"$x\\\\/\"\n"),
      std::string::npos);
  user.dataDirectory = "/d\n[Service]\nUser=root/";
  EXPECT_EQ(ServiceUnitText("n", "/a", user), "") << "a line break cannot be written";
}

// An absolute XDG_CONFIG_HOME wins and gets "systemd/user/" appended.
TEST(UserUnits, DirectoryFollowsXdgConfigHomeThenHome) {
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/tmp/cfg");
    ScopedEnv home("HOME", "/home/ann");
    EXPECT_EQ(UserUnitDirectory(), "/tmp/cfg/systemd/user/");
  }
  {
    ScopedEnv config("XDG_CONFIG_HOME", "relative/cfg");  // not a full path: ignored
    // The trailing slash on HOME does not produce a double slash before ".config".
    ScopedEnv home("HOME", "/home/ann/");
    EXPECT_EQ(UserUnitDirectory(), "/home/ann/.config/systemd/user/");
  }
  {
    ScopedEnv config("XDG_CONFIG_HOME", "");
    ScopedEnv home("HOME", "");
    std::string dir = UserUnitDirectory();  // from the password database
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    // The last 22 characters are exactly "/.config/systemd/user/".
    EXPECT_EQ(dir.substr(dir.size() - 22), "/.config/systemd/user/");
  }
  test::TempDir t;
  // Missing parent directories are created too, and a path that runs through a regular file fails.
  EXPECT_EQ(CreateUnitDirectory(t / "a/b/systemd/user/"), 0);
  EXPECT_TRUE(config::FileExists(t / "a/b/systemd/user"));
  EXPECT_EQ(CreateUnitDirectory(t / "a/b/systemd/user/"), 0) << "already there";
  test::WriteFile(t / "file", "x");
  EXPECT_NE(CreateUnitDirectory(t / "file/"), 0);
}

// Each test starts on the system manager with a data directory and elevation program inside its
// own temporary directory; TearDown switches back and resets the setup, so no later test sees user
// mode.
class UserManagerMode : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceSetup s;
    s.dataDirectory = dir / "data/";
    s.elevationProgram = dir / "pkexec-stand-in-never-run";
    SetServiceSetup(s);
  }
  void TearDown() override {
    UseUserManager(false);
    SetServiceSetup(ServiceSetup{});
  }
  test::TempDir dir;
  test::ScriptedInteraction ui;
  // Declared after ui, so it is built after it and torn down first, routing every message into ui
  // meanwhile.
  ScopedUi scope{ui};
};

// Switching modes changes the bus and the unit directory together, in both directions.
TEST_F(UserManagerMode, SwitchesBusUnitsRightsAndElevation) {
  ScopedEnv config("XDG_CONFIG_HOME", dir / "cfg");
  EXPECT_EQ(CurrentManagerBus(), ManagerBus::System);
  EXPECT_EQ(CurrentServiceSetup().unitDirectory, "/etc/systemd/system/");
  UseUserManager(true);
  EXPECT_EQ(CurrentManagerBus(), ManagerBus::User);
  EXPECT_EQ(CurrentServiceSetup().unitDirectory, dir / "cfg/systemd/user/");
  EXPECT_TRUE(IsAdministrator()) << "the user's own manager needs no root";
  // In user mode elevation is refused without showing any message.
  EXPECT_FALSE(OfferElevation(false, "/STARTSERVICE")) << "never offered";
  EXPECT_TRUE(ui.messages.empty());
  // The elevated copy is told the data directory, never the user's manager: it runs as
  // root under pkexec, which refuses --user-services.
  EXPECT_EQ(ElevatedCommand("/MODEMTEST"),
            (std::vector<std::string>{OwnExecutable(), "--data-dir", dir / "data/",
                                      "--relay-messages", "/MODEMTEST"}));
  UseUserManager(false);
  EXPECT_EQ(CurrentManagerBus(), ManagerBus::System);
  EXPECT_EQ(CurrentServiceSetup().unitDirectory, "/etc/systemd/system/");
  // The elevated command is the same in both modes.
  EXPECT_EQ(ElevatedCommand("/STOPSERVICE"),
            (std::vector<std::string>{OwnExecutable(), "--data-dir", dir / "data/",
                                      "--relay-messages", "/STOPSERVICE"}));
}

// The runtime directory points at an empty temporary directory and the session bus address is
// unset, so no user bus can be found.
TEST_F(UserManagerMode, WithoutAUserManagerEveryOperationSaysSoOnce) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());  // holds no bus
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "");
  ScopedEnv config("XDG_CONFIG_HOME", dir / "cfg");
  UseUserManager(true);
  EXPECT_NE(ServiceManagerProblem().find("the user's service manager cannot be reached"),
            std::string::npos);
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*run)();
  } cases[] = {
      {"install", [] { EXPECT_FALSE(InstallServices(false)); }},
      {"stop", [] { StopServices(false); }},
      {"start", [] { StartServices(false); }},
      {"restart", [] { RestartServices(true); }},
  };
  // Messages are cleared per case so each operation must show exactly one error of its own.
  for (const Case& c : cases) {
    ui.messages.clear();
    c.run();
    ASSERT_EQ(ui.messages.size(), 1u) << c.name;
    EXPECT_EQ(ui.messages[0].text.rfind("The user's service manager cannot be reached (", 0), 0u)
        << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find("without --user-services"), std::string::npos);
    EXPECT_EQ(ui.messages[0].icon, Icon::Error);
  }
  // Install stops before creating the unit directory.
  EXPECT_FALSE(config::FileExists(dir / "cfg")) << "no unit written";
  EXPECT_FALSE(IsGatewayInstalled());
}

}  // namespace
}  // namespace vyk::service
