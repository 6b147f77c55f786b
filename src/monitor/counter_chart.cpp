/*
 * Shows the eight counter rows as line curves over the last 30 days in one modal chart. The chart
 * is rebuilt from the counter files when the dialog opens and every minute while it is open.
 * ShowCounterChart builds the dialog on the stack and runs it modally. The constructor builds the
 * chart view, the Close button and the timer, then calls Refresh once so the first view is filled
 * before exec.
 */
#include "monitor/counter_chart.h"

#include <QChart>
#include <QChartView>
#include <QDate>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineSeries>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

#include "monitor/counters.h"

namespace vyk::ui {

namespace {

class CounterChartDialog : public QDialog {
 public:
  explicit CounterChartDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("CounterChart");
    setWindowTitle("Daily Counts - Last 30 Days");
    chart_ = new QChart();
    chart_->legend()->setAlignment(Qt::AlignBottom);
    // The view takes ownership of chart_, so the dialog does not delete it.
    auto* view = new QChartView(chart_, this);
    view->setObjectName("chartView");
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(720, 420);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
    layout->addWidget(buttons);
    auto* timer = new QTimer(this);
    timer->setInterval(60000);
    connect(timer, &QTimer::timeout, this, &CounterChartDialog::Refresh);
    timer->start();
    Refresh();
  }

 private:
  // Drops all series and axes first, so each refresh replaces the curves instead of adding more.
  // Point i is drawn at local midnight of today − 29 + i: i = 29 is today, i = 0 is 29 days back.
  void Refresh() {
    chart_->removeAllSeries();
    for (QAbstractAxis* axis : chart_->axes()) chart_->removeAxis(axis);
    monitor::CivilDate today = monitor::LocalToday();
    auto series = monitor::ReadCounterSeries(today);
    QDate last(today.year, today.month, today.day);
    auto* days = new QDateTimeAxis();
    days->setFormat("MMM d");
    days->setTickCount(7);
    days->setRange(last.addDays(-29).startOfDay(), last.startOfDay());
    auto* counts = new QValueAxis();
    counts->setLabelFormat("%d");
    counts->setMin(0);
    chart_->addAxis(days, Qt::AlignBottom);
    chart_->addAxis(counts, Qt::AlignLeft);
    std::uint32_t top = 0;
    for (const monitor::CounterSeries& s : series) {
      auto* line = new QLineSeries();
      QString name = QString::fromLatin1(s.label);
      if (name.endsWith(':')) name.chop(1);
      line->setName(name);
      for (int i = 0; i < 30; ++i) {
        QDateTime when = last.addDays(i - 29).startOfDay();
        line->append(static_cast<qreal>(when.toMSecsSinceEpoch()), s.days[static_cast<std::size_t>(i)]);
        // top is the largest count across all rows and days, so all curves share one scale.
        top = std::max(top, s.days[static_cast<std::size_t>(i)]);
      }
      chart_->addSeries(line);
      line->attachAxis(days);
      line->attachAxis(counts);
    }
    // When every count is below 5, the axis ends at 5. Otherwise it ends at top + top/10 + 1 (top
    // 40 gives 45), which applyNiceNumbers may then round outward.
    counts->setMax(top < 5 ? 5 : top + top / 10 + 1);
    counts->applyNiceNumbers();
  }

  QChart* chart_;
};

}  // namespace

void ShowCounterChart(QWidget* owner) {
  CounterChartDialog dialog(owner);
  dialog.exec();
}

}  // namespace vyk::ui
