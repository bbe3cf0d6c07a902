/*
 * Shows one plot of a shared DiagramState as a red line with square marks, redrawn bit by bit as
 * points arrive. A change of this plot, delivered queued, starts a single-shot 40 ms timer unless
 * one is pending, so a burst of changes costs one refresh. refresh asks the state only for the
 * points after those already drawn, and redraws from nothing when the state was emptied. The view
 * follows the points until the user drags or zooms; a double click or "Показать всё" makes it
 * follow again. The context menu saves the picture as PNG or the points as CSV.
 */
#include "operation/ui/DiagramPlot.h"

#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QScopedValueRollback>

#include "core/ui/MessageBoxes.h"
#include "core/ui/RussianInterface.h"

namespace {

constexpr int kRefreshMs = 40;

// Labels like '###0.##': no grouping, at most two decimals, no trailing zeros.
class PlainTicker : public QCPAxisTicker {
 protected:
  // Trims the fixed two-decimal text: 2.50 gives "2.50", then "2.5"; 3.00 gives "3." and then "3";
  // -0.001 rounds to "-0.00" and ends as "-0", shown as "0".
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    QString text = QString::number(tick, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
  }
};

// Each axis gets its own ticker, and the count is the number of ticks the ticker aims for.
QSharedPointer<QCPAxisTicker> ticker(int count) {
  QSharedPointer<QCPAxisTicker> t(new PlainTicker);
  t->setTickCount(count);
  return t;
}

}  // namespace

DiagramPlot::DiagramPlot(DiagramState& state, DiagramState::Plot plot, QWidget* parent)
    : QCustomPlot(parent), state_(state), plot_(plot) {
  setBackground(Qt::white);
  QCPGraph* graph = addGraph();
  graph->setPen(QPen(Qt::red));
  graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(Qt::red), Qt::white, 4));
  graph->setAdaptiveSampling(true);
  xAxis->setLabel(QStringLiteral("Время, сек"));
  xAxis->setTicker(ticker(21));
  yAxis->setTicker(ticker(11));
  xAxis->setRange(0, 1);
  yAxis->setRange(0, 1);
  setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  // Once the user has really dragged or zoomed, new points no longer move the view; a bare
  // click (or the right click of the menu) moves nothing and leaves it following them.
  for (QCPAxis* axis : {xAxis, yAxis})
    connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
      // settingView_ is true only while resetView moves the axes, so the view's own moves never
      // count as the user's.
      if (!settingView_) userView_ = true;
    });

  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(kRefreshMs);
  connect(&refreshTimer_, &QTimer::timeout, this, &DiagramPlot::refresh);
  connect(
      &state_, &DiagramState::changed, this,
      [this](int which) {
        // Changes of other plots are ignored; while a refresh is pending, later changes don't
        // restart the timer, so it runs at most 40 ms after the first change of a burst.
        if (which == plot_ && !refreshTimer_.isActive()) refreshTimer_.start();
      },
      Qt::QueuedConnection);
}

void DiagramPlot::refresh() {
  const DiagramState::Points p = state_.pointsSince(plot_, drawn_);
  // A new generation, or fewer points than were drawn, means the state was emptied and perhaps
  // refilled: 500 drawn and 20 now present is such a case.
  if (p.generation != generation_ || p.total < drawn_) {
    // Emptied since: start over with everything there is.
    line()->data()->clear();
    generation_ = p.generation;
    drawn_ = 0;
    userView_ = false;
    // p holds only the points after the old drawn_ count, so everything is fetched again from 0.
    const DiagramState::Points all = state_.pointsSince(plot_, 0);
    // The points are passed as already sorted by time, so the graph doesn't sort them again.
    line()->addData(all.x, all.y, true);
    drawn_ = all.total;
  } else {
    line()->addData(p.x, p.y, true);
    drawn_ = p.total;
  }
  axisMax_ = p.axisMax;
  if (!userView_) resetView();
  replot(QCustomPlot::rpQueuedReplot);
}

void DiagramPlot::resetView() {
  // The rollback restores settingView_ on either return, so range changes after this count as the
  // user's again.
  const QScopedValueRollback<bool> ours(settingView_, true);
  xAxis->setRange(0, axisMax_);
  // Without points there is nothing to fit: the empty plot keeps one range, run after run.
  if (line()->data()->isEmpty()) {
    yAxis->setRange(0, 1);
    return;
  }
  // Fits the y axis to the data. A margin of 4% of the span is added on each side, so 10..60
  // becomes 8..62; a flat line at 5 becomes 4..6, since a zero span gives no margin.
  yAxis->rescale();
  const QCPRange y = yAxis->range();
  // A little room above and below, so the marks of the highest and lowest points show whole.
  if (y.size() == 0)
    yAxis->setRange(y.lower - 1, y.upper + 1);
  else
    yAxis->setRange(y.lower - y.size() * 0.04, y.upper + y.size() * 0.04);
}

void DiagramPlot::mouseDoubleClickEvent(QMouseEvent* event) {
  QCustomPlot::mouseDoubleClickEvent(event);
  // A double click gives the view back to the points, as "Показать всё" does.
  userView_ = false;
  resetView();
  replot();
}

bool DiagramPlot::savePoints(const QString& path) const {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // One point per line, separated by ';', ending in CRLF; time with three decimals and value with
  // up to 10 significant digits: key 1.5 and value 0.25 give "1.500;0.25".
  QByteArray out = "время;значение\r\n";
  for (auto it = line()->data()->constBegin(); it != line()->data()->constEnd(); ++it)
    out +=
        QByteArray::number(it->key, 'f', 3) + ';' + QByteArray::number(it->value, 'g', 10) + "\r\n";
  // True only when every byte was written and the flush succeeded.
  return file.write(out) == out.size() && file.flush();
}

void DiagramPlot::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* png = menu.addAction(QStringLiteral("Сохранить рисунок (PNG)..."));
  QAction* csv = menu.addAction(QStringLiteral("Сохранить точки (CSV)..."));
  QAction* reset = menu.addAction(QStringLiteral("Показать всё"));
  // exec blocks until the menu closes and gives null when it is dismissed, which the check below
  // turns into a plain return.
  QAction* chosen = menu.exec(event->globalPos());
  if (chosen == reset) {
    userView_ = false;
    resetView();
    replot();
    return;
  }
  if (chosen != png && chosen != csv) return;
  const bool asPng = chosen == png;
  QFileDialog dialog(this);
  prepareFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(asPng ? QStringLiteral("Рисунки PNG (*.png)")
                             : QStringLiteral("Файлы CSV (*.csv)"));
  dialog.setDefaultSuffix(asPng ? QStringLiteral("png") : QStringLiteral("csv"));
  // A cancelled dialog, or one with no file, ends quietly with no message.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().constFirst();
  const bool saved = asPng ? savePng(path) : savePoints(path);
  if (!saved)
    showMessageBox(this, QMessageBox::Critical, QStringLiteral("Ошибка"),
                   QStringLiteral("Не удалось сохранить файл %1").arg(path));
}
