/*
 * Shows one received MMS: its header as read-only text and its content objects as a selectable
 * list. The constructor loads the details once, fills both views and lays them out in dialog units
 * of the window font. The View button and a double-click both call ViewSelected, which passes the
 * selected object to store::ViewContentObject. ShowMmsDetailsDialog runs the dialog modally.
 */
#include "store/mms_details_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "interaction/named_widgets_qt.h"
#include "store/dialog_units_qt.h"
#include "store/display_text_qt.h"

namespace vyk::ui {

namespace {

// The header as the user reads it: line breaks of any kind shown as line breaks.
QString HeaderForDisplay(const std::string& bytes) {
  QString text = DisplayText(bytes);
  // CRLF is replaced before any lone CR, so a Windows line end becomes one break rather than two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text;
}

}  // namespace

MmsDetailsDialog::MmsDetailsDialog(const std::string& headerPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      details_(store::LoadMmsDetails(headerPath)) {
  setObjectName("mmsDetailsDialog");
  setWindowTitle("MMS Message Details");
  // The template's sizes, in dialog units of the window's font.
  const DialogUnits du(fontMetrics());
  auto dx = [&du](int units) { return du.X(units); };
  auto dy = [&du](int units) { return du.Y(units); };

  header_ = Named(new QPlainTextEdit(this), "headerView");
  header_->setReadOnly(true);
  header_->setLineWrapMode(QPlainTextEdit::NoWrap);
  header_->setPlainText(HeaderForDisplay(details_.headerText));
  // Moves the cursor to the start, so the view opens scrolled to the top of the header.
  header_->moveCursor(QTextCursor::Start);
  header_->setFixedSize(dx(280), dy(150));
  Spoken(header_, "Message header");

  objects_ = Named(new QListWidget(this), "contentObjectList");
  objects_->setSelectionMode(QAbstractItemView::SingleSelection);
  objects_->setFixedSize(dx(200), dy(70));
  Spoken(objects_, "Content objects", "Name and type of each part of the message");
  // Each line shows the name and type; the location behind the tab stays out of view.
  for (const store::ContentObject& object : details_.objects) {
    // Only the name and type before the tab are shown; the full location goes into the tooltip.
    std::string shown = object.text.substr(0, object.text.find('\t'));
    auto* item = new QListWidgetItem(DisplayLine(shown), objects_);
    item->setToolTip(DisplayText(object.location));
  }
  // selected is 0 whenever there is an object, so the first row starts as current.
  if (details_.selected >= 0) objects_->setCurrentRow(details_.selected);

  QPushButton* view = Spoken(Button(this, "&View", "viewObjectButton"), "View content object");
  // With autoDefault off, Enter keeps going to OK, the default button, even while View has focus.
  view->setAutoDefault(false);
  QPushButton* ok = Button(this, "OK", "okButton");
  QPushButton* cancel = Button(this, "Cancel", "cancelButton");
  ok->setDefault(true);
  connect(view, &QPushButton::clicked, this, &MmsDetailsDialog::ViewSelected);
  // The clicked item is ignored; ViewSelected works from the current row, which the double-click
  // has just set.
  connect(objects_, &QListWidget::itemDoubleClicked, this, [this] { ViewSelected(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* objectsRow = new QHBoxLayout();
  objectsRow->addWidget(objects_);
  auto* viewColumn = new QVBoxLayout();
  viewColumn->addWidget(view);
  viewColumn->addStretch();
  objectsRow->addSpacing(dx(15));
  objectsRow->addLayout(viewColumn);
  objectsRow->addStretch();

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addSpacing(dx(20));
  buttons->addWidget(cancel);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  QLabel* headerLabel = Label(this, "&Message Header:", "headerLabel");
  headerLabel->setBuddy(header_);
  QLabel* objectsLabel = Label(this, "&Content Objects:", "contentObjectsLabel");
  objectsLabel->setBuddy(objects_);
  layout->addWidget(headerLabel);
  layout->addWidget(header_);
  layout->addSpacing(dy(2));
  layout->addWidget(objectsLabel);
  layout->addLayout(objectsRow);
  layout->addSpacing(dy(4));
  layout->addLayout(buttons);
  // The dialog takes the layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setTabOrder(header_, objects_);
  setTabOrder(objects_, view);
  setTabOrder(view, ok);
  setTabOrder(ok, cancel);
}

void MmsDetailsDialog::ViewSelected() {
  int row = objects_->currentRow();
  // List rows match details_.objects one to one and in order, because every object was added as
  // one item.
  if (row < 0 || static_cast<std::size_t>(row) >= details_.objects.size()) return;
  // A row can be current without being selected, for example after a Ctrl-click deselects it; in
  // that case nothing is opened.
  if (!objects_->item(row)->isSelected()) return;
  store::ViewContentObject(details_.objects[static_cast<std::size_t>(row)]);
}

int ShowMmsDetailsDialog(const std::string& headerPath, QWidget* parent) {
  // exec returns QDialog::Accepted (1) after accept and Rejected (0) after reject or close.
  MmsDetailsDialog dialog(headerPath, parent);
  return dialog.exec();
}

}  // namespace vyk::ui
