// The Console's own text viewer: message files, control files, SMIL parts and logs are shown
// as text in a read-only window, whatever their names end in (the desktop would pick a
// program by the name: "*.sms" passes for a game-console ROM there).
#pragma once

#include <QDialog>

#include <string>

#include "config/viewer_file.h"

class QPlainTextEdit;

namespace vyk::ui {

class TextViewer : public QDialog {
  Q_OBJECT
 public:
  // A window, not modal, that deletes itself when closed; the title is the file's name.
  TextViewer(const std::string& path, const config::ViewerFile& file, QWidget* parent = nullptr);

  // The text as shown: UTF-8 with each invalid sequence as U+FFFD, line ends as "\n", and
  // for a file shown only in part a first line that says so.
  static QString ShownText(const config::ViewerFile& file);
};

// Opens the viewer on a file, or shows one box (owned by the current window) that names the
// file and says why it cannot be shown. True when the window opened.
bool OpenTextViewer(const std::string& path);

}  // namespace vyk::ui
