/*
 * Turns the Markdown manual into an A4 PDF at 300 dots per inch. The body is built into one
 * QTextDocument whose page size is the body rectangle, so the layout stacks pages as one tall
 * column and a block's page is its y divided by the page height. The steps must run in order:
 * build the document, set the page size, run KeepWithNext, then read the page count and the
 * contents entries, because each of these reads the layout the step before it left. Painting then
 * draws the title page, then as many contents pages as the entries need, then one PDF page per
 * slice of the column, each with a footer.
 */
#include "manual_pdf.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <cstdio>
#include <vector>

#include "manual_document.h"

namespace vyk::manual {

namespace {

// Dots per inch of the writer; every length given in points goes through Points, so it scales with
// this.
constexpr int kResolution = 300;
constexpr const char* kFamily = "DejaVu Sans";
const QColor kTitleColour(0x1f, 0x3a, 0x5f);
const QColor kFooterColour(0x60, 0x60, 0x60);

// Text painted straight onto the page gets the same letter spacing as the body, so its letters
// stay separate in the PDF too.
QFont Font(double points, bool bold = false) {
  QFont f(kFamily);
  f.setPointSizeF(points);
  f.setBold(bold);
  NoLigatures(f);
  return f;
}

// Device y of a block's first line (where a reader sees it start).
double FirstLineY(const QTextBlock& b) {
  QTextLayout* layout = b.layout();
  // With no layout the block counts as starting at 0; with a layout but no lines it starts at the
  // layout's top.
  if (!layout || layout->lineCount() == 0) return layout ? layout->position().y() : 0;
  return layout->position().y() + layout->lineAt(0).y();
}

// Device y of the bottom of a block's first line.
double FirstLineBottom(const QTextBlock& b) {
  QTextLayout* layout = b.layout();
  if (!layout || layout->lineCount() == 0) return FirstLineY(b);
  return FirstLineY(b) + layout->lineAt(0).height();
}

bool BreaksBefore(const QTextBlock& b) {
  // The policy is a set of flags, so this tests the one bit and ignores any others.
  return b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

int PageOf(const QTextBlock& b, double pageHeight) {
  // For example, with pages 1000 device pixels high, a first line at y 2500 is on page 2
  // (0-based).
  return static_cast<int>(FirstLineY(b) / pageHeight);
}

// A heading (or a screenshot) at the foot of a page, whose next line (or caption) does not
// fit below it, moves to the next page together with that line, and with the headings right
// above it on the same page. Moving one block can move others, so this runs until nothing
// moves.
void KeepWithNext(QTextDocument& doc, double pageHeight) {
  // At most 64 passes, so the loop ends even if each move keeps shifting another block across a
  // foot.
  for (int pass = 0; pass < 64; ++pass) {
    doc.pageCount();  // lays the whole document out
    bool moved = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
      QTextBlock next = b.next();
      if (!next.isValid() || !KeepsWithNext(b)) continue;
      const int page = PageOf(b, pageHeight);
      // The bottom of the next block's first line is used, so a line cut by the foot of the page
      // counts as being on the next page.
      if (page == static_cast<int>(FirstLineBottom(next) / pageHeight)) continue;
      // Walks back over keep-with-next blocks on the same page, so that "## Chapter" directly
      // above "### Section" at the foot moves together with it.
      QTextBlock first = b;
      while (!BreaksBefore(first) && first.previous().isValid() &&
             KeepsWithNext(first.previous()) && PageOf(first.previous(), pageHeight) == page)
        first = first.previous();
      if (BreaksBefore(first)) continue;  // already at the top of a page: nothing to gain
      QTextBlockFormat bf = first.blockFormat();
      bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      QTextCursor(first).setBlockFormat(bf);
      moved = true;
      // Starts again from the top on the next pass, with the layout freshly redone by pageCount.
      break;  // the layout below has changed
    }
    if (!moved) return;
  }
}

struct TocEntry {
  int level;
  QString text;
  int page;  // 0-based page of the body
};

std::vector<TocEntry> Contents(QTextDocument& doc, double pageHeight) {
  std::vector<TocEntry> toc;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const int level = b.blockFormat().headingLevel();
    // Only level 2 and 3 headings are listed; the page is taken from the layout as it stands after
    // KeepWithNext.
    if (level == 2 || level == 3)
      toc.push_back({level, b.text(), static_cast<int>(FirstLineY(b) / pageHeight)});
  }
  return toc;
}

void DrawTitlePage(QPainter& p, const QRectF& page, const TitleBlock& title,
                   const QString& iconPath) {
  // The title sits 18% of the way down, below the icon when the icon loads.
  double y = page.top() + page.height() * 0.18;
  if (!iconPath.isEmpty()) {
    QSvgRenderer icon(iconPath);
    if (icon.isValid()) {
      const double side = Points(p.device(), 110);
      icon.render(&p, QRectF(page.center().x() - side / 2, y, side, side));
      y += side + Points(p.device(), 36);
    }
  }
  p.setPen(kTitleColour);
  p.setFont(Font(26, true));
  QRectF r(page.left(), y, page.width(), page.height());
  // Measuring with the same flags gives the height of the wrapped text, so a title that wraps
  // pushes the lines below it further down.
  QRectF used = p.boundingRect(r, Qt::AlignHCenter | Qt::TextWordWrap, title.title);
  p.drawText(r, Qt::AlignHCenter | Qt::TextWordWrap, title.title);
  y = used.bottom() + Points(p.device(), 24);
  p.setPen(Qt::black);
  bool first = true;
  for (const QString& line : title.lines) {
    // The first line under the title is larger (16 points); every later one is 12.
    p.setFont(Font(first ? 16 : 12));
    first = false;
    r = QRectF(page.left(), y, page.width(), page.height());
    used = p.boundingRect(r, Qt::AlignHCenter | Qt::TextWordWrap, line);
    p.drawText(r, Qt::AlignHCenter | Qt::TextWordWrap, line);
    y = used.bottom() + Points(p.device(), 10);
  }
}

void DrawFooter(QPainter& p, const QRectF& footer, const QString& text, int pageNumber) {
  // Pen and font are saved and restored, so the footer leaves nothing set for the drawing that
  // follows.
  p.save();
  p.setPen(QPen(kFooterColour, Points(p.device(), 0.5)));
  p.drawLine(footer.topLeft(), footer.topRight());
  p.setFont(Font(8));
  QRectF r = footer.adjusted(0, Points(p.device(), 4), 0, 0);
  p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
  p.drawText(r, Qt::AlignRight | Qt::AlignTop, QString::number(pageNumber));
  p.restore();
}

// Where each contents entry goes: its page (0-based among the contents pages) and row.
// The first page keeps two rows for the heading "Contents".
std::vector<std::pair<int, int>> ContentsRows(std::size_t entries, int linesPerPage) {
  std::vector<std::pair<int, int>> rows;
  int page = 0;
  // For example, with 10 lines per page and 20 entries: page 0 takes rows 2 to 9 (8 entries), page
  // 1 takes 10, page 2 the last 2. No entries give an empty list.
  int row = 2;
  for (std::size_t i = 0; i < entries; ++i) {
    if (row >= linesPerPage) {
      ++page;
      row = 0;
    }
    rows.emplace_back(page, row++);
  }
  return rows;
}

struct PageFrame {
  QRectF body;
  QRectF footer;
  QString footerText;
};

// The contents pages; the first of them is page `firstNumber`.
void DrawContents(QPdfWriter& writer, QPainter& p, const PageFrame& frame,
                  const std::vector<TocEntry>& toc, int linesPerPage, int bodyFirstPage,
                  int firstNumber) {
  const QRectF& body = frame.body;
  // Rows split the body height evenly, so the last row ends at the foot of the body.
  const double lineHeight = body.height() / linesPerPage;
  const auto rows = ContentsRows(toc.size(), linesPerPage);
  int page = -1;
  for (std::size_t i = 0; i < toc.size(); ++i) {
    // A page is begun when an entry's page changes, so the first entry leaves the title page; with
    // no entries no contents page is made.
    if (rows[i].first != page) {
      page = rows[i].first;
      writer.newPage();
      DrawFooter(p, frame.footer, frame.footerText, firstNumber + page);
      if (page == 0) {
        p.setPen(kTitleColour);
        p.setFont(Font(18, true));
        p.drawText(QRectF(body.left(), body.top(), body.width(), lineHeight * 2),
                   Qt::AlignLeft | Qt::AlignTop, "Contents");
      }
    }
    const TocEntry& e = toc[i];
    const double indent = e.level == 3 ? Points(p.device(), 16) : 0;
    QRectF line(body.left() + indent, body.top() + rows[i].second * lineHeight,
                body.width() - indent, lineHeight);
    p.setPen(e.level == 2 ? kTitleColour : Qt::black);
    p.setFont(Font(e.level == 2 ? 10.5 : 10, e.level == 2));
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, e.text);
    // Right-aligned on the same row as the text, this prints the body page number as the reader
    // counts it, from the title page as 1.
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QString::number(bodyFirstPage + e.page));
  }
}

}  // namespace

bool WriteManualPdf(const PdfInput& input, QString& error) {
  QFile source(input.markdownPath);
  if (!source.open(QIODevice::ReadOnly)) {
    error = "cannot read " + input.markdownPath;
    return false;
  }
  QString markdown = QString::fromUtf8(source.readAll());
  TitleBlock title = TakeTitleBlock(markdown);

  QPdfWriter writer(input.outputPath);
  writer.setResolution(kResolution);
  // Margins are 22 mm at the sides, 20 mm at the top and 16 mm at the bottom; the writer's width
  // and height are those of the area inside them.
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(22, 20, 22, 16), QPageLayout::Millimeter));
  writer.setTitle(title.title.isEmpty() ? "User Manual" : title.title);
  writer.setCreator("vyk-manual");
  const QRectF area(0, 0, writer.width(), writer.height());
  // A 22 point band at the bottom holds the footer; its rule sits 8 points below the body.
  const double footerBand = Points(&writer, 22);
  const QRectF body(area.left(), area.top(), area.width(), area.height() - footerBand);
  const QRectF footer(area.left(), body.bottom() + Points(&writer, 8), area.width(),
                      footerBand - Points(&writer, 8));

  QTextDocument doc;
  QStringList missing;
  BuildDocument(doc, markdown, input.imageDir, &writer, body.width(), missing);
  // With the page size equal to the body, pageCount below counts body pages and each page is
  // exactly one body height of the column.
  doc.setPageSize(body.size());
  KeepWithNext(doc, body.height());
  const int bodyPages = doc.pageCount();

  const std::vector<TocEntry> toc = Contents(doc, body.height());

  QPainter p;
  if (!p.begin(&writer)) {
    error = "cannot write " + input.outputPath;
    return false;
  }
  const PageFrame frame{
      body, footer,
      title.title + (title.lines.isEmpty() ? "" : "  \u2013  " + title.lines.first())};
  DrawTitlePage(p, area, title, input.iconPath);

  // Rows are 14 points high, with no fewer than 10 to a page.
  const int linesPerPage = std::max(10, static_cast<int>(body.height() / Points(&writer, 14)));
  const auto rows = ContentsRows(toc.size(), linesPerPage);
  const int tocPages = rows.empty() ? 0 : rows.back().first + 1;
  // For example, two contents pages put the first chapter page on page 4.
  const int bodyFirstPage = 2 + tocPages;  // page numbers count from the title page, 1
  DrawContents(writer, p, frame, toc, linesPerPage, bodyFirstPage, 2);

  for (int page = 0; page < bodyPages; ++page) {
    writer.newPage();
    p.save();
    p.setClipRect(body);
    // Shifting up by page times the body height brings that page's slice of the column into the
    // body rectangle; for page 3 the shift is three heights.
    p.translate(body.left(), body.top() - page * body.height());
    QAbstractTextDocumentLayout::PaintContext context;
    // The clip is in document coordinates, so only the blocks of this slice get drawn.
    context.clip = QRectF(0, page * body.height(), body.width(), body.height());
    doc.documentLayout()->draw(&p, context);
    p.restore();
    DrawFooter(p, footer, frame.footerText, bodyFirstPage + page);
  }
  // Finishing the painter is when the PDF is completed, so a failure here is still a write
  // failure.
  if (!p.end()) {
    error = "cannot finish " + input.outputPath;
    return false;
  }
  // Missing images do not fail the run: the PDF is written without them and only a warning is
  // printed.
  if (!missing.isEmpty())
    std::fprintf(stderr, "vyk-manual: warning: %lld image(s) not in %s, left out: %s\n",
                 static_cast<long long>(missing.size()), qPrintable(input.imageDir),
                 qPrintable(missing.join(", ")));
  return true;
}

}  // namespace vyk::manual
