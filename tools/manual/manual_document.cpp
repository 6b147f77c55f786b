#include "manual_document.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace vyk::manual {

namespace {

constexpr const char* kFamily = "DejaVu Sans";
constexpr const char* kMonoFamily = "DejaVu Sans Mono";
constexpr double kBodyPoints = 10;
const QColor kHeadingColour(0x1f, 0x3a, 0x5f);
const QColor kCodeBackground(0xf0, 0xf0, 0xf0);
const QColor kRuleColour(0xb0, 0xb0, 0xb0);
// A screenshot is shown a little smaller than on a 96 dpi screen, so that a page holds
// a window and the text about it.
constexpr double kShotScale = 0.9;
// No image is wider than the column or higher than this many points.
constexpr double kMaxImagePoints = 430;

// Block property: keep this block on the page of the next block's first line.
constexpr int kKeepWithNext = QTextFormat::UserProperty + 1;

// Lengths in block, table and image formats are in pixels of a 96 dpi screen; the layout
// scales them to its paint device.
constexpr double Css(double points) { return points * 96.0 / 72.0; }

bool IsCode(const QTextBlock& b) {
  return b.blockFormat().hasProperty(QTextFormat::BlockCodeFence) ||
         b.blockFormat().nonBreakableLines();
}

void StyleHeading(QTextBlock block, bool first) {
  const int level = block.blockFormat().headingLevel();
  QTextBlockFormat bf = block.blockFormat();
  double points = 11;
  switch (level) {
    case 1:
    case 2:
      points = 18;
      bf.setTopMargin(0);
      bf.setBottomMargin(Css(12));
      // Every chapter starts on a page of its own.
      if (!first) bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      break;
    case 3:
      points = 13;
      bf.setTopMargin(Css(14));
      bf.setBottomMargin(Css(5));
      break;
    default:
      bf.setTopMargin(Css(10));
      bf.setBottomMargin(Css(3));
      break;
  }
  QTextCursor(block).setBlockFormat(bf);
  // The size is set outright: the size adjustment that Markdown headings carry would
  // otherwise win over it.
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    QTextFragment f = it.fragment();
    QTextCharFormat cf = f.charFormat();
    cf.clearProperty(QTextFormat::FontSizeAdjustment);
    if (!cf.fontFixedPitch()) cf.setFontFamilies({kFamily});
    cf.setFontPointSize(points);
    cf.setFontWeight(QFont::Bold);
    cf.setForeground(kHeadingColour);
    QTextCursor c(block);
    c.setPosition(f.position());
    c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
    c.setCharFormat(cf);
  }
}

// A fenced code block comes as one block per line: the run gets its margins at its ends.
void StyleCode(QTextBlock block) {
  QTextBlockFormat bf = block.blockFormat();
  bf.setBackground(kCodeBackground);
  bf.setLeftMargin(Css(8));
  bf.setTopMargin(IsCode(block.previous()) ? 0 : Css(2));
  bf.setBottomMargin(IsCode(block.next()) ? 0 : Css(6));
  QTextCursor c(block);
  c.setBlockFormat(bf);
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  QTextCharFormat cf;
  cf.setFontFamilies({kMonoFamily});
  cf.setFontPointSize(8.5);
  c.mergeCharFormat(cf);
}

void StyleParagraph(QTextBlock block) {
  QTextBlockFormat bf = block.blockFormat();
  bf.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
  if (!block.textList()) bf.setBottomMargin(Css(6));
  else bf.setBottomMargin(Css(2));
  QTextCursor(block).setBlockFormat(bf);
}

// Inline code keeps its fixed-pitch font, in the manual's mono family.
void StyleInlineCode(QTextBlock block) {
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    QTextFragment f = it.fragment();
    if (!f.isValid() || !f.charFormat().fontFixedPitch() || f.charFormat().isImageFormat())
      continue;
    QTextCursor c(block);
    c.setPosition(f.position());
    c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
    QTextCharFormat cf;
    cf.setFontFamilies({kMonoFamily});
    cf.setFontPointSize(kBodyPoints - 0.5);
    c.mergeCharFormat(cf);
  }
}

// A caption: the paragraph right after an image, all in italics.
bool IsCaption(const QTextBlock& b) {
  if (!b.isValid() || b.text().trimmed().isEmpty() || b.blockFormat().headingLevel() > 0)
    return false;
  for (auto it = b.begin(); !it.atEnd(); ++it) {
    const QTextCharFormat f = it.fragment().charFormat();
    if (f.isImageFormat() || (!f.fontItalic() && !it.fragment().text().trimmed().isEmpty()))
      return false;
  }
  return true;
}

struct ImageAt {
  int position;
  QTextImageFormat format;
};

void PlaceImages(QTextDocument& doc, const QString& imageDir, QPaintDevice* device, double width,
                 QStringList& missing) {
  std::vector<ImageAt> images;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat())
        for (int i = 0; i < it.fragment().length(); ++i)
          images.push_back(
              {it.fragment().position() + i, it.fragment().charFormat().toImageFormat()});
  // An image's width and height are given in pixels of a 96 dpi screen; the layout scales
  // them to the device.
  const double toScreen = 96.0 / device->logicalDpiX();
  const double maxWidth = width * toScreen;
  const double maxHeight = Css(kMaxImagePoints);
  // From the end, so that a removal leaves the earlier positions as they are.
  for (auto i = images.rbegin(); i != images.rend(); ++i) {
    QTextCursor c(&doc);
    c.setPosition(i->position);
    c.setPosition(i->position + 1, QTextCursor::KeepAnchor);
    const QString name = i->format.name();
    const QString file = QDir(imageDir).filePath(QFileInfo(name).fileName());
    QImage image(file);
    const QTextBlock block = doc.findBlock(i->position);
    const QTextBlock caption = IsCaption(block.next()) ? block.next() : QTextBlock();
    if (image.isNull()) {
      missing << QFileInfo(name).fileName();
      // The image's paragraph goes, and its caption with it.
      const QTextBlock last = caption.isValid() ? caption : block;
      QTextCursor r(&doc);
      r.setPosition(std::max(0, block.position() - 1));
      r.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
      r.removeSelectedText();
      continue;
    }
    doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
    const double w = image.width() * kShotScale;
    const double h = image.height() * kShotScale;
    const double fit = std::min({1.0, maxWidth / w, maxHeight / h});
    QTextImageFormat f = i->format;
    f.setWidth(w * fit);
    f.setHeight(h * fit);
    c.setCharFormat(f);
    QTextBlockFormat bf = c.blockFormat();
    bf.setAlignment(Qt::AlignHCenter);
    bf.setLineHeight(100, QTextBlockFormat::SingleHeight);
    bf.setTopMargin(Css(6));
    bf.setBottomMargin(Css(caption.isValid() ? 3 : 10));
    if (caption.isValid()) bf.setProperty(kKeepWithNext, true);
    c.setBlockFormat(bf);
    if (caption.isValid()) {
      QTextCursor k(caption);
      QTextBlockFormat kf = caption.blockFormat();
      kf.setAlignment(Qt::AlignHCenter);
      kf.setTopMargin(0);
      kf.setBottomMargin(Css(12));
      k.setBlockFormat(kf);
      k.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      QTextCharFormat small;
      small.setFontPointSize(kBodyPoints - 1);
      k.mergeCharFormat(small);
    }
  }
}

void StyleTables(QTextDocument& doc) {
  for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    QTextTableFormat tf = table->format();
    tf.setBorder(Css(0.5));
    tf.setBorderBrush(kRuleColour);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderCollapse(true);
    tf.setCellPadding(Css(3));
    tf.setCellSpacing(0);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // No margin below: one that reaches past the foot of a page makes the layout start the
    // next chapter a page later, leaving a blank page.
    tf.setBottomMargin(0);
    table->setFormat(tf);
    for (int col = 0; col < table->columns(); ++col) {
      QTextTableCell cell = table->cellAt(0, col);
      QTextCharFormat cf = cell.format();
      cf.setBackground(kCodeBackground);
      cell.setFormat(cf);
    }
  }
}

}  // namespace

bool KeepsWithNext(const QTextBlock& block) {
  return block.blockFormat().headingLevel() > 0 || block.blockFormat().boolProperty(kKeepWithNext);
}

void NoLigatures(QFont& font) { font.setLetterSpacing(QFont::PercentageSpacing, 100.001); }

double Points(QPaintDevice* device, double points) { return points * device->logicalDpiY() / 72.0; }

TitleBlock TakeTitleBlock(QString& markdown) {
  TitleBlock t;
  // Comments are notes for the source's readers, never text of the manual.
  static const QRegularExpression comment("<!--.*?-->\\s*",
                                          QRegularExpression::DotMatchesEverythingOption);
  markdown.remove(comment);
  static const QRegularExpression chapter("^## ", QRegularExpression::MultilineOption);
  const qsizetype body = markdown.indexOf(chapter);
  if (body < 0) return t;
  const QString head = markdown.left(body);
  markdown.remove(0, body);
  for (QString line : head.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty()) continue;
    if (line.startsWith("# ") && t.title.isEmpty()) t.title = line.mid(2).trimmed();
    else t.lines << line;
  }
  return t;
}

void BuildDocument(QTextDocument& doc, const QString& body, const QString& imageDir,
                   QPaintDevice* device, double width, QStringList& missing) {
  doc.documentLayout()->setPaintDevice(device);
  doc.setDocumentMargin(0);
  QFont font(kFamily);
  font.setPointSizeF(kBodyPoints);
  NoLigatures(font);
  doc.setDefaultFont(font);
  doc.setMarkdown(body, QTextDocument::MarkdownDialectGitHub);
  bool first = true;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (b.text().isEmpty() && !b.textList()) {
      // The empty paragraph the document keeps after each table takes no room, so that a
      // table at the foot of a page does not bring a page of its own.
      QTextBlockFormat bf = b.blockFormat();
      bf.setTopMargin(0);
      bf.setBottomMargin(0);
      bf.setLineHeight(0, QTextBlockFormat::FixedHeight);
      QTextCursor(b).setBlockFormat(bf);
    } else if (b.blockFormat().headingLevel() > 0) {
      StyleHeading(b, first);
    } else if (IsCode(b)) {
      StyleCode(b);
    } else {
      StyleParagraph(b);
      StyleInlineCode(b);
    }
    first = false;
  }
  StyleTables(doc);
  PlaceImages(doc, imageDir, device, width, missing);
}

}  // namespace vyk::manual
