// Sizes given in dialog units turned into pixels of a widget's font, the way dialog
// templates measure them: a horizontal unit is a quarter of the font's average letter
// width (over the 52 letters), a vertical unit an eighth of its height.
#pragma once

#include <QFontMetrics>
#include <QString>

namespace vyk::ui {

class DialogUnits {
 public:
  explicit DialogUnits(const QFontMetrics& metrics)
      : baseX_((metrics.horizontalAdvance(
                    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                    26 +
                1) /
               2),
        baseY_(metrics.height()) {}

  int X(int units) const { return units * baseX_ / 4; }
  int Y(int units) const { return units * baseY_ / 8; }

 private:
  int baseX_;
  int baseY_;
};

}  // namespace vyk::ui
