// The MM7 receiver dialog: OK tests the server on a worker thread and writes the route file
// only after the test passed; a failed test keeps the dialog open and writes nothing.
#include "pages/mm7_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "config/fileops.h"
#include "config/profile.h"
#include "loopback.h"
#include "pages/mm7_connect.h"
#include "pages/mm7_settings.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

using test::Find;

// Each test starts with no route file, so a file left by an earlier test can neither satisfy nor
// spoil the checks that nothing was written.
class Mm7DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ::unlink(pages::Mm7RouteIniPath().c_str()); }
  test::ScriptedInteraction port;
  // Declared after port, so port is built before this scope takes it and destroyed after the scope
  // ends.
  ScopedUi scoped{port};
};

TEST_F(Mm7DialogTest, ListsInOrderWithTheDefaultsSelected) {
  Mm7Dialog dialog;
  EXPECT_EQ(dialog.objectName(), "mm7Dialog");
  EXPECT_EQ(dialog.windowTitle(), "Configure MM7 Receiver");
  auto* version = Find<QComboBox>(&dialog, "versionCombo");
  auto* schema = Find<QComboBox>(&dialog, "schemaCombo");
  auto* variation = Find<QComboBox>(&dialog, "variationCombo");
  EXPECT_EQ(version->count(), 18);
  EXPECT_EQ(version->itemText(0), "5.2.0");
  // Index 9 holding 5.11.0 with 5.2.0 at index 0 shows the versions follow numeric order; in text
  // order 5.11.0 would sort ahead of 5.2.0.
  EXPECT_EQ(version->itemText(9), "5.11.0");
  EXPECT_EQ(version->currentText(), "5.3.0");
  EXPECT_EQ(schema->count(), 10);
  EXPECT_EQ(schema->currentText(), "REL-5-MM7-1-2");
  EXPECT_EQ(variation->count(), 5);
  EXPECT_EQ(variation->itemText(2), "Ericsson");
  EXPECT_EQ(variation->currentText(), "None - Use Standard MM7");
  EXPECT_EQ(Find<QLineEdit>(&dialog, "passwordEdit")->echoMode(), QLineEdit::Password);
}

TEST_F(Mm7DialogTest, OkWritesOnlyAfterTheServerAnswered) {
  Mm7Dialog dialog;
  dialog.show();
  auto* server = Find<QLineEdit>(&dialog, "serverAddressEdit");
  auto* ok = Find<QPushButton>(&dialog, "okButton");
  // With the address still empty, OK stops at the first check: a single error box, and no
  // connection is tried.
  ok->click();
  ASSERT_EQ(port.Texts(),
            std::vector<std::string>{"Please define a URL for connecting to the server"});
  EXPECT_EQ(port.messages[0].icon, Icon::Error);

  // A listener opened and closed at once yields a port number that nothing listens on any more.
  int closedPort;
  {
    test::Listener gone;
    closedPort = gone.port();
  }
  server->setText(QString("http://127.0.0.1:%1/mm7").arg(closedPort));
  ok->click();
  // The failure message names only host and port, without the scheme or the path.
  EXPECT_EQ(port.Texts().back(),
            "Unable to connect to server 127.0.0.1:" + std::to_string(closedPort));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(config::FileExists(pages::Mm7RouteIniPath()));

  // The peer accepts the connection but never answers, and that is enough for the test to pass and
  // the dialog to be accepted.
  test::PlainServer peer(test::PlainPeer::kSilent);
  const QString address = QString("http://127.0.0.1:%1/mm7/in").arg(peer.port());
  server->setText(address);
  Find<QComboBox>(&dialog, "variationCombo")->setCurrentText("Ericsson");
  Find<QCheckBox>(&dialog, "stripWhiteSpaceCheck")->setChecked(true);
  ok->click();
  // Still the two boxes from the failures above: success adds none.
  EXPECT_EQ(port.messages.size(), 2u);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const std::string ini = pages::Mm7RouteIniPath();
  EXPECT_EQ(config::ReadProfileString(ini, "VASP", "Server"), address.toStdString());
  // The single variation choice made above sets two keys, the protocol name and mm7DeliverReq.
  EXPECT_EQ(config::ReadProfileString(ini, "VASP", "Protocol"), "EricssonMM7");
  EXPECT_EQ(config::ReadProfileString(ini, "VASP", "mm7DeliverReq"), "Yes");
  EXPECT_EQ(config::ReadProfileString(ini, "VASP", "StripWhiteSpace"), "Yes");

  // Opened again, the dialog shows what was stored.
  Mm7Dialog again;
  EXPECT_EQ(Find<QLineEdit>(&again, "serverAddressEdit")->text(), address);
  EXPECT_EQ(Find<QComboBox>(&again, "variationCombo")->currentText(), "Ericsson");
}

// An empty host is refused even though a peer listens on that port, and the message shows nothing
// before the colon.
TEST_F(Mm7DialogTest, AnAddressWithoutAHostIsRefusedThoughThisMachineListens) {
  test::PlainServer peer(test::PlainPeer::kSilent);
  Mm7Dialog dialog;
  dialog.show();
  const QString address = QString("http://:%1/mm7").arg(peer.port());
  Find<QLineEdit>(&dialog, "serverAddressEdit")->setText(address);
  Find<QPushButton>(&dialog, "okButton")->click();
  ASSERT_EQ(port.Texts(), std::vector<std::string>{"Unable to connect to server :" +
                                                   std::to_string(peer.port())});
  EXPECT_EQ(port.messages[0].icon, Icon::Error);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(config::FileExists(pages::Mm7RouteIniPath()));
}

TEST_F(Mm7DialogTest, ASilentServerTimesOutWhileTheWindowKeepsRunning) {
  test::UnansweredListener listener;
  const int portNumber = listener.port();

  Mm7Dialog dialog;
  dialog.show();
  Find<QLineEdit>(&dialog, "serverAddressEdit")
      ->setText(QString("http://127.0.0.1:%1").arg(portNumber));
  // The 20 ms timer counts ticks while click() waits on the test; a 600 ms wait allows about 30
  // ticks, so requiring 10 shows the window's event loop kept running while the worker thread
  // waited, with room for a slow machine.
  int ticks = 0;
  QTimer painter;
  QObject::connect(&painter, &QTimer::timeout, [&] { ++ticks; });
  painter.start(20);
  // The shorter timeout covers only this click; it is set back to 0 right after, so later tests do
  // not inherit it.
  pages::SetConnectTimeoutForTests(600);
  Find<QPushButton>(&dialog, "okButton")->click();
  pages::SetConnectTimeoutForTests(0);
  ASSERT_EQ(port.Texts(), std::vector<std::string>{"Unable to connect to server 127.0.0.1:" +
                                                   std::to_string(portNumber)});
  EXPECT_GE(ticks, 10) << "the event loop ran during the test";
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(config::FileExists(pages::Mm7RouteIniPath()));
}

}  // namespace
}  // namespace vyk::ui
