// Stored texts (message files, header files, list entries) on screen: UTF-8 when the bytes
// are valid UTF-8, otherwise ISO 8859-1, so that no byte is lost or shown as a
// replacement character.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vyk::ui {

QString DisplayText(std::string_view bytes);
// The same for one line of a list: line breaks and tabs show as blanks.
QString DisplayLine(std::string_view bytes);
// Back to the stored form: UTF-8.
std::string StoredText(const QString& text);

}  // namespace vyk::ui
