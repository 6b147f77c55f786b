// The main sheet on the Test Message page after a test SMS went out: the request dropped
// into the demo queue, taken out and logged as the gateway does, and the page's refresh
// reading the outcome. The demo has no service manager, so the page is told the services
// run.
#include <QLineEdit>
#include <QTabWidget>

#include <cstdio>
#include <fstream>

#include "app/main_sheet_dialog.h"
#include "app/page_catalog_qt.h"
#include "config/directories.h"
#include "monitor/counters.h"
#include "pages/test_message_page.h"
#include "shots.h"

namespace vyk::shots {

namespace {

pages::ServiceControl DemoServicesRunning() {
  pages::ServiceControl c;
  c.query = [] {
    service::ServiceStates s;
    s.gatewayInstalled = s.gatewayActive = s.mmscInstalled = s.mmscActive = true;
    return s;
  };
  c.install = [](int) { return 1; };
  c.start = [](int) {};
  c.stop = [](int) {};
  return c;
}

void SendAndDeliverSms(ui::TestMessagePage* page) {
  page->SetServiceControl(DemoServicesRunning());
  page->findChild<QLineEdit*>("phoneEdit")->setText("+15551234567");
  page->Tick();
  page->SendSms();
  unsigned number = page->Session().Sms().number;
  std::string name = pages::TestName(number);
  std::remove((config::OutboundSmsQueueDir() + name + ".REQ").c_str());
  monitor::CivilDate d = monitor::LocalToday();
  char log[64];
  std::snprintf(log, sizeof log, "SMSOUT-%04d%02d%02d.LOG", d.year, d.month, d.day);
  std::ofstream(DataDir() + log, std::ios::binary | std::ios::app)
      << "2010-01-27 15:30:00," << name
      << ".REQ,+15551234567,usb-Demo_GSM_Modem_0001-if00-port0,OK\r\n";
  page->Tick();  // sees the request gone and reads the log
  page->Tick();  // a second later the buttons follow
}

}  // namespace

std::vector<Shot> TestMessageShots() {
  return {
      {"main-sheet-test-message", [] { return new ui::MainSheet(ui::MainSheetPages(), "manual"); },
       [](QWidget* w) {
         auto* sheet = static_cast<ui::MainSheet*>(w);
         for (int i = 0; i < sheet->Tabs()->count(); ++i)
           if (sheet->Tabs()->tabText(i) == "Test Message") sheet->Tabs()->setCurrentIndex(i);
         if (auto* page = static_cast<ui::TestMessagePage*>(sheet->Page("testMessagePage")))
           SendAndDeliverSms(page);
       }},
  };
}

}  // namespace vyk::shots
