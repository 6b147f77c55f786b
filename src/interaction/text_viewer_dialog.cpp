/*
 * Shows a file's bytes as read-only text in a non-modal window that deletes itself when closed.
 * OpenTextViewer reads the file on the GUI thread and opens such a window, or shows an error box
 * instead.
 */
#include "interaction/text_viewer_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "interaction/interaction.h"
#include "interaction/interaction_qt.h"
#include "interaction/named_widgets_qt.h"

namespace vyk::ui {

TextViewer::TextViewer(const std::string& path, const config::ViewerFile& file, QWidget* parent)
    : QDialog(parent, Qt::Window) {
  setObjectName("textViewer");
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  const QString full = QString::fromStdString(path);
  // Takes the part after the last '/'; a path with no slash gives -1 + 1 = 0, so the whole path
  // becomes the title.
  setWindowTitle(full.mid(full.lastIndexOf('/') + 1));
  auto* text = Named(new QPlainTextEdit(this), "viewerText");
  text->setAccessibleName("File text");
  text->setToolTip(full);
  text->setReadOnly(true);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text->setPlainText(ShownText(file));
  auto* buttons = Named(new QDialogButtonBox(QDialogButtonBox::Close, this), "dialogButtons");
  buttons->button(QDialogButtonBox::Close)->setObjectName("closeButton");
  // Close emits rejected, and closing with WA_DeleteOnClose set also deletes the window.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(buttons);
  resize(720, 520);
}

QString TextViewer::ShownText(const config::ViewerFile& file) {
  QString text = QString::fromUtf8(file.bytes.data(), static_cast<qsizetype>(file.bytes.size()));
  text.replace(QChar(0), QChar::ReplacementCharacter);  // a NUL would end the text shown
  // Pairs go first: replacing lone '\r' first would turn each "\r\n" into two line ends.
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  if (file.cut)
    text.prepend(QString("[Only the end of this file is shown: its last %1 MiB of %2 bytes.]\n")
                     .arg(config::kViewerLimit >> 20)
                     .arg(file.size));
  return text;
}

bool OpenTextViewer(const std::string& path) {
  bool opened = false;
  OnGuiThread([&] {
    config::ViewerFile file = config::ReadViewerFile(path);
    if (!file.ok) {
      ShowOwned(config::ViewerProblemText(file.problem), Icon::Error);
      return;
    }
    // No delete follows: the window deletes itself when closed.
    auto* viewer = new TextViewer(path, file, CurrentWindow());
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    opened = true;
  });
  return opened;
}

}  // namespace vyk::ui
