// The four message list windows with rows, the MMS details dialog and the text viewer. Their demo
// messages are written when the first of these windows is made, so the other windows' shots show
// the demo data directory as it was.
#include <QLineEdit>
#include <QTableView>

#include <filesystem>
#include <fstream>

#include "interaction/text_viewer_dialog.h"
#include "shots.h"
#include "store/list_window_dialog.h"
#include "store/list_window_logic.h"
#include "store/mms_details_dialog.h"

namespace vyk::shots {

namespace {

namespace fs = std::filesystem;

void Write(const std::string& name, const std::string& content) {
  fs::path p = DataDir() + name;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

void FillStoreDemoData() {
  static bool done = false;
  if (done) return;
  done = true;
  // Outbound MMS queue: a message with several recipients, one in retry.
  Write("VASPQ/MMS00017.MMS", "x");
  Write("VASPQ/MMS00017.INI",
        "[Routing]\r\nSenderAddress=+15551230100\r\nRetryCount=0\r\n[Recipients]\r\n"
        "1=+15557770001/TYPE=PLMN\r\n2=+15557770002/TYPE=PLMN\r\n3=anna@example.com\r\n");
  Write("VASPQ/MMS00018.MMS", "x");
  Write("VASPQ/MMS00018.INI",
        "[Routing]\r\nSenderAddress=+15551230101\r\nRetryCount=3\r\n"
        "LastErrorInfo=HTTP 503 from MMSC\r\n[Recipients]\r\n1=+15557770003/TYPE=PLMN\r\n");
  // Received SMS: plain text, 7-bit and UCS-2 bodies; one still queued for routing.
  Write("SMS-IN/COM1-/00000101.SMS",
        "[SMS-IN]\r\nSender=+15557770001\r\nPhoneNumber=+15551230100\r\nData=Running 10 min late, "
        "start without me\r\n");
  Write("SMS-IN/COM1-/00000102.SMS",
        "[SMS-IN]\r\nSender=+15557770002\r\nPhoneNumber=+15551230100\r\nbinary=1\r\ndcs=00\r\n"
        "Data=D4F29C0E\r\n");
  Write("SMS-IN/COM1-/00000103.SMS",
        "[SMS-IN]\r\nSender=+79161234567\r\nPhoneNumber=+15551230100\r\nbinary=1\r\ndcs=08\r\n"
        "Data=041F04400438043204350442002C0020043C043804400021\r\n");
  Write("SMS-IN/00000104.IN",
        "[SMS-IN]\r\nSender=+15557770004\r\nPhoneNumber=+15551230100\r\nData=STATUS\r\n");
  Write("SMS-IN/00000105.SMS",
        "[SMS-IN]\r\nSender=+15557770005\r\nPhoneNumber=+15551230100\r\nData=Order 4471 received, "
        "thanks\r\n");
  // Received MMS: header files and their content directories.
  Write("MMS-IN/M0000042/image.jpg", "jpeg");
  Write("MMS-IN/M0000042/pres.smil", "<smil/>");
  Write("MMS-IN/M0000042/text1", "Greetings from the lake!");
  Write("MMS-IN/M0000042.HDR",
        "X-Mms-Message-Type: m-retrieve-conf\r\nFrom: +15557770001/TYPE=PLMN\r\n"
        "To: +15551230100/TYPE=PLMN\r\nSubject: Holiday photo\r\n"
        "Date: Wed, 27 Jan 2010 15:30:00 +0000\r\nContent-Type: "
        "application/vnd.wap.multipart.related\r\n"
        "X-VykMMS-Content-Location: M0000042\\pres.smil;application/smil\r\n"
        "X-VykMMS-Content-Location: M0000042\\image.jpg;image/jpeg\r\n"
        "X-VykMMS-Content-Location: M0000042\\text1;text/plain; charset=utf-8\r\n");
  Write("MMS-IN/M0000043/card.vcf", "BEGIN:VCARD");
  Write("MMS-IN/M0000043.HDR",
        "From: anna@example.com\r\nTo: +15551230100/TYPE=PLMN\r\nSubject: My new number\r\n"
        "X-VykMMS-Content-Location: M0000043\\card.vcf;text/x-vcard\r\n");
}

// A list window; `filter` typed into its filter field first.
Shot ListShot(const char* name, store::ListKind kind, int selectRow, const char* filter = "") {
  return {name,
          [kind] {
            FillStoreDemoData();
            return new ui::ListWindowDialog(kind);
          },
          [selectRow, filter](QWidget* w) {
            auto* list = static_cast<ui::ListWindowDialog*>(w);
            if (*filter) list->findChild<QLineEdit*>("filterEdit")->setText(filter);
            if (selectRow >= 0) list->View()->selectRow(selectRow);
          }};
}

}  // namespace

std::vector<Shot> ViewShots() {
  return {
      ListShot("list-outbound-sms", store::ListKind::OutboundSms, 0),
      ListShot("list-outbound-mms", store::ListKind::OutboundMms, -1),
      ListShot("list-received-sms", store::ListKind::ReceivedSms, 1),
      ListShot("list-received-sms-filter", store::ListKind::ReceivedSms, 0, "+1555777000"),
      ListShot("list-received-mms", store::ListKind::ReceivedMms, 0),
      {"mms-details",
       [] {
         FillStoreDemoData();
         return new ui::MmsDetailsDialog(DataDir() + "MMS-IN/M0000042.HDR");
       },
       nullptr},
      {"text-viewer",
       [] {
         FillStoreDemoData();
         const std::string sms = DataDir() + "SMS-IN/00000105.SMS";
         auto* viewer = new ui::TextViewer(sms, config::ReadViewerFile(sms));
         viewer->resize(560, 260);
         return viewer;
       },
       nullptr},
  };
}

}  // namespace vyk::shots
