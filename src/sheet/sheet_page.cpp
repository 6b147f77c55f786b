/*
 * Implements the base page's part of the change protocol, plus helpers for status labels. Cancel
 * and edits consult both the process-wide flags and the host sheet. The label helpers keep the
 * colour, an "alert" property and a "statusWhat" property in step, so the accessible description
 * follows both.
 */
#include "sheet/sheet_page.h"

#include <QLabel>
#include <QPalette>

namespace vyk::ui {

SheetPage::SheetPage(const char* name, QWidget* parent) : QWidget(parent) { setObjectName(name); }

bool SheetPage::CanCancel() {
  bool unsaved = app::Flags().configChanged || (host_ && host_->HasUnsavedChanges());
  return app::ConfirmCancel(unsaved);
}

void SheetPage::NoteEdit() {
  // Without a host, no edit is recorded and no changed signal is sent.
  if (initialising_ || !host_) return;
  app::NoteEdit(*host_, initialising_);
  emit changed();
}

bool SetTextIfChanged(QLabel* label, const QString& text) {
  // The comparison reads at most 500 characters of the current text, as the page's
  // buffer does.
  if (label->text().left(500).compare(text, Qt::CaseInsensitive) == 0) return false;
  label->setText(text);
  return true;
}

namespace {
constexpr const char* kWhat = "statusWhat";
}

void SetAlert(QLabel* label, bool alert) {
  QPalette p = label->palette();
  QColor want = alert ? QColor(255, 0, 0) : QPalette().color(QPalette::WindowText);
  // Nothing is written when the colour and the stored alert state already match, so a timer
  // calling this every tick causes no repaint.
  if (p.color(QPalette::WindowText) == want && label->property("alert").toBool() == alert) return;
  p.setColor(QPalette::WindowText, want);
  label->setPalette(p);
  label->setProperty("alert", alert);
  QString what = label->property(kWhat).toString();
  // The suffix is added to the stored what, not to the previous description, so repeated alerts
  // never stack it.
  if (!what.isEmpty()) label->setAccessibleDescription(alert ? what + " (alert)" : what);
}

void StatusText(QLabel* label, const QString& what) {
  label->setProperty(kWhat, what);
  // Reading the alert property keeps the suffix when this is called after SetAlert.
  label->setAccessibleDescription(label->property("alert").toBool() ? what + " (alert)" : what);
}

}  // namespace vyk::ui
