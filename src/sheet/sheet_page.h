// The common base of every page of the main sheet and the setup wizard. The sheet (or the
// wizard) calls the notifications below; a page reports edits through NoteEdit(), which
// follows the change protocol (app/change_protocol.h).
#pragma once

#include <QWidget>

#include "sheet/change_protocol.h"

class QLabel;

namespace vyk::ui {

// What a page asks of its sheet beyond the change protocol.
class PageHost : public app::PageSheet {
 public:
  virtual bool InWizard() const = 0;
  // Wizard buttons of the current page (ignored by the main sheet).
  virtual void SetWizardButtons(bool back, bool next, bool finish) = 0;
  // Makes this page the current one (after a refused apply).
  virtual void ShowPage(QWidget* page) = 0;
};

class SheetPage : public QWidget {
  Q_OBJECT
 public:
  // `name` becomes the object name ("statusPage").
  SheetPage(const char* name, QWidget* parent = nullptr);

  void AttachHost(PageHost* host) { host_ = host; }
  PageHost* Host() const { return host_; }
  bool InWizard() const { return host_ && host_->InWizard(); }

  // Created: read the settings and start the page's timers. Called once, before first shown.
  virtual void Initialise() {}
  // Becomes the current page.
  virtual void Entered() {}
  // About to be left: false keeps it current.
  virtual bool CanLeave() { return true; }
  // Writes the settings: false when the apply failed (the sheet stays open on this page).
  virtual bool Apply() { return true; }
  // The sheet is about to close by Cancel while this page is current: true lets it close.
  // By default asks "Exit without saving configuration changes?" when there are unsaved
  // changes on any page.
  virtual bool CanCancel();
  // Whether this page holds unsaved changes; by default ConfigChanged.
  virtual bool HasUnsavedChanges() { return app::PageHasUnsavedChanges(); }

  // The wizard's Next and Back (false stays on the page), and Finish (false keeps it open).
  virtual bool WizardNext() { return true; }
  virtual bool WizardBack() { return true; }
  virtual bool WizardFinish() { return true; }
  // Whether the wizard's Next/Finish is usable now.
  virtual bool WizardComplete() const { return true; }

 signals:
  void changed();

 protected:
  // A user edit of a settings control (ignored while the page fills its controls).
  void NoteEdit();
  bool initialising_ = false;

 private:
  PageHost* host_ = nullptr;
};

// Sets a control's text only when it differs from the current one ignoring case; true when
// it wrote. Timers use it so unchanged texts do not flicker.
bool SetTextIfChanged(QLabel* label, const QString& text);

// A label's text in pure red while `alert` holds, in the default colour otherwise. The alert
// is said in words too: a status text (StatusText) adds "(alert)" to its description.
void SetAlert(QLabel* label, bool alert);

// Marks a label as a status text that changes: a screen reader reads the text itself as its
// name and `what` it shows as its description.
void StatusText(QLabel* label, const QString& what);

}  // namespace vyk::ui
