#pragma once

#include <QDateTime>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "bench/BenchButtons.h"
#include "bench/ResultGrid.h"
#include "bench/TestRecord.h"
#include "bench/TestReport.h"
#include "bench/TestSettings.h"
#include "bench/UnitValues.h"

// The unit under test over one run: its own values, read before the run first changes it and
// kept in the write-ahead record (UnfinishedRun) until the unit holds them again.
struct UnitKept {
  std::optional<UnitValues> own;  // none until read
  // The module may hold the overload step's test values: set before the first write of a load,
  // cleared by a restore read back equal. Every end of a run restores while it is set.
  bool protectionChanged = false;
  // The write-ahead record of this run is on disk: the unit may leave the run changed.
  bool recorded = false;
  // How many times the start of the run found the bench silent, this run.
  int benchStarts = 0;
};

// The unit's motor voltage type (register 119) over one run: the motor runs change it, and
// every end of the run writes back the type found before the first change.
struct MotorTypeSaved {
  int found = -1;        // as the run found it; -1 until read
  int held = -1;         // as the module holds it, as far as the run knows; -1 unknown
  bool changed = false;  // a motor run asked for another type: the found one goes back
};

// What the test bench keeps for the whole run.
struct BenchState {
  TestSettings settings;
  ResultGrid grid;
  BenchButtons testTabButtons;     // ToolBar2, on the test tab
  BenchButtons controlTabButtons;  // ToolBar4, on the control tab
  std::atomic_bool fineWindowKept{true};
  std::atomic_bool plotFinalRun{false};
  // A 24 V motor run of this run measured its current (the closing message speaks of it).
  std::atomic_bool measured24V{false};
  // The operator has confirmed beforehand that the unit on the bench is the one of a run left
  // unfinished (tarvix-cli test --restore-pending): it is restored without a question.
  bool restorePendingConfirmed = false;
  UnitKept unit;             // the worker's alone
  MotorTypeSaved motorType;  // the worker's alone
  TestRecord record;
  // Where the report of a run goes: empty for a new file in reports/ beside tp.ini. Set before
  // a run starts (tarvix-cli --report).
  QString reportFile;
  // Writes a run's protocol as PDF to the path given; without it a run leaves its CSV alone.
  // The window and tarvix-cli install TestProtocol::write (its fonts need the GUI application,
  // which the core's tests go without). Set before the worker starts.
  std::function<TestReport::SavedFile(const TestRecord::Data& run, const QString& path)>
      writeProtocol;
  // Told on the worker when a run's report has been written (its path; empty when it could
  // not be) and of the run's outcome.
  std::function<void(const QString& path, const TestRecord::Data& run)> onConcluded;
  // Wall-clock time for the reports; tests fix it.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};
