#include "tools/CliTest.h"

#include <QDir>
#include <atomic>
#include <memory>

#include "bench/BenchKeys.h"
#include "bench/BenchSession.h"
#include "bench/PendingRun.h"
#include "bench/TestProtocol.h"
#include "bench/TestRunner.h"
#include "core/InterruptGuard.h"
#include "params/Identification.h"

namespace {

QString verdict(const ResultGrid::Row& row) {
  if (row.verdict == QLatin1String("1")) return QStringLiteral("fail");
  if (row.verdict == QLatin1String("0")) return QStringLiteral("ok");
  return QString();
}

}  // namespace

namespace {

// The port open and the module identified, as the poll cycle has it when the module comes on
// line; false when the link failed (said on `err`).
bool bringOnline(QTextStream& err, BenchSession& s) {
  if (!s.openPort() || !Identification(s.parameterContext()).identify()) {
    err << s.status.text(StatusLine::Link) << Qt::endl;
    return false;
  }
  s.flags.moduleOnline = true;
  return true;
}

}  // namespace

int restorePendingRun(QTextStream& out, QTextStream& err, BenchSession& s) {
  if (!bringOnline(err, s)) return 1;
  PendingRun pending(s.benchContext());
  if (!pending.found()) {
    out << QStringLiteral("Незавершённого испытания нет") << Qt::endl;
    return 0;
  }
  s.bench.writeProtocol = &TestProtocol::write;
  QString message;
  const bool restored = pending.restore(&message);
  (restored ? out : err) << message << Qt::endl;
  return restored ? 0 : 1;
}

int runCliTest(QTextStream& out, QTextStream& err, BenchSession& s, const QString& reportFile,
               const QString& serial, const std::optional<QString>& operatorName) {
  if (!bringOnline(err, s)) return 1;
  // A run left unfinished comes first: its unit may still hold test values.
  if (const PendingRun pending(s.benchContext()); pending.found()) {
    err << pending.refusal() << Qt::endl;
    return 2;
  }

  BenchState& state = s.bench;
  state.settings.load(s.tp);
  state.reportFile = reportFile;
  state.writeProtocol = &TestProtocol::write;
  const auto print = [&out](const ResultGrid::Row& row) {
    out << row.step << ';' << row.state << ';' << verdict(row) << Qt::endl;
  };
  QObject::connect(
      &state.grid, &ResultGrid::rowCompleted, &state.grid,
      [&print](int, const ResultGrid::Row& row) { print(row); }, Qt::DirectConnection);
  TestRecord::Data run;
  state.onConcluded = [&](const QString&, const TestRecord::Data& data) { run = data; };

  if (!TestRunner::startTest(s.benchContext(), serial,
                             operatorName.value_or(s.tp.readString(benchkeys::kOperator)))) {
    err << s.status.text(StatusLine::Link) << Qt::endl;
    return 1;
  }
  {
    // Ctrl-C stops the run as "Стоп" does.
    const InterruptGuard interrupt(s.flags.testRunning);
    // As the worker does: the run again while the flag stays set (R16 not answering at the
    // start).
    while (s.flags.testRunning) TestRunner(s.benchContext()).runTestSequence();
  }

  const ResultGrid::Row last = state.grid.rows().value(state.grid.currentRow());
  if (!last.empty()) print(last);
  for (const QString& line : run.unsaved) err << line << Qt::endl;
  if (run.outcome == TestRecord::Outcome::Passed) {
    out << run.message << Qt::endl;
    return 0;
  }
  err << run.message << Qt::endl;
  return 1;
}
