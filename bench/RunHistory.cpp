/*
 * Orders archived runs by start time and indexes each unit's first decided (passed or failed) run.
 * It then answers filters with indices into that order and counts totals for a selection. A unit
 * is its trimmed serial number, or a key of the run's own index when there is none. First-pass
 * yield judges each unit of a selection by its first decided run in the whole archive, not only
 * within the selection.
 */
#include "bench/RunHistory.h"

#include <QSet>
#include <algorithm>

#include "bench/TestReport.h"

RunHistory::RunHistory(QVector<ArchivedRun> runs) : runs_(std::move(runs)) {
  // A stable sort keeps runs with equal start times in the order they were given.
  std::stable_sort(runs_.begin(), runs_.end(), [](const ArchivedRun& a, const ArchivedRun& b) {
    return a.started < b.started;
  });
  for (int i = 0; i < runs_.size(); ++i) {
    const std::optional<TestRecord::Outcome> o = runs_[i].outcome;
    // Aborted, interrupted, bench-fault and damaged runs decide nothing. A unit first aborted and
    // then passed therefore counts by the pass.
    if (o != TestRecord::Outcome::Passed && o != TestRecord::Outcome::Failed) continue;
    const QString unit = unitOf(i);
    if (!firstRun_.contains(unit)) firstRun_.insert(unit, i);
  }
}

QString RunHistory::unitOf(int index) const {
  const QString serial = runs_[index].serial.trimmed();
  // A run without a serial number cannot be told from another unit's: a unit of its own.
  return serial.isEmpty() ? QStringLiteral("\n%1").arg(index) : serial;
}

bool RunHistory::ofUnit(const ArchivedRun& run, const QString& serial) const {
  const QString read = run.serial.trimmed();
  // A run whose head gives a serial, or any undamaged run, matches only on the exact trimmed
  // serial.
  if (!read.isEmpty() || !run.damaged()) return read == serial;
  // A damaged record whose head gives no number: the one its name carries, as names carry it.
  return !run.serialInName.isEmpty() && run.serialInName == TestReport::serialInName(serial);
}

QVector<int> RunHistory::select(const HistoryFilter& filter) const {
  QVector<int> out;
  const QString serial = filter.serial.trimmed();
  for (int i = 0; i < runs_.size(); ++i) {
    const ArchivedRun& run = runs_[i];
    const QDate day = run.started.date();
    if (filter.since.isValid() && day < filter.since) continue;
    if (filter.until.isValid() && day > filter.until) continue;
    if (!serial.isEmpty() && !ofUnit(run, serial)) continue;
    // Damaged runs pass the outcome filter, having no outcome to compare.
    if (filter.outcome && !run.damaged() && run.outcome != filter.outcome) continue;
    out << i;
  }
  return out;
}

HistoryTotals RunHistory::totals(const QVector<int>& selection) const {
  HistoryTotals t;
  QSet<QString> units;
  for (int i : selection) {
    const ArchivedRun& run = runs_[i];
    ++t.records;
    if (run.damaged()) {
      ++t.damaged;
      continue;
    }
    // Damaged runs were counted and skipped above; runs from ReportArchive::readFile carry an
    // outcome whenever they are not damaged.
    switch (*run.outcome) {
      case TestRecord::Outcome::Passed:
        ++t.passed;
        break;
      case TestRecord::Outcome::Failed:
        ++t.failed;
        break;
      case TestRecord::Outcome::Aborted:
      case TestRecord::Outcome::Interrupted:
        ++t.aborted;
        break;
      case TestRecord::Outcome::BenchFault:
        ++t.benchFault;
        break;
    }
    // Only undamaged runs name units, so a selection of damaged records gives zero units.
    units.insert(unitOf(i));
  }
  t.units = units.size();
  // Each unit by its first run, wherever it stands in the archive: a unit that failed last
  // week and passed today did not pass first time.
  for (const QString& unit : units) {
    const auto first = firstRun_.constFind(unit);
    // A unit with no passed or failed run anywhere has no first run and is left out of the yield.
    if (first == firstRun_.constEnd()) continue;
    ++t.yieldUnits;
    if (runs_[*first].outcome == TestRecord::Outcome::Passed) ++t.firstPassUnits;
  }
  return t;
}

QString RunHistory::totalsLine(const HistoryTotals& t) {
  return QStringLiteral(
             "итого %1: пройдено %2, не пройдено %3, прервано %4, неисправность стенда %5, "
             "повреждено %6")
      .arg(t.records)
      .arg(t.passed)
      .arg(t.failed)
      .arg(t.aborted)
      .arg(t.benchFault)
      .arg(t.damaged);
}

QString RunHistory::firstPassYieldText(const HistoryTotals& t) {
  // A dash replaces the division by zero; 3 first passes of 4 units gives "3 из 4 (75 %)".
  if (t.yieldUnits == 0) return QStringLiteral("—");
  return QStringLiteral("%1 из %2 (%3 %)")
      .arg(t.firstPassUnits)
      .arg(t.yieldUnits)
      .arg(qRound(100.0 * t.firstPassUnits / t.yieldUnits));
}
