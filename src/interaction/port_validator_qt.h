// The validator of every field that holds a TCP port: only the numbers 1 to 65535 can be
// typed (digits only, no leading zero); an empty field is left to the page's own rule.
#pragma once

#include <QValidator>

namespace vyk::ui {

class PortValidator : public QValidator {
  Q_OBJECT
 public:
  explicit PortValidator(QObject* parent = nullptr) : QValidator(parent) {}
  State validate(QString& input, int& position) const override;
};

}  // namespace vyk::ui
