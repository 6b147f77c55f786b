/*
 * Checks port text digit by digit, refusing a leading zero and more than five characters, so both
 * "0" and "65536" end up Invalid.
 */
#include "interaction/port_validator_qt.h"

namespace vyk::ui {

QValidator::State PortValidator::validate(QString& input, int&) const {
  if (input.isEmpty()) return Intermediate;
  // Five digits at most keep value below 100000, far from unsigned overflow.
  if (input.size() > 5 || input.front() == QLatin1Char('0')) return Invalid;
  unsigned value = 0;
  for (QChar c : input) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
    value = value * 10 + static_cast<unsigned>(c.unicode() - u'0');
  }
  return value <= 65535 ? Acceptable : Invalid;
}

}  // namespace vyk::ui
