#pragma once

#include <QString>
#include <optional>

#include "bench/BenchContext.h"
#include "bench/UnfinishedRun.h"

// What the next start of the test does with a run that never ended (its write-ahead record,
// UnfinishedRun, is still on disk): the unit on the bench may hold that run's test values, so
// nothing it shows is taken for its own. Once the operator confirms that the unit on the bench
// is that run's, its saved values are written back and read back, and the run is recorded as
// ПРЕРВАН; until then no new run starts.
class PendingRun {
 public:
  explicit PendingRun(const BenchContext& ctx);

  // A record is on disk (whole or damaged).
  bool found() const { return run_.has_value() || !damage_.isEmpty(); }
  // The question put to the operator: the unit, its saved values, what OK does.
  QString question() const;
  // Why no run starts while the record stays: the unit, its values and what to do.
  QString refusal() const;
  // Puts the saved values back into the unit on the bench (same address and firmware version
  // as recorded), removes the record and records the run as ПРЕРВАН. False, with the record
  // left in place, when the unit could not be restored; `message` says what happened.
  bool restore(QString* message);

  // The start of a run: a record found is put to the operator (or, with `confirmed`, restored
  // at once). True when a record was there: no run starts then.
  static bool handleAtStart(const BenchContext& ctx, bool confirmed);

 private:
  bool restoreUnit(QString* failure);
  // The run as ПРЕРВАН, with the rows of the restore.
  void record(const QString& message);

  const BenchContext& ctx_;
  QString file_;
  std::optional<UnfinishedRun> run_;
  QString damage_;
};
