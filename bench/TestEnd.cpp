#include "bench/TestEnd.h"

#include <QDir>
#include <QFileInfo>

#include "bench/BenchControl.h"
#include "bench/MotorTypeKeeper.h"
#include "bench/OverloadCheck.h"
#include "bench/TestReport.h"
#include "bench/UnfinishedRun.h"
#include "core/Prompter.h"
#include "core/SessionJournal.h"
#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "link/LinkFlags.h"
#include "link/WorkerCommands.h"
#include "operation/Commands.h"

QStringList restoreUnit(const BenchContext& ctx) {
  QStringList lines;
  UnitKept& unit = ctx.state.unit;
  if (unit.protectionChanged && !OverloadCheck(ctx).restoreBlockValues())
    lines << QStringLiteral("Значения защиты модуля не восстановлены (собственные: %1)")
                 .arg(unit.own ? unit.own->text(ctx.link().mem) : QStringLiteral("неизвестны"));
  MotorTypeKeeper motorType(ctx);
  if (!motorType.restore()) lines << motorType.notRestoredText();
  if (!unit.recorded) return lines;
  const QString file = UnfinishedRun::path(ctx.tp.path());
  QString why;
  if (!lines.isEmpty()) {
    // The record stays: the next start of the test puts the unit's values back.
    lines << QStringLiteral(
                 "Они сохранены в %1 и будут восстановлены при следующем запуске "
                 "испытания")
                 .arg(QDir::toNativeSeparators(QStringLiteral("reports/") +
                                               QFileInfo(file).fileName()));
  } else if (UnfinishedRun::remove(file, &why)) {
    unit.recorded = false;
  } else {
    ctx.link().journal.append(why);
  }
  return lines;
}

bool abortTest(const BenchContext& ctx, const QString& text, const QString& caption) {
  benchcontrol::resetBench(ctx);
  sendCommand(ctx.operation, modulemap::Command::Reset);
  // Before the box: the module must not wait with test values for the operator's OK.
  const QStringList notRestored = restoreUnit(ctx);
  const QString message = (QStringList{text} + notRestored).join('\n');
  ctx.link().flags.testRunning = false;
  const bool byOperator = text == QStringLiteral("Прервано пользователем");
  const QStringList unsaved = concludeRun(
      ctx, byOperator ? TestRecord::Outcome::Aborted : TestRecord::Outcome::Failed, message);
  ctx.verdicts.showMessage(caption, (QStringList{message} + unsaved).join('\n'),
                           Prompter::Icon::Warning);
  ctx.link().status.setPollTimerActive(true);
  return true;
}

QStringList concludeRun(const BenchContext& ctx, TestRecord::Outcome outcome,
                        const QString& message) {
  // What the main tab shows was read while the unit held the run's values: read it anew.
  ctx.link().commands.ask(WorkerCommands::MainRead);
  TestRecord::Data run;
  if (!ctx.state.record.finish(ctx.state.now(), outcome, message, ctx.state.grid.rows(), &run))
    return {};
  const MotorTypeKeeper motorType(ctx);
  run.motorTypeFound = motorType.foundName();
  run.motorTypeLeft = motorType.leftName();
  // The CSV first, whatever becomes of the PDF: it is the record the history reads.
  const TestReport::SavedFile report = TestReport::write(run, ctx.state.reportFile, ctx.tp.path());
  QStringList saved;
  if (report.saved())
    saved << report.path;
  else
    run.unsaved << report.failure;
  if (ctx.state.writeProtocol) {
    const TestReport::SavedFile protocol =
        ctx.state.writeProtocol(run, TestReport::protocolPath(report.path));
    if (protocol.saved())
      saved << protocol.path;
    else
      run.unsaved << protocol.failure;
  }
  // The page no longer names a step of a run that is over: it says how the run ended.
  ctx.state.grid.endRun(
      (QStringList{QStringLiteral("Испытание завершено: ") + TestRecord::outcomeText(run.outcome)} +
       run.unsaved)
          .join(QStringLiteral(". ")),
      !run.unsaved.isEmpty());
  QStringList files = run.unsaved;
  if (!saved.isEmpty())
    files.prepend(QStringLiteral("Протокол: ") + saved.join(QStringLiteral(", ")));
  ctx.link().journal.append(QStringLiteral("Испытание завершено: %1. %2. %3")
                                .arg(TestRecord::outcomeText(run.outcome),
                                     QString(message).replace('\n', ' '),
                                     files.join(QStringLiteral(". "))));
  if (ctx.state.onConcluded) ctx.state.onConcluded(report.saved() ? report.path : QString(), run);
  return run.unsaved;
}
