#include "tools/CliTest.h"

#include <QDir>
#include <atomic>
#include <memory>

#include "bench/BenchKeys.h"
#include "bench/BenchSession.h"
#include "bench/BenchSettingsCheck.h"
#include "bench/TestProtocol.h"
#include "bench/TestReport.h"
#include "bench/TestRunner.h"
#include "params/Identification.h"
#include "tools/CliTool.h"
#include "tools/InterruptGuard.h"

namespace {

QString verdict(const ResultGrid::Row& row) {
  if (row.verdict == QLatin1String("1")) return QStringLiteral("fail");
  if (row.verdict == QLatin1String("0")) return QStringLiteral("ok");
  return QString();
}

// Why the run cannot start before the port opens, or nothing.
QString refusal(const BenchSession& s, const QString& reportFile) {
  // The module's firmware is not known yet: the runs of every version are checked.
  const QString settings = BenchSettingsCheck(s.benchContext()).refusal();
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

}  // namespace

int runCliTest(QTextStream& out, QTextStream& err, BenchSession& s, const QString& reportFile,
               const QString& serial, const std::optional<QString>& operatorName) {
  BenchState& state = s.bench;
  state.settings.load(s.tp);
  if (const QString refused = refusal(s, reportFile); !refused.isEmpty()) {
    err << refused << Qt::endl;
    return CliTool::Usage;
  }
  if (!s.openPort() || !Identification(s.parameterContext()).identify()) {
    err << s.status.text(StatusLine::Link) << Qt::endl;
    return CliTool::Failure;
  }
  s.flags.moduleOnline = true;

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
  if (!TestRunner::startTest(s.benchContext(), serial,
                             operatorName.value_or(s.tp.readString(benchkeys::kOperator)),
                             &refused)) {
    if (!refused.isEmpty()) {
      err << refused << Qt::endl;
      return CliTool::Usage;
    }
    err << s.status.text(StatusLine::Link) << Qt::endl;
    return CliTool::Failure;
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
  if (!recorded) {
    err << QStringLiteral("Испытание не записано") << Qt::endl;
    return CliTool::ReportNotSaved;
  }
  for (const QString& line : run.unsaved) err << line << Qt::endl;
  const bool passed = run.outcome == TestRecord::Outcome::Passed;
  (passed ? out : err) << run.message << Qt::endl;
  // A unit without its record cannot be filed, passed or not: the script must not go on.
  if (!reportSaved) return CliTool::ReportNotSaved;
  return passed ? CliTool::Ok : CliTool::Failure;
}
