/*
 * Draws the same 30-day counter series as two charts, SMS rows above and MMS rows below, rebuilt
 * every minute while the dialog exists. MakeCounterChart returns a heap dialog that its owner
 * deletes, while ShowCounterChart runs a stack instance modally. The constructor builds both chart
 * views, the Close button and the timer, then calls Refresh once. Each timer tick first offers the
 * refresh to DeferWhileLongOperation and refreshes at once only when that call returns false.
 */
#include "monitor/counter_chart_dialog.h"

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

#include "interaction/long_operation_qt.h"
#include "monitor/counters.h"

namespace vyk::ui {

namespace {

class CounterChartDialog : public QDialog {
 public:
  explicit CounterChartDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("counterChartDialog");
    setWindowTitle("Daily Counts - Last 30 Days");
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 2; ++i) {
      // Each chart is handed to its view, which owns it from then on.
      charts_[i] = new QChart();
      charts_[i]->setTitle(i == 0 ? "SMS per day" : "MMS per day");
      charts_[i]->legend()->setAlignment(Qt::AlignBottom);
      auto* view = new QChartView(charts_[i], this);
      view->setObjectName(i == 0 ? "smsChart" : "mmsChart");
      view->setAccessibleName(i == 0 ? "SMS per day" : "MMS per day");
      view->setAccessibleDescription(
          i == 0 ? "Chart of the SMS submitted, sent, received, failed and retried each day of the "
                   "last 30 days"
                 : "Chart of the MMS processed, sent and received each day of the last 30 days");
      // The chart's drawing area takes no keyboard focus, so Tab moves between the dialog's
      // controls without stopping there.
      view->viewport()->setFocusPolicy(Qt::NoFocus);
      view->setRenderHint(QPainter::Antialiasing);
      view->setMinimumSize(760, 300);
      layout->addWidget(view);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName("dialogButtons");
    buttons->button(QDialogButtonBox::Close)->setObjectName("closeButton");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    auto* timer = new QTimer(this);
    timer->setInterval(60000);
    connect(timer, &QTimer::timeout, this, [this] {
      // When DeferWhileLongOperation does not take the refresh (returns false), it runs now.
      if (!DeferWhileLongOperation(this, [this] { Refresh(); })) Refresh();
    });
    timer->start();
    Refresh();
  }

 private:
  // The SMS rows (the first five) in the upper chart, the MMS rows in the lower one.
  void Refresh() {
    monitor::CivilDate today = monitor::LocalToday();
    auto series = monitor::ReadCounterSeries(today);
    QDate last(today.year, today.month, today.day);
    for (int c = 0; c < 2; ++c) {
      QChart* chart = charts_[c];
      chart->removeAllSeries();
      for (QAbstractAxis* axis : chart->axes()) chart->removeAxis(axis);
      auto* days = new QDateTimeAxis();
      days->setFormat("MMM d");
      days->setTickCount(6);
      days->setRange(last.addDays(-29).startOfDay(), last.startOfDay());
      auto* counts = new QValueAxis();
      counts->setLabelFormat("%d");
      chart->addAxis(days, Qt::AlignBottom);
      chart->addAxis(counts, Qt::AlignLeft);
      std::uint32_t top = 0;
      // Rows 0 to 4 (the SMS rows of ReadCounterSeries) go to chart 0, and rows 5 to the end (the
      // MMS rows) go to chart 1. top is reset per chart, so each chart is scaled on its own.
      std::size_t first = c == 0 ? 0 : 5, end = c == 0 ? 5 : series.size();
      for (std::size_t r = first; r < end; ++r) {
        auto* line = new QLineSeries();
        QString name = QString::fromLatin1(series[r].label);
        if (name.endsWith(':')) name.chop(1);
        line->setName(name);
        line->setPointsVisible(true);
        for (int i = 0; i < 30; ++i) {
          std::uint32_t v = series[r].days[static_cast<std::size_t>(i)];
          // The x value is milliseconds since the epoch at local midnight of day today − 29 + i,
          // matching the range set on the date axis.
          line->append(static_cast<qreal>(last.addDays(i - 29).startOfDay().toMSecsSinceEpoch()),
                       v);
          top = std::max(top, v);
        }
        chart->addSeries(line);
        line->attachAxis(days);
        line->attachAxis(counts);
      }
      // Same scale rule for both charts: top 0 gives 0 to 5, top 100 gives 0 to 111 before
      // applyNiceNumbers rounds it.
      counts->setRange(0, top < 5 ? 5 : top + top / 10 + 1);
      counts->applyNiceNumbers();
    }
  }

  // Both pointers are set in the constructor before the first Refresh.
  QChart* charts_[2] = {};
};

}  // namespace

QDialog* MakeCounterChart(QWidget* owner) { return new CounterChartDialog(owner); }

void ShowCounterChart(QWidget* owner) {
  CounterChartDialog dialog(owner);
  dialog.exec();
}

}  // namespace vyk::ui
