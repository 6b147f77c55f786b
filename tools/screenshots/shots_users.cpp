// The Users page and the user editor, the 2-Way page and the command editor, the MM7
// receiver dialog, over demo accounts and commands.
#include <QTabWidget>

#include <cstring>

#include "app/main_sheet_dialog.h"
#include "app/page_catalog_qt.h"
#include "companion/vykaccounts.h"
#include "config/paths.h"
#include "config/profile.h"
#include "pages/command_editor_dialog.h"
#include "pages/mm7_dialog.h"
#include "pages/mm7_settings.h"
#include "pages/user_editor_dialog.h"
#include "shots.h"

namespace vyk::shots {

namespace {

// The static initializer runs once per process, so the users and ini entries are written once and
// every later call returns the same handle.
std::uint32_t DemoUsers() {
  static std::uint32_t handle = [] {
    std::uint32_t h = 0;
    SMSOpenUserFile(&h, VYK_GENERIC_READ | VYK_GENERIC_WRITE);
    struct Demo {
      const char* name;
      const char* fullName;
      bool smpp;
    } demo[] = {{"alice", "Alice Able", true},
                {"bob", "Bob Brown", false},
                {"carol", "Carol Cole", true},
                {"dispatch", "Dispatch Desk", true},
                {"web", "Web Front Office", false}};
    // Each record starts zeroed before its strings are copied in. Only the SMPP flag differs
    // between users; all share the password, web menu value and allowed address range.
    for (const Demo& d : demo) {
      UserRecord r{};
      std::strcpy(r.UserName, d.name);
      std::strcpy(r.Password, "demo-password");
      std::strcpy(r.FullName, d.fullName);
      r.SmppLoginEnabled = d.smpp ? 1 : 0;
      r.WebMenuOption = 0xB0;
      std::strcpy(r.AllowedAddresses, "192.168.1.0/24");
      SMSAddUser(h, &r);
    }
    const std::string& ini = config::GatewayIniPath();
    // Routes inbound messages for two numbers to the user alice.
    config::WriteProfileString(ini, "Inbound SMS Routing", "alice", "+15551230100,+15551230101");
    config::WriteProfileString(ini, "SMSGW", "ReceiveSMS", "Yes");
    config::WriteProfileString(ini, "SMSGW", "ReceiveMMS", "Yes");
    // A command is three tab-separated fields: keyword, target and a Yes/No flag, the same form
    // the command editor shot is given.
    config::WriteProfileString(
        ini, "SMSGW", "ReceiveSMSCommand1",
        "INFO\thttp://intranet.example/sms?from=@@SENDER@@&text=@@SMS@@\tYes");
    config::WriteProfileString(ini, "SMSGW", "ReceiveSMSCommand2",
                               "*\t/usr/local/bin/sms-log @@SENDER@@ @@FULLSMS@@\tNo");
    config::WriteProfileString(ini, "SMSGW", "ReceiveSMSCommand3",
                               "STOP\thttps://crm.example/unsubscribe?n=@@SENDER@@\tYes");
    return h;
  }();
  return handle;
}

// Unlike ShowTab, this selects the tab while building, before the sheet is shown, and writes the
// demo users first so the pages read them.
std::function<QWidget*()> SheetOn(const char* tab) {
  return [tab] {
    DemoUsers();
    auto* sheet = new ui::MainSheet(ui::MainSheetPages(), "manual");
    for (int i = 0; i < sheet->Tabs()->count(); ++i)
      if (sheet->Tabs()->tabText(i) == tab) sheet->Tabs()->setCurrentIndex(i);
    return sheet;
  };
}

}  // namespace

std::vector<Shot> UsersShots() {
  return {
      {"main-sheet-users", SheetOn("Users"), nullptr},
      {"user-editor",
       [] {
         // Alice's stored record is read into r, and the editor gets the same handle for the demo
         // user file.
         std::uint32_t h = DemoUsers();
         UserRecord r{};
         SMSFindUserRecord(h, "alice", &r);
         return new ui::UserEditor(r, h);
       },
       nullptr},
      {"main-sheet-2way", SheetOn("2-Way"), nullptr},
      {"command-editor",
       [] {
         return new ui::CommandEditor(
             "INFO\thttp://intranet.example/sms?from=@@SENDER@@&text=@@SMS@@\tYes");
       },
       nullptr},
      {"mm7-dialog",
       [] {
         pages::Mm7Choices demo;
         demo.server = "https://mm7.example.com:8443/mm7/receive";
         demo.vaspId = "vyk";
         demo.userName = "gateway";
         demo.password = "demo-password";
         demo.release = "REL-6-MM7-1-0";
         demo.version = "6.2.0";
         // Written before the dialog is built so that it reads these values.
         pages::WriteMm7Settings(demo);
         return new ui::Mm7Dialog();
       },
       nullptr},
  };
}

}  // namespace vyk::shots
