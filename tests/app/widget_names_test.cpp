// The object names of the windows: every control carries a name in lowerCamelCase, unique
// within its window, so that a test or the screenshot program that finds a control by name
// finds that control and no other.
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>

#include <map>
#include <memory>

#include "app/main_sheet_dialog.h"
#include "app/page_catalog_qt.h"
#include "app/setup_wizard_dialog.h"
#include "companion/vykaccounts.h"
#include "interaction/wait_dialog.h"
#include "monitor/counter_chart_dialog.h"
#include "monitor/event_log_dialog.h"
#include "pages/add_modem_dialog.h"
#include "pages/command_editor_dialog.h"
#include "pages/mm7_dialog.h"
#include "pages/operator_chooser_dialog.h"
#include "pages/user_editor_dialog.h"
#include "sheet/change_protocol.h"
#include "store/list_window_dialog.h"
#include "store/mms_details_dialog.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

// Qt's own parts: the widgets inside a composite control (a scroll area's viewport and
// scroll bars, a combo box's list, a tab bar's buttons, an edit's clear button), the frames a
// wizard lays its pages in, and whatever Qt names itself.
bool QtsOwn(const QWidget* w, const QWidget* window) {
  if (w->objectName().startsWith("qt_") || w->objectName().startsWith("__qt")) return true;
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QComboBox*>(p) ||
        qobject_cast<const QTabBar*>(p) || qobject_cast<const QLineEdit*>(p))
      return true;
  const QMetaObject* type = w->metaObject();
  return w->objectName().isEmpty() &&
         (type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject);
}

// A name in lowerCamelCase, and more than a control number (id followed by digits).
bool Readable(const QString& name) {
  static const QRegularExpression lowerCamelCase("^[a-z][a-z0-9]*([A-Z][a-z0-9]*)*$");
  static const QRegularExpression number("^id[0-9]+$");
  return lowerCamelCase.match(name).hasMatch() && !number.match(name).hasMatch();
}

// Checks `window` and every control in it; returns how many controls were checked.
int ExpectNamed(QWidget* window) {
  const std::string where = window->objectName().toStdString();
  EXPECT_TRUE(Readable(window->objectName())) << "window \"" << where << "\"";
  std::map<QString, int> seen;
  int checked = 0;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (QtsOwn(w, window)) continue;
    ++checked;
    const QString name = w->objectName();
    EXPECT_TRUE(Readable(name)) << where << ": " << w->metaObject()->className() << " named \""
                                << name.toStdString() << "\"";
    if (++seen[name] == 2)
      ADD_FAILURE() << where << ": more than one control named " << name.toStdString();
  }
  return checked;
}

class WidgetNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { app::ClearFlags(); }
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

TEST_F(WidgetNamesTest, TheMainSheetWithEveryPage) {
  MainSheet sheet(MainSheetPages(), "manual");
  // Every page in the sheet's window, made as the sheet makes them when their tabs are first
  // shown (switching tabs would run the pages' checks on leaving).
  std::vector<SheetPageEntry> pages = MainSheetPages();
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (!sheet.Page(pages[i].name)) pages[i].make(sheet.Tabs()->widget(static_cast<int>(i)));
  for (const SheetPageEntry& e : pages)
    EXPECT_EQ(sheet.findChildren<SheetPage*>(e.name).size(), 1u) << e.name;
  EXPECT_GT(ExpectNamed(&sheet), 100);
}

TEST_F(WidgetNamesTest, TheSetupWizardWithEveryStep) {
  SetupWizard wizard(WizardPages(), "manual");
  for (const WizardPageEntry& e : WizardPages()) EXPECT_GE(wizard.PageId(e.name), 0) << e.name;
  EXPECT_GT(ExpectNamed(&wizard), 50);
}

TEST_F(WidgetNamesTest, TheDialogs) {
  test::TempDir journal;
  UserRecord user{};
  pages::OperatorPresets presets;
  std::vector<std::unique_ptr<QWidget>> dialogs;
  dialogs.emplace_back(new WaitDialog());
  dialogs.emplace_back(new ModemTestDialog());
  dialogs.emplace_back(new AddModemDialog());
  dialogs.emplace_back(new OperatorChooser(presets));
  dialogs.emplace_back(new CommandEditor("*\thttp://localhost/\tNo"));
  dialogs.emplace_back(new Mm7Dialog());
  dialogs.emplace_back(new UserEditor(user, 0));
  dialogs.emplace_back(new ListWindowDialog(store::ListKind::OutboundSms));
  dialogs.emplace_back(new MmsDetailsDialog(journal / "absent.hdr"));
  dialogs.emplace_back(
      new EventLogWindow(nullptr, std::make_unique<monitor::EventLogReader>(journal.path())));
  dialogs.emplace_back(MakeCounterChart(nullptr));
  for (const auto& d : dialogs) EXPECT_GT(ExpectNamed(d.get()), 0) << d->objectName().toStdString();
}

}  // namespace
}  // namespace vyk::ui
