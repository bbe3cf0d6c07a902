#include "tools/CliTest.h"

#include <QDir>
#include <atomic>
#include <memory>

#include "bench/BenchKeys.h"
#include "bench/BenchSession.h"
#include "bench/BenchSettingsCheck.h"
#include "bench/PendingRun.h"
#include "bench/TestProtocol.h"
#include "bench/TestReport.h"
#include "bench/TestRunner.h"
#include "core/InterruptGuard.h"
#include "params/Identification.h"
#include "tools/CliTool.h"

namespace {

QString verdict(const ResultGrid::Row& row) {
  if (row.verdict == QLatin1String("1")) return QStringLiteral("fail");
  if (row.verdict == QLatin1String("0")) return QStringLiteral("ok");
  return QString();
}

// Why the run cannot start before the port opens, or nothing.
QString refusal(const BenchSession& s, const QString& reportFile) {
  // The module's firmware is not known yet: the runs of every version are checked.
  const QString settings = BenchSettingsCheck(s.bench.context()).refusal();
  if (!settings.isEmpty()) return settings;
  if (reportFile.isEmpty()) return QString();
  for (const QString& path : {reportFile, TestReport::protocolPath(reportFile)})
    if (TestReport::taken(path))
      return QStringLiteral(
                 "Испытание не начато: файл %1 уже существует, а протокол другого "
                 "испытания не записывается поверх; укажите в --report новое имя")
          .arg(QDir::toNativeSeparators(path));
  return QString();
}

// The port open and the module identified, as the poll cycle has it when the module comes on
// line; false when the link failed (said on `err`).
bool bringOnline(QTextStream& err, BenchSession& s) {
  if (!s.link.openPort() || !Identification(s.parameters.context()).identify()) {
    err << s.link.status.text(StatusLine::Link) << Qt::endl;
    return false;
  }
  s.link.flags.moduleOnline = true;
  return true;
}

}  // namespace

int restorePendingRun(QTextStream& out, QTextStream& err, BenchSession& s) {
  if (!bringOnline(err, s)) return CliTool::Failure;
  PendingRun pending(s.bench.context());
  if (!pending.found()) {
    out << QStringLiteral("Незавершённого испытания нет") << Qt::endl;
    return 0;
  }
  s.bench.state.writeProtocol = &TestProtocol::write;
  QString message;
  const bool restored = pending.restore(&message);
  (restored ? out : err) << message << Qt::endl;
  return restored ? CliTool::Ok : CliTool::Failure;
}

int runCliTest(QTextStream& out, QTextStream& err, BenchSession& s, const QString& reportFile,
               const QString& serial, const std::optional<QString>& operatorName) {
  BenchState& state = s.bench.state;
  state.settings.load(s.bench.tp);
  if (const QString refused = refusal(s, reportFile); !refused.isEmpty()) {
    err << refused << Qt::endl;
    return CliTool::Usage;
  }
  if (!bringOnline(err, s)) return CliTool::Failure;
  // A run left unfinished comes first: its unit may still hold test values.
  if (const PendingRun pending(s.bench.context()); pending.found()) {
    err << pending.refusal() << Qt::endl;
    return CliTool::Usage;
  }

  state.reportFile = reportFile;
  state.writeProtocol = &TestProtocol::write;
  const auto print = [&out](const ResultGrid::Row& row) {
    out << row.step << ';' << row.state << ';' << verdict(row) << Qt::endl;
  };
  QObject::connect(
      &state.grid, &ResultGrid::rowCompleted, &state.grid,
      [&print](int, const ResultGrid::Row& row) { print(row); }, Qt::DirectConnection);
  TestRecord::Data run;
  bool recorded = false, reportSaved = false;
  state.onConcluded = [&](const QString& path, const TestRecord::Data& data) {
    run = data;
    recorded = true;
    reportSaved = !path.isEmpty();
  };

  QString refused;
  if (!TestRunner::startTest(s.bench.context(), serial,
                             operatorName.value_or(s.bench.tp.readString(benchkeys::kOperator)),
                             &refused)) {
    if (!refused.isEmpty()) {
      err << refused << Qt::endl;
      return CliTool::Usage;
    }
    err << s.link.status.text(StatusLine::Link) << Qt::endl;
    return CliTool::Failure;
  }
  {
    // Ctrl-C stops the run as "Стоп" does.
    const InterruptGuard interrupt(s.link.flags.testRunning);
    // As the worker does: the run again while the flag stays set (R16 not answering at the
    // start).
    while (s.link.flags.testRunning) TestRunner(s.bench.context()).runTestSequence();
  }

  const ResultGrid::Row last = state.grid.rows().value(state.grid.currentRow());
  if (!last.empty()) print(last);
  if (!recorded) {
    err << QStringLiteral("Испытание не записано") << Qt::endl;
    return CliTool::ReportNotSaved;
  }
  for (const QString& line : run.unsaved) err << line << Qt::endl;
  const bool passed = run.outcome == TestRecord::Outcome::Passed;
  (passed ? out : err) << run.message << Qt::endl;
  // The outcome last, in the report's words, for the line's scripts to read.
  out << QStringLiteral("Итог;") << TestRecord::outcomeText(run.outcome) << Qt::endl;
  // A unit without its record cannot be filed, passed or not: the script must not go on.
  if (!reportSaved) return CliTool::ReportNotSaved;
  return passed ? CliTool::Ok : CliTool::Failure;
}
