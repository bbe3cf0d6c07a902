/*
 * Tracks the module's motor voltage type across a run in the shared ctx_.state.motorType. found is
 * the type read at the start, held is what the module is believed to hold, and changed marks that
 * select asked for a type other than found. select and restore both write through
 * benchcontrol::ensureMotorVoltageType. forget resets the record to a default-constructed
 * MotorTypeSaved.
 */
#include "bench/MotorTypeKeeper.h"

#include "bench/BenchBus.h"
#include "bench/BenchControl.h"
#include "params/TableTransfer.h"

void MotorTypeKeeper::forget() { ctx_.state.motorType = MotorTypeSaved(); }

void MotorTypeKeeper::noteFound(int type) {
  MotorTypeSaved& saved = ctx_.state.motorType;
  saved.found = saved.held = type;
}

bool MotorTypeKeeper::select(int type) {
  MotorTypeSaved& saved = ctx_.state.motorType;
  const BenchBus bus(ctx_);
  // Below firmware 200, selection does nothing and reports success.
  if (bus.firmwareVersion() < 200) return true;
  // The unit's own type is known from the start of the run, or the type is not changed.
  if (saved.found < 0) return false;
  // changed is set before the write, so restore still tries even when this write fails.
  if (type != saved.found) saved.changed = true;
  const bool ok = benchcontrol::ensureMotorVoltageType(ctx_, type);
  // held becomes -1 after a failed write, and leftName then reports the type as unknown.
  saved.held = ok ? type : -1;
  return ok;
}

bool MotorTypeKeeper::restore() {
  MotorTypeSaved& saved = ctx_.state.motorType;
  if (!saved.changed) return true;
  int read = -1;
  if (benchcontrol::ensureMotorVoltageType(ctx_, saved.found, &read)) {
    saved.changed = false;
    saved.held = saved.found;
    return true;
  }
  // On failure, held takes whatever the call left in read, which starts at -1.
  saved.held = read;
  ctx_.state.grid.addTestResult(QStringLiteral("Ошибка восстановления напряжения мотора"),
                                ResultGrid::Result::Failed);
  return false;
}

QString MotorTypeKeeper::notRestoredText() const {
  return QStringLiteral("Напряжение мотора модуля не восстановлено (до испытания %1)")
      .arg(name(ctx_.state.motorType.found));
}

QString MotorTypeKeeper::name(int type) const {
  return TableTransfer::motorVoltageName(ctx_.link().mem, type);
}

QString MotorTypeKeeper::foundName() const {
  const MotorTypeSaved& saved = ctx_.state.motorType;
  return saved.found < 0 ? QString() : name(saved.found);
}

QString MotorTypeKeeper::leftName() const {
  const MotorTypeSaved& saved = ctx_.state.motorType;
  if (saved.found < 0) return QString();
  // Empty when the run never found a type; the unknown text when held is negative.
  return saved.held < 0 ? QStringLiteral("неизвестно") : name(saved.held);
}
