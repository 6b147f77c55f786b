#include "app/switches.h"

#include <gtest/gtest.h>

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
}

}  // namespace
}  // namespace vyk::app
