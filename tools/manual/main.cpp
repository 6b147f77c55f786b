// vyk-manual: renders the user manual from its Markdown source to a PDF.
//
//   vyk-manual MANUAL.md SCREENSHOT_DIR OUTPUT.pdf [ICON.svg]
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "manual_pdf.h"

namespace {

// Qt's note that a build machine's root has no runtime directory says nothing about the
// manual; everything else goes out as usual.
QtMessageHandler defaultHandler = nullptr;
void Messages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains("XDG_RUNTIME_DIR")) return;
  defaultHandler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: vyk-manual MANUAL.md SCREENSHOT_DIR OUTPUT.pdf [ICON.svg]\n");
    return 2;
  }
  // Fonts and images need a GUI application, never a display.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  defaultHandler = qInstallMessageHandler(Messages);
  QGuiApplication app(argc, argv);
  vyk::manual::PdfInput input;
  input.markdownPath = QString::fromLocal8Bit(argv[1]);
  input.imageDir = QString::fromLocal8Bit(argv[2]);
  input.outputPath = QString::fromLocal8Bit(argv[3]);
  if (argc == 5) input.iconPath = QString::fromLocal8Bit(argv[4]);
  QString error;
  if (!vyk::manual::WriteManualPdf(input, error)) {
    std::fprintf(stderr, "vyk-manual: %s\n", qPrintable(error));
    return 1;
  }
  return 0;
}
