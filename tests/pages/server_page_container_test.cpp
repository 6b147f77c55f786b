// The Server page against a real systemd (inside the test container, as root): its button
// installs and starts the simulators, then stops them, and the state texts follow within
// a second or two.
#include <QLabel>
#include <QPushButton>

#include <chrono>

#include "pages/server_page.h"
#include "service/services.h"
#include "sheet/change_protocol.h"
#include "support/container_support.h"
#include "support/scripted_interaction.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

using namespace std::chrono_literals;
using test::Find;

TEST(ServerPageContainer, ButtonInstallsStartsThenStopsTheServices) {
  test::RemoveServiceUnits();
  service::ServiceSetup setup;
  setup.pollInterval = 100ms;
  service::SetServiceSetup(setup);
  app::ClearFlags();
  test::ScriptedInteraction port;
  ScopedUi scoped(port);
  ServerPage page;
  page.Initialise();
  QLabel* state = Find<QLabel>(&page, "serverStatusText");
  QPushButton* button = Find<QPushButton>(&page, "serviceButton");
  EXPECT_EQ(state->text(), "Not Active");
  EXPECT_EQ(test::VisibleText(button), "Install Service");

  button->click();  // no unsaved changes: installs and starts at once
  EXPECT_EQ(test::Shell("systemctl is-active VykSMS.service VykMMSC.service"), "active\nactive");
  // The page's own one-second timer shows it.
  EXPECT_TRUE(test::WaitUntil(
      [&] { return state->text() == "Active" && test::VisibleText(button) == "Stop Service"; },
      2500ms))
      << state->text().toStdString() << " / " << button->text().toStdString();

  button->click();
  EXPECT_TRUE(test::WaitUntil(
      [&] { return state->text() == "Not Active" && test::VisibleText(button) == "Start Service"; },
      15s))
      << state->text().toStdString() << " / " << button->text().toStdString();
  EXPECT_EQ(test::Shell("systemctl is-active VykSMS.service"), "inactive");
  test::RemoveServiceUnits();
}

}  // namespace
}  // namespace vyk::ui
