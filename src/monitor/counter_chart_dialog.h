// The 30-day chart of the daily counters: the SMS and MMS rows of the Status page as
// curves over the last 30 days, refreshed each minute.
#pragma once

class QDialog;
class QWidget;

namespace vyk::ui {

// The chart window, owned by `owner`, not shown yet.
QDialog* MakeCounterChart(QWidget* owner);
// Opens the chart window modally, owned by `owner`.
void ShowCounterChart(QWidget* owner);

}  // namespace vyk::ui
