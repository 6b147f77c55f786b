// Every window the Console opens, read through Qt's accessibility interface as a screen reader
// reads it: each focusable control has a name of its own within its window; what one screen
// shows at once (a window, a tab of the main sheet, a step of the wizard) has no two mnemonics
// on the same letter, a mnemonic on every button and on every label of an input, a buddy for
// every such label, and a Tab order that follows the reading order.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWizard>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

#include "app/main_sheet_dialog.h"
#include "app/page_catalog_qt.h"
#include "app/setup_wizard_dialog.h"
#include "companion/vykaccounts.h"
#include "config/paths.h"
#include "interaction/interaction_qt.h"
#include "interaction/secret_field_widget.h"
#include "interaction/text_viewer_dialog.h"
#include "interaction/wait_dialog.h"
#include "monitor/counter_chart_dialog.h"
#include "monitor/event_log_dialog.h"
#include "pages/add_modem_dialog.h"
#include "pages/command_editor_dialog.h"
#include "pages/mm7_dialog.h"
#include "pages/operator_chooser_dialog.h"
#include "pages/operator_presets.h"
#include "pages/user_editor_dialog.h"
#include "sheet/change_protocol.h"
#include "store/list_window_dialog.h"
#include "store/mms_details_dialog.h"
#include "support/process_data_dir.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/ui_support.h"

namespace vyk::ui {
namespace {

namespace fs = std::filesystem;

// How a control is named in a report: its object name and class.
std::string Who(const QWidget* w) {
  std::string who = w->objectName().toStdString() + " (" + w->metaObject()->className() + ")";
  if (w->objectName().isEmpty() && w->parentWidget())
    who += " in " + w->parentWidget()->objectName().toStdString();
  return who;
}

// Widgets of the window itself: not those of another top-level window parented to it (a
// combo box's popup) and not the parts Qt draws a composite control with (scroll bars and
// viewports take no focus; an editable combo box's edit is kept, a screen reader reaches it).
bool InWindow(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w; p && p != window; p = p->parentWidget())
    if (p->isWindow()) return false;
  return true;
}

bool QtsOwnButton(const QWidget* w) {
  // The clear button of an edit, the scroll buttons of a tab bar.
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<const QLineEdit*>(p) || qobject_cast<const QTabBar*>(p)) return true;
  return false;
}

QString Name(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(QAccessible::Name).trimmed() : QString();
}

bool Focusable(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a && a->state().focusable;
}

bool IsInput(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// The letter a text underlines (Alt+letter), lower case; empty without one.
QString Mnemonic(const QString& text) {
  QKeySequence key = QKeySequence::mnemonic(text);
  if (key.isEmpty()) return {};
  return QKeySequence(key[0].key()).toString().toLower();
}

// The first widget of a layout item, looking into nested layouts.
QWidget* FirstWidget(QLayoutItem* item) {
  if (!item) return nullptr;
  if (QWidget* w = item->widget()) return w;
  if (QLayout* l = item->layout())
    for (int i = 0; i < l->count(); ++i)
      if (QWidget* w = FirstWidget(l->itemAt(i))) return w;
  return nullptr;
}

// The layout that holds `w` as an item of its own, searched from `layout` down.
QLayout* LayoutHolding(QLayout* layout, QWidget* w) {
  if (!layout) return nullptr;
  if (layout->indexOf(w) >= 0) return layout;
  for (int i = 0; i < layout->count(); ++i)
    if (QLayout* inner = layout->itemAt(i)->layout())
      if (QLayout* found = LayoutHolding(inner, w)) return found;
  return nullptr;
}

// What a label stands before in its layout: the field of its form row (or the row under a
// label that spans the form), the next cell of its grid row, the next item of its box.
QWidget* ControlAfter(QLabel* label) {
  QWidget* parent = label->parentWidget();
  QLayout* layout = parent ? LayoutHolding(parent->layout(), label) : nullptr;
  if (!layout) return nullptr;
  if (auto* form = qobject_cast<QFormLayout*>(layout)) {
    int row = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(label, &row, &role);
    if (role == QFormLayout::LabelRole)
      return FirstWidget(form->itemAt(row, QFormLayout::FieldRole));
    if (role == QFormLayout::SpanningRole && row + 1 < form->rowCount()) {
      if (QWidget* w = FirstWidget(form->itemAt(row + 1, QFormLayout::SpanningRole))) return w;
      return FirstWidget(form->itemAt(row + 1, QFormLayout::FieldRole));
    }
    return nullptr;
  }
  if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
    int row, column, rows, columns;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    return FirstWidget(grid->itemAtPosition(row, column + columns));
  }
  for (int i = layout->indexOf(label) + 1; i < layout->count(); ++i)
    if (QWidget* w = FirstWidget(layout->itemAt(i))) return w;
  return nullptr;
}

// One walk's findings.
struct Findings {
  std::vector<std::string> problems;
  int controls = 0;
  int screens = 0;
};

// Names over the whole window, hidden parts included: a screen reader lists them all.
void CheckNames(QWidget* window, const std::string& title, Findings& f) {
  std::map<QString, std::string> seen;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!InWindow(w, window) || !Focusable(w)) continue;
    ++f.controls;
    QString name = Name(w);
    if (name.isEmpty()) {
      f.problems.push_back(title + ": no accessible name: " + Who(w));
      continue;
    }
    auto [it, fresh] = seen.emplace(name.toLower(), Who(w));
    if (!fresh)
      f.problems.push_back(title + ": name \"" + name.toStdString() + "\" twice: " + it->second +
                           ", " + Who(w));
    // A drop-down list's pop-up list is its child for a screen reader, in a window of its own.
    if (qobject_cast<QComboBox*>(w)) {
      QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(w);
      for (int i = 0; i < combo->childCount(); ++i) {
        QAccessibleInterface* part = combo->child(i);
        if (!part || !part->state().focusable ||
            part->object() == static_cast<QComboBox*>(w)->lineEdit())
          continue;
        ++f.controls;
        QString partName = part->text(QAccessible::Name).trimmed();
        if (partName.isEmpty())
          f.problems.push_back(title + ": no accessible name: the list of " + Who(w));
        else if (!seen.emplace(partName.toLower(), "the list of " + Who(w)).second)
          f.problems.push_back(title + ": name \"" + partName.toStdString() +
                               "\" twice, the list of " + Who(w));
      }
    }
  }
}

// The control Tab goes to from `w` (were both enabled).
QWidget* NextTabStop(QWidget* w) {
  for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
    if (n->isVisible() && (n->focusPolicy() & Qt::TabFocus) && !n->focusProxy()) return n;
  return nullptr;
}

// Where a control sits on the screen, in the window's coordinates.
QRect Place(QWidget* w, QWidget* window) {
  return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// What one screen shows at once.
void CheckScreen(QWidget* window, const std::string& screen, Findings& f) {
  ++f.screens;
  auto where = [&screen](const std::string& text) { return screen + ": " + text; };
  std::map<QString, std::string> letters;
  auto note = [&](const QString& text, QWidget* w) {
    QString letter = Mnemonic(text);
    if (letter.isEmpty()) return;
    auto [it, fresh] = letters.emplace(letter, Who(w));
    if (!fresh)
      f.problems.push_back(
          where("mnemonic " + letter.toStdString() + " twice: " + it->second + ", " + Who(w)));
  };
  const QList<QWidget*> shown = [&] {
    QList<QWidget*> list;
    for (QWidget* w : window->findChildren<QWidget*>())
      if (InWindow(w, window) && w->isVisibleTo(window)) list << w;
    return list;
  }();
  // Buttons that a label's mnemonic presses (a check box beside its caption).
  QSet<QWidget*> pressedByLabel;
  for (QWidget* w : shown)
    if (auto* l = qobject_cast<QLabel*>(w))
      if (l->buddy() && !Mnemonic(l->text()).isEmpty()) pressedByLabel.insert(l->buddy());
  for (QWidget* w : shown) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      if (QtsOwnButton(b) || b->text().isEmpty()) continue;
      // Enter presses OK, Escape presses Cancel and Close: they need no letter of their own.
      static const QStringList kKeyed = {"OK", "Cancel", "Close"};
      bool keyed = qobject_cast<QPushButton*>(b) && kKeyed.contains(b->text());
      // A "Show" box belongs to the masked field right before it in the Tab order.
      auto* revealed =
          qobject_cast<QWidget*>(b->property(kRevealedFieldProperty).value<QObject*>());
      bool partOfField = revealed && NextTabStop(revealed) == b;
      if (Mnemonic(b->text()).isEmpty() && !keyed && !pressedByLabel.contains(b) && !partOfField)
        f.problems.push_back(where("button without a mnemonic: " + Who(b)));
      note(b->text(), b);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      QWidget* next = ControlAfter(l);
      // A read-only field is read, not typed into: its label needs a buddy, not a letter.
      QWidget* field = l->buddy() ? l->buddy() : next;
      auto* edit = qobject_cast<QLineEdit*>(field);
      bool readOnly = edit && edit->isReadOnly();
      bool labelsInput = (next && IsInput(next)) || (l->buddy() && Focusable(l->buddy()));
      bool hasMnemonic = !Mnemonic(l->text()).isEmpty() || readOnly;
      if ((hasMnemonic || labelsInput) && !l->buddy())
        f.problems.push_back(
            where("label without a buddy: " + Who(l) + " \"" + l->text().toStdString() + "\""));
      if (labelsInput && !hasMnemonic)
        f.problems.push_back(where("label of an input without a mnemonic: " + Who(l)));
      if (l->buddy() && (!InWindow(l->buddy(), window) || !l->buddy()->isVisibleTo(window)))
        f.problems.push_back(where("buddy not shown with its label: " + Who(l)));
      if (l->buddy()) note(l->text(), l);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) note(tabs->tabText(i), tabs);
    }
  }

  // Tab order: along the focus chain the controls that Tab reaches on this screen go down the
  // window, and left to right within a row; the one step back up is where it wraps around.
  std::vector<QWidget*> chain;
  for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
    if (!InWindow(w, window) || !w->isVisibleTo(window) || !(w->focusPolicy() & Qt::TabFocus))
      continue;
    if (w->focusProxy()) continue;  // Tab lands on the proxy
    bool inner = false;
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
      if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)) inner = true;
    if (!inner) chain.push_back(w);
  }
  int backwards = 0;
  std::string steps;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    QRect a = Place(chain[i], window), b = Place(chain[(i + 1) % chain.size()], window);
    bool above = b.bottom() < a.top();
    bool leftInRow = b.top() <= a.bottom() && a.top() <= b.bottom() && b.right() < a.left();
    if (above || leftInRow) {
      ++backwards;
      steps += " " + chain[i]->objectName().toStdString() + "->" +
               chain[(i + 1) % chain.size()]->objectName().toStdString();
    }
  }
  if (chain.size() > 1 && backwards > 1) {
    std::string all;
    for (QWidget* w : chain) all += " " + w->objectName().toStdString();
    f.problems.push_back(where("Tab goes back" + steps + " |" + all));
  }
}

// A window and the states it is shown in (tabs, steps); a dialog has one.
struct Window {
  std::unique_ptr<QWidget> widget;
  std::vector<std::pair<std::string, std::function<void()>>> screens;
};

Window Single(QWidget* w) {
  return Window{std::unique_ptr<QWidget>(w), {{"", [] {}}}};
}

constexpr const char* kPresets = R"(<?xml version="1.0"?>
<serviceproviders format="2.0">
  <country code="gb">
    <provider><name>Picture Tel</name>
      <gsm><apn value="mms.picture"><usage type="mms"/><mmsc>http://mms.picture/</mmsc></apn></gsm>
    </provider>
  </country>
</serviceproviders>
)";

class AccessibilityWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    app::ClearFlags();
    const std::string& dir = test::ProcessDataDir();
    fs::create_directories(dir + "MMS-IN/M1");
    test::WriteFile(dir + "SMSGW.INI",
                    "[SMSGW]\r\nModem1=usb-Walk_Modem-if00\r\nMMSDir=" + dir + "MMS-IN\r\n");
    config::SetConfigPaths(dir + "SMSGW.INI", dir + "MMSC.INI");
    test::WriteFile(dir + "MMS-IN/M1/text.txt", "hello");
    header = test::WriteFile(dir + "MMS-IN/M1.HDR",
                             "From: +15550001/TYPE=PLMN\r\nSubject: Hi\r\n"
                             "X-VykMMS-Content-Location: M1\\text.txt;text/plain\r\n");
    std::string error;
    ASSERT_TRUE(pages::ParseOperatorPresets(kPresets, presets, error)) << error;
  }

  std::string header;
  pages::OperatorPresets presets;
  test::TempDir journal;
  UserRecord user{};
  test::ScriptedInteraction port;
  ScopedUi scoped{port};
};

TEST_F(AccessibilityWalk, EveryWindowTheConsoleOpens) {
  auto message = [](Buttons buttons, Icon icon) {
    Message m;
    m.text = "Exit without saving configuration changes?";
    m.buttons = buttons;
    m.icon = icon;
    return Single(MakeMessageBox(m, nullptr).release());
  };
  // Each window, the control that has the focus when it opens, and how it is made.
  struct Case {
    const char* title;
    const char* firstFocus;  // empty: none (no control)
    std::function<Window()> open;
  };
  const std::vector<Case> windows = {
      {"main sheet", "qt_tabwidget_tabbar",
       [] {
         auto* sheet = new MainSheet(MainSheetPages(), "manual");
         Window w{std::unique_ptr<QWidget>(sheet), {}};
         for (int i = 0; i < sheet->Tabs()->count(); ++i)
           w.screens.emplace_back(sheet->Tabs()->tabText(i).toStdString(),
                                  [sheet, i] { sheet->Tabs()->setCurrentIndex(i); });
         return w;
       }},
      {"setup wizard", "modemCombo",
       [] {
         auto* wizard = new SetupWizard(WizardPages(), "manual");
         Window w{std::unique_ptr<QWidget>(wizard), {}};
         for (int id : wizard->pageIds())
           w.screens.emplace_back(wizard->page(id)->objectName().toStdString(), [wizard, id] {
             wizard->setStartId(id);
             wizard->restart();
           });
         return w;
       }},
      {"Add Modem", "modemCombo", [] { return Single(new AddModemDialog()); }},
      {"modem test", "cancelButton", [] { return Single(new ModemTestDialog()); }},
      {"operator chooser", "countryCombo", [this] { return Single(new OperatorChooser(presets)); }},
      {"MM7 receiver", "serverAddressEdit", [] { return Single(new Mm7Dialog()); }},
      {"user editor", "userNameEdit", [this] { return Single(new UserEditor(user, 0)); }},
      {"command editor", "prefixEdit",
       [] { return Single(new CommandEditor("*\thttp://localhost/\tNo")); }},
      {"outbound SMS list", "messageTable",
       [] { return Single(new ListWindowDialog(store::ListKind::OutboundSms)); }},
      {"outbound MMS list", "messageTable",
       [] { return Single(new ListWindowDialog(store::ListKind::OutboundMms)); }},
      {"received SMS list", "messageTable",
       [] { return Single(new ListWindowDialog(store::ListKind::ReceivedSms)); }},
      {"received MMS list", "messageTable",
       [] { return Single(new ListWindowDialog(store::ListKind::ReceivedMms)); }},
      {"MMS details", "headerView", [this] { return Single(new MmsDetailsDialog(header)); }},
      {"event log", "eventList",
       [this] {
         return Single(new EventLogWindow(
             nullptr, std::make_unique<monitor::EventLogReader>(journal.path())));
       }},
      {"30-day chart", "closeButton", [] { return Single(MakeCounterChart(nullptr)); }},
      {"text viewer", "viewerText",
       [] {
         config::ViewerFile file;
         file.ok = true;
         file.bytes = "From: +420777000111\r\nHello there\r\n";
         file.size = file.bytes.size();
         return Single(new TextViewer("/var/lib/vyksms/SMS-IN/0001.SMS", file));
       }},
      {"wait dialog", "",
       [] {
         auto* d = new WaitDialog();
         d->SetTexts("Please wait...", "Stopping Services...");
         return Single(d);
       }},
      {"question box", "yesButton", [&] { return message(Buttons::YesNoCancel, Icon::Question); }},
      {"error box", "okButton", [&] { return message(Buttons::Ok, Icon::Error); }},
      {"retry box", "retryButton", [&] { return message(Buttons::RetryCancel, Icon::Warning); }},
  };

  Findings all;
  for (const auto& [title, firstFocus, open] : windows) {
    Window w = open();
    // Opened as the Console opens it: shown and activated, the focus on its first control.
    w.widget->show();
    w.widget->activateWindow();
    test::ProcessEvents();
    QWidget* focus = QApplication::focusWidget();
    QString focused = focus && w.widget->isAncestorOf(focus) ? focus->objectName() : QString();
    if (focused != firstFocus)
      all.problems.push_back(std::string(title) + ": opens with the focus on \"" +
                             focused.toStdString() + "\", not on \"" + firstFocus + "\"");
    for (const auto& [screen, show] : w.screens) {
      show();
      test::ProcessEvents();
      CheckScreen(w.widget.get(), std::string(title) + (screen.empty() ? "" : " / " + screen), all);
      // Names as they stand on this screen (a tab bar is named after the page shown); each
      // problem once per window.
      Findings names;
      CheckNames(w.widget.get(), title, names);
      for (const std::string& p : names.problems)
        if (std::find(all.problems.begin(), all.problems.end(), p) == all.problems.end())
          all.problems.push_back(p);
      if (&show == &w.screens.back().second) all.controls += names.controls;
    }
    w.widget->hide();
  }
  std::string report;
  for (const std::string& p : all.problems) report += "\n  " + p;
  EXPECT_TRUE(all.problems.empty())
      << all.problems.size() << " problems in " << windows.size() << " windows (" << all.screens
      << " screens, " << all.controls << " focusable controls):" << report;
  std::cout << "Walked " << windows.size() << " windows, " << all.screens << " screens, "
            << all.controls << " focusable controls.\n";
}

// The fields whose labels leave their purpose open explain it: a tooltip, which a screen
// reader reads as the control's description.
TEST_F(AccessibilityWalk, GuidanceOnTheFieldsWhoseLabelsLeaveThemOpen) {
  MainSheet sheet(MainSheetPages(), "manual");
  for (int i = 0; i < sheet.Tabs()->count(); ++i) sheet.Tabs()->setCurrentIndex(i);
  const struct {
    const char* page;
    std::vector<const char*> controls;
  } explained[] = {
      {"modemPage",
       {"pinEdit", "defaultAccessRadio", "gsmAccessRadio", "gprsAccessRadio", "storageCombo",
        "apnEdit", "apnLoginEdit", "apnPasswordEdit", "wapGatewayEdit", "mmsServerUrlEdit",
        "nonStandardConnectionCheck"}},
      {"serverPage",
       {"webPortEdit", "enableSmppCheck", "smppPortEdit", "enableMm7Check", "mm7PortEdit"}},
      {"twoWayPage",
       {"processSmsCheck", "routeLocalRadio", "localUserCombo", "useCommandsRadio", "charsetCombo",
        "processMmsCheck", "mmsInRadio", "mm7RouteRadio"}},
      {"debugLogsPage", {"gatewayDebugCheck", "mmscDebugCheck", "mmsWapDebugCheck"}},
  };
  for (const auto& [page, controls] : explained) {
    SheetPage* shown = sheet.Page(page);
    ASSERT_NE(shown, nullptr) << page;
    for (const char* name : controls) {
      auto* control = test::Find<QWidget>(shown, name);
      ASSERT_NE(control, nullptr);
      EXPECT_FALSE(control->toolTip().isEmpty()) << name;
      QString description =
          QAccessible::queryAccessibleInterface(control)->text(QAccessible::Description);
      EXPECT_FALSE(description.isEmpty()) << name;
    }
  }
  AddModemDialog dialog;
  EXPECT_FALSE(test::Find<QWidget>(&dialog, "modemPinEdit")->toolTip().isEmpty());
}

}  // namespace
}  // namespace vyk::ui
