#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

#include "bench/ReportArchive.h"

// What the line tested: the archived runs, a selection of them by date, unit and outcome, and
// the totals of a selection with its first-pass yield. A damaged record cannot be told by its
// outcome: it stays in every outcome's selection of its dates. Its unit is the serial number
// its head gives, else the one its file's name carries; one that tells neither is shown only
// when no unit is asked for.
struct HistoryFilter {
  QDate since, until;  // the days of the start, both included; a null date leaves it open
  QString serial;      // the serial number exactly (spaces around it aside); empty: every unit
  std::optional<TestRecord::Outcome> outcome;  // none: every outcome
};

// The totals of a selection. Records are counted by outcome, each in one field:
// records == passed + failed + aborted + benchFault + damaged. Units are counted apart.
struct HistoryTotals {
  int records = 0;  // the files listed, damaged ones included
  int passed = 0, failed = 0, aborted = 0, benchFault = 0, damaged = 0;
  // The units of the readable records selected: a unit is its serial number; runs without one
  // are a unit each.
  int units = 0;
  // The first-pass yield of those units: firstPassUnits of yieldUnits passed their first run.
  // A unit's first run is its first one that passed or failed in the whole archive, selected or
  // not: a run stopped by the operator (or left unfinished) or ended by a bench fault tested
  // nothing of the unit and is not its first. A unit without such a run is not in the yield.
  int yieldUnits = 0, firstPassUnits = 0;
};

class RunHistory {
 public:
  // The runs in any order; they are kept oldest first.
  explicit RunHistory(QVector<ArchivedRun> runs = {});

  const QVector<ArchivedRun>& runs() const { return runs_; }
  // The indices of the runs the filter lets through, oldest first.
  QVector<int> select(const HistoryFilter& filter) const;
  HistoryTotals totals(const QVector<int>& selection) const;

  // "итого N: пройдено A, не пройдено B, прервано C, неисправность стенда D, повреждено E"
  static QString totalsLine(const HistoryTotals& totals);
  // "A из U (P %)", or "—" without a unit in the yield.
  static QString firstPassYieldText(const HistoryTotals& totals);

 private:
  QString unitOf(int index) const;
  bool ofUnit(const ArchivedRun& run, const QString& serial) const;

  QVector<ArchivedRun> runs_;
  QHash<QString, int> firstRun_;  // a unit's first run that passed or failed
};
