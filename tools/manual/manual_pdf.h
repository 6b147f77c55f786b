// Writes the manual as a PDF: a title page, the contents, then the chapters with the page
// number in the footer of every page but the title page.
#pragma once

#include <QString>

namespace vyk::manual {

struct PdfInput {
  QString markdownPath;
  QString imageDir;
  QString iconPath;  // the application icon on the title page; may be empty
  QString outputPath;
};

// Returns false with `error` set when the source cannot be read or the PDF not written.
// Images named by the source but missing from the image directory are reported on
// standard error and left out.
bool WriteManualPdf(const PdfInput& input, QString& error);

}  // namespace vyk::manual
