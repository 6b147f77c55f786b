/*
 * Converts between stored bytes and Qt text. A stateless UTF-8 decode is tried first; on any
 * error, the same bytes are read as Latin-1, one character per byte. Storing always writes UTF-8.
 */
#include "store/display_text_qt.h"

#include <QStringDecoder>

namespace vyk::ui {

QString DisplayText(std::string_view bytes) {
  QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(view);
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(view);
}

QString DisplayLine(std::string_view bytes) {
  QString text = DisplayText(bytes);
  for (QChar& c : text)
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
  return text;
}

std::string StoredText(const QString& text) { return text.toStdString(); }

}  // namespace vyk::ui
