/*
 * Handles a run's write-ahead record found when a test starts. The constructor reads the record,
 * and handleAtStart refuses, asks the operator, or restores at once. restore first checks that the
 * bench holds the recorded unit, by address and firmware version. It then fills the shared unit
 * and motor-type state from the saved values, lets OverloadCheck and the motor-voltage setter
 * write them back and read them back, removes the record and records the run as interrupted. A
 * failed restore returns before the record is removed, so the next start meets it again.
 */
#include "bench/PendingRun.h"

#include <QDir>

#include "bench/BenchControl.h"
#include "bench/OverloadCheck.h"
#include "bench/TestEnd.h"
#include "core/Prompter.h"
#include "core/SessionJournal.h"
#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "link/LinkFlags.h"
#include "link/ModbusRtuClient.h"

namespace {
const QString kCaption = QStringLiteral("Незавершённое испытание");
const QString kStep = QStringLiteral("Восстановление значений незавершённого испытания");
}  // namespace

PendingRun::PendingRun(const BenchContext& ctx)
    : ctx_(ctx), file_(UnfinishedRun::path(ctx.tp.path())) {
  // run_ holds the parsed record; found() also counts a record that left only damage_ text, which
  // refusal() then shows on its own.
  run_ = UnfinishedRun::read(file_, &damage_);
}

QString PendingRun::question() const {
  return QStringLiteral(
             "Испытание модуля не было завершено (%1): программа завершилась, не вернув модулю его "
             "значения.\nСобственные значения модуля: %2.\n\nНа стенде этот модуль? OK — записать "
             "в "
             "него эти значения; Отмена — не начинать испытание.")
      .arg(run_->unitText(), run_->own.text(ctx_.link().mem));
}

QString PendingRun::refusal() const {
  const QString file = QDir::toNativeSeparators(file_);
  if (!run_)
    return damage_ + QStringLiteral(
                         "\nИспытание не начато. Проверьте значения защиты и напряжение мотора "
                         "модуля, оставшегося на стенде, затем удалите этот файл.");
  return QStringLiteral(
             "Испытание не начато: не завершено испытание модуля (%1), его значения не "
             "восстановлены.\nСобственные значения модуля: %2.\nУстановите этот модуль на стенд и "
             "восстановите их (в tarvix-cli: test --restore-pending), или, если модуль уже "
             "исправлен иначе, удалите файл %3.")
      .arg(run_->unitText(), run_->own.text(ctx_.link().mem), file);
}

bool PendingRun::restoreUnit(QString* failure) {
  const int version = ctx_.link().flags.firmwareVersion;
  const int address = ctx_.link().client.moduleAddress();
  // Both the address and the firmware version must match the record before anything is written;
  // either mismatch returns without touching the module.
  if (address != run_->address || version != run_->firmwareVersion) {
    *failure =
        QStringLiteral("На стенде другой модуль: адрес %1, ПО %2 (ожидается адрес %3, ПО %4)")
            .arg(address)
            .arg(version)
            .arg(run_->address)
            .arg(run_->firmwareVersion);
    return false;
  }
  UnitKept& unit = ctx_.state.unit;
  // The kept state is reset and filled from the record, so the restore that follows works from the
  // saved values rather than from anything the unit shows now.
  unit = UnitKept();
  unit.own = run_->own;
  unit.recorded = true;
  MotorTypeSaved& type = ctx_.state.motorType;
  type = MotorTypeSaved();
  type.found = run_->own.motorType;
  // The unit may hold anything the run left: every value goes back, and is read back.
  const bool protection = OverloadCheck(ctx_).restoreBlockValues();
  int read = -1;
  // A negative saved motor type means none was saved, and the motor counts as restored; otherwise
  // a failed set leaves held at whatever read holds, starting from -1.
  const bool motor = run_->own.motorType < 0 ||
                     benchcontrol::ensureMotorVoltageType(ctx_, run_->own.motorType, &read);
  type.held = motor ? run_->own.motorType : read;
  if (protection && motor) return true;
  *failure = protection ? QStringLiteral("Напряжение мотора не восстановлено")
                        : QStringLiteral("Значения защиты не восстановлены");
  return false;
}

void PendingRun::record(const QString& message) {
  TestRecord& record = ctx_.state.record;
  // If the record cannot begin, nothing of this run is recorded.
  if (!record.begin(run_->started, run_->serial, run_->operatorName)) return;
  record.setUnit({run_->serial, run_->firmwareVersion, run_->firmwareRevision, run_->logicNumber,
                  run_->address});
  record.startAttempt({}, {});
  concludeRun(ctx_, TestRecord::Outcome::Interrupted, message);
}

bool PendingRun::restore(QString* message) {
  if (!run_) {
    *message = refusal();
    return false;
  }
  ResultGrid& grid = ctx_.state.grid;
  // The grid is cleared first, so the restore's rows stand under kStep in an otherwise empty run.
  grid.clearForRun();
  grid.setStep(kStep);
  QString failure;
  const bool ok = restoreUnit(&failure);
  if (!ok) {
    grid.addTestResult(failure, ResultGrid::Result::Failed);
    *message = failure + QStringLiteral("\n") + refusal();
    ctx_.link().journal.append(QStringLiteral("Незавершённое испытание: ") + failure);
    return false;
  }
  grid.addTestResult(QStringLiteral("Значения модуля восстановлены"), ResultGrid::Result::Passed);
  QString why;
  // A record that cannot be removed is only journaled: the unit is already restored, so restore
  // still succeeds.
  if (!UnfinishedRun::remove(file_, &why)) ctx_.link().journal.append(why);
  ctx_.state.unit = UnitKept();
  const QString text = QStringLiteral(
                           "Испытание прервано: программа завершилась во время испытания. Значения "
                           "модуля восстановлены: %1")
                           .arg(run_->own.text(ctx_.link().mem));
  record(text);
  *message = text + QStringLiteral("\nНажмите «Старт», чтобы начать новое испытание.");
  return true;
}

bool PendingRun::handleAtStart(const BenchContext& ctx, bool confirmed) {
  PendingRun pending(ctx);
  if (!pending.found()) return false;
  // No test runs while a pending record is handled, in any of the three branches.
  ctx.link().flags.testRunning = false;
  Prompter& verdicts = ctx.verdicts;
  if (!pending.run_) {
    verdicts.showMessage(QStringLiteral("Ошибка"), pending.refusal(), Prompter::Icon::Error);
  } else if (!confirmed && !ctx.link().prompter.confirm(kCaption, pending.question())) {
    verdicts.showMessage(kCaption, pending.refusal(), Prompter::Icon::Warning);
  } else {
    QString message;
    const bool ok = pending.restore(&message);
    verdicts.showMessage(kCaption, message,
                         ok ? Prompter::Icon::Information : Prompter::Icon::Error);
  }
  // The poll timer is switched back on whichever branch ran; returning true keeps a new run from
  // starting.
  ctx.link().status.setPollTimerActive(true);
  return true;
}
