/*
 * Drives the long-run benchmark from inside the window. A half-second timer waits until no modal
 * dialog is open, the module is online and the start button is enabled; it then ticks the diagram
 * box, presses start and hands over to the five-second report timer. Pass durations arrive through
 * a queued signal from the status line and are summed, maxed and counted until each report prints
 * them and resets them.
 */
#include "perf/EnduranceRunHook.h"

#include <QAbstractButton>
#include <QApplication>
#include <algorithm>

#include "app/AppContext.h"
#include "app/ui/MainWindow.h"

namespace {
constexpr int kReadyCheckMs = 500;
}

EnduranceRunHook::EnduranceRunHook(MainWindow& form, std::FILE* out) : form_(form), out_(out) {
  ready_.setInterval(kReadyCheckMs);
  report_.setInterval(kReportMs);
  connect(&ready_, &QTimer::timeout, this, &EnduranceRunHook::startWhenReady);
  connect(&report_, &QTimer::timeout, this, &EnduranceRunHook::report);
}

void EnduranceRunHook::start() {
  // Queued from the worker: the counts are touched on the window's thread only.
  connect(&form_.context().link.status, &StatusLine::passDurationChanged, this,
          &EnduranceRunHook::passEnded, Qt::QueuedConnection);
  ready_.start();
}

void EnduranceRunHook::startWhenReady() {
  // The password dialog first; the module must be online for the cycle's first command.
  if (started_ || QApplication::activeModalWidget() || !form_.context().link.flags.moduleOnline)
    return;
  auto* drawing = form_.findChild<QAbstractButton*>(QStringLiteral("CheckBoxDiag"));
  auto* startCycles = form_.findChild<QAbstractButton*>(QStringLiteral("ButtonStartCycles"));
  // Buttons are found by object name; if one is missing or start is disabled, the next tick tries
  // again.
  if (!drawing || !startCycles || !startCycles->isEnabled()) return;
  started_ = true;
  ready_.stop();
  // The box is clicked only while unticked, since a click toggles it.
  if (!drawing->isChecked()) drawing->click();
  startCycles->click();
  std::fputs("endurance-run started\n", out_);
  std::fflush(out_);
  // Passes that ended before the start are left out of the first report.
  sum_ = max_ = count_ = 0;
  report_.start();
}

void EnduranceRunHook::passEnded(int ms) {
  sum_ += ms;
  max_ = std::max(max_, ms);
  ++count_;
}

void EnduranceRunHook::report() {
  // An interval with no passes prints a mean of 0.0 instead of dividing by zero.
  std::fprintf(out_, "pass-ms %.1f %d %d\n", count_ ? double(sum_) / count_ : 0.0, max_, count_);
  std::fflush(out_);
  sum_ = max_ = count_ = 0;
}
