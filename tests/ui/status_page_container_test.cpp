// The Status page against a real systemd (inside the test container, as root): "Run as a
// service" installs and starts the simulators, Stop stops them, clearing the box removes
// them; an apply while the gateway runs asks the restart question within about a second.
#include "monitor/status_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <string>

#include "sheet/change_protocol.h"
#include "service/services.h"
#include "container_support.h"
#include "support/scripted_interaction.h"
#include "ui_support.h"

namespace vyk::ui {
namespace {

using namespace std::chrono_literals;
using test::Find;

class StatusPageContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RemoveServiceUnits();
    service::ServiceSetup setup;
    setup.pollInterval = 100ms;
    setup.restartPause = 200ms;
    service::SetServiceSetup(setup);
    app::ClearFlags();
  }
  void TearDown() override { test::RemoveServiceUnits(); }

  // Ticks the page until the state line reads `text`.
  bool StateBecomes(StatusPage& page, const QString& text) {
    return test::WaitUntil([&] {
      page.Tick();
      return Find<QLabel>(&page, "serviceStateText")->text() == text;
    }, 20s);
  }

  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

TEST_F(StatusPageContainerTest, RunAsAServiceStartStopAndRemove) {
  StatusPage page;
  page.Initialise();
  EXPECT_EQ(Find<QLabel>(&page, "serviceStateText")->text(), "Service is NOT Installed");
  QCheckBox* box = Find<QCheckBox>(&page, "runAsServiceCheck");
  box->click();
  ASSERT_TRUE(StateBecomes(page, "Service is Active"));
  EXPECT_EQ(test::Shell("systemctl is-active VykSMS.service VykMMSC.service"), "active\nactive");
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(Find<QPushButton>(&page, "stopServiceButton")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(&page, "startServiceButton")->isEnabled());

  Find<QPushButton>(&page, "stopServiceButton")->click();
  ASSERT_TRUE(StateBecomes(page, "Service is NOT Active"));
  EXPECT_TRUE(Find<QPushButton>(&page, "startServiceButton")->isEnabled());

  port.Script({Answer::Yes});
  box->click();
  ASSERT_TRUE(StateBecomes(page, "Service is NOT Installed"));
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(test::Shell("systemctl show -P LoadState VykSMS.service"), "not-found");
  EXPECT_EQ(port.Texts(), std::vector<std::string>{"Are you sure?"});
}

TEST_F(StatusPageContainerTest, ApplyWhileTheGatewayRunsAsksToRestartWithinASecond) {
  ASSERT_EQ(service::InstallServices(1), 1);
  StatusPage page;
  page.Initialise();
  ASSERT_TRUE(StateBecomes(page, "Service is Active"));
  app::Flags().configChanged = true;
  ASSERT_TRUE(page.Apply());
  port.Script({Answer::No});
  // The page's own one-second timer asks.
  EXPECT_TRUE(test::WaitUntil([&] { return !port.messages.empty(); }, 1500ms));
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].text, std::string(app::kRestartQuestion));
  EXPECT_TRUE(port.messages[0].owned);
  EXPECT_TRUE(app::Flags().restartPending);  // declined: asked again when the Console closes
  test::ProcessEvents(1500);
  EXPECT_EQ(port.messages.size(), 1u);       // and not every second meanwhile
}

}  // namespace
}  // namespace vyk::ui
