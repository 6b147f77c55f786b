// The manual's text document, made from its Markdown source: the title block is taken off
// for the title page, the screenshots it names are loaded and registered as resources, and
// headings, paragraphs, code and tables get the manual's look.
#pragma once

#include <QString>
#include <QStringList>

class QFont;
class QPaintDevice;
class QTextBlock;
class QTextDocument;

namespace vyk::manual {

// What precedes the first chapter: "# Title" and the lines after it.
struct TitleBlock {
  QString title;
  QStringList lines;
};

// Takes the HTML comments out of `markdown`, then splits it into its title block and the
// body that starts at the first "## " heading (the whole text when it has none).
TitleBlock TakeTitleBlock(QString& markdown);

// Fills `doc` with `body`, laid out for `device` on a column `width` device pixels wide.
// An image is looked up by its file name in `imageDir`; one that is not there is left out
// and its name added to `missing`.
void BuildDocument(QTextDocument& doc, const QString& body, const QString& imageDir,
                   QPaintDevice* device, double width, QStringList& missing);

// Whether a block belongs on the same page as the first line of the block after it: a
// heading, or a screenshot with its caption.
bool KeepsWithNext(const QTextBlock& block);

// Keeps "fi", "ff" and the like as letters of their own, so that the PDF's text reads back
// and searches as written (Qt leaves ligatures out for a font with letter spacing).
void NoLigatures(QFont& font);

// Points to device pixels.
double Points(QPaintDevice* device, double points);

}  // namespace vyk::manual
