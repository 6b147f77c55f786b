// The Debug Logs page: switches the debug logs of the gateway, the MMSC and the GPRS link on
// and off, and opens the logs that exist.
#pragma once

#include <array>

#include "sheet/sheet_page.h"

class QCheckBox;
class QPushButton;
class QTimer;

namespace vyk::ui {

class DebugLogsPage : public SheetPage {
  Q_OBJECT
 public:
  explicit DebugLogsPage(QWidget* parent = nullptr);
  void Initialise() override;
  bool Apply() override;

  // Enables each View button when its log exists (every 5 seconds).
  void UpdateViewButtons();

 private:
  std::array<QCheckBox*, 3> boxes_{};
  std::array<QPushButton*, 3> views_{};
  QTimer* timer_;
};

}  // namespace vyk::ui
