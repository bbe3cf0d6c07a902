/*
 * Runs one motor test on the bench. run() calls prepare to build a Plan from the settings, then
 * startMotor for permit, supply and the drive command, then driveMotor to sample current and alarm
 * until the run time ends. It finishes with judgeCurrent in motor mode, or with a closing check
 * (OverloadCheck for overload, runShortCircuitCheck for short circuit). Each stage adds its own
 * failed row before returning false or nothing, so run() only stops at the first failure. The Plan
 * is the only state carried between stages. startMotor fills its supplyWord, and the closing
 * checks add their bit on top of it.
 */
#include "bench/MotorRun.h"

#include <algorithm>
#include <optional>

#include "bench/BenchBus.h"
#include "bench/BenchControl.h"
#include "bench/BenchKeys.h"
#include "bench/MotorTypeKeeper.h"
#include "bench/OverloadCheck.h"
#include "bench/TestEnd.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "operation/Commands.h"
#include "operation/Diagram.h"
#include "registers/ModuleRegisters.h"

namespace {

constexpr uint16_t kAlarmFlag = modulemap::AlarmFlag;
constexpr uint16_t kAlarmMessage = modulemap::AlarmMessage;
// Settling pauses in milliseconds for bus.wait between bench steps; kAfterRunMs also follows each
// closing check.
constexpr uint32_t kAfterPermitMs = 100;
constexpr uint32_t kBeforeCommandMs = 200;
constexpr uint32_t kBeforeReleaseMs = 1000;
constexpr uint32_t kAfterRunMs = 1000;

using Result = ResultGrid::Result;

const QString kStopText = QStringLiteral("Прервано пользователем");
const QString kStopCaption = QStringLiteral("Останов");

}  // namespace

// The prefix shared by both window profiles; window() appends the min and max suffixes to it to
// form the two keys.
QString MotorRun::windowRowName(Direction direction, Voltage voltage) {
  return (voltage == Voltage::V24 ? QStringLiteral("24В ") : QStringLiteral("220В ")) +
         (direction == Direction::Forward ? QStringLiteral("вперед ") : QStringLiteral("назад "));
}

// prepare reads profile 0 as the fine window and profile 1 as the coarse one. A missing key reads
// as 0, so a window absent from the settings is 0..0 and admits only a current of exactly 0.
MotorRun::Window MotorRun::window(int profile, const QString& row) const {
  const QString section = QStringLiteral("current_wnd_%1").arg(profile);
  return {ctx_.tp.readInteger(section, row + QStringLiteral("мин"), 0),
          ctx_.tp.readInteger(section, row + QStringLiteral("макс"), 0)};
}

// With bench set, a bench fault is noted in the record before the failed row. It always returns
// false, so callers can return fail(...) directly.
bool MotorRun::fail(Mode mode, const QString& text, bool bench) {
  if (bench) ctx_.state.record.noteBenchFault();
  ctx_.state.grid.addTestResult(text, Result::Failed);
  if (mode == Mode::Overload) OverloadCheck(ctx_).restoreBlockValues();
  return false;
}

std::optional<MotorRun::Plan> MotorRun::prepare(Mode mode, Direction direction, Voltage voltage,
                                                const QString& title) {
  // runTime and supplyWord start at 0 and both windows at 0..0. Only motor mode fills the windows,
  // and only startMotor sets supplyWord.
  Plan plan{mode, voltage == Voltage::V24, direction == Direction::Forward, 0, {}, {}, 0, title};
  ResultGrid& grid = ctx_.state.grid;
  grid.setStep(title);
  const TestSettings& settings = ctx_.state.settings;
  // Motor mode drives for the MotTime setting, overload for the fixed kOverloadRunMs, and short
  // circuit for BeforeShortTime.
  plan.runTime = mode == Mode::Motor      ? settings.value(TestSettings::MotTime)
                 : mode == Mode::Overload ? int(kOverloadRunMs)
                                          : settings.value(TestSettings::BeforeShortTime);
  // A negative time would run the motor for weeks: refused before the bench moves.
  if (plan.runTime < 0) {
    grid.addTestResult(QStringLiteral("Недопустимое время работы мотора: %1 мс").arg(plan.runTime),
                       Result::Failed);
    return std::nullopt;
  }
  // Overload mode writes the test protection values before anything moves. If loading fails
  // partway, protectionChanged is already set, so the unit's own values are written back and the
  // module is reset.
  if (mode == Mode::Overload) {
    OverloadCheck overload(ctx_);
    if (!overload.loadOverloadValues()) {
      if (ctx_.state.unit.protectionChanged) overload.restoreBlockValues();
      sendCommand(ctx_.operation, modulemap::Command::Reset);
      return std::nullopt;
    }
  } else if (mode == Mode::Motor) {
    const QString row = windowRowName(direction, voltage);
    plan.fine = window(0, row);
    plan.coarse = window(1, row);
  }
  // Only the 24 V backward run is scaled by the align percentage. For example, runTime 3000 with
  // align 80 gives 2400 ms; a negative align clamps to 0, and the drive loop still takes one
  // sample.
  if (plan.v24 && !plan.forward) {
    // Wide arithmetic: a long run time times the percentage overflows an int.
    const qint64 align = ctx_.tp.readInteger(benchkeys::kAlign);
    plan.runTime = int(std::clamp<qint64>(qint64(plan.runTime) * align / 100, 0, INT32_MAX));
  }
  return plan;
}

// Each bench write is checked before the next step. The order is: permit word, supply word,
// end-position bit together with the permit, the push or pull command, then the permit without
// that bit.
bool MotorRun::startMotor(Plan& plan) {
  const BenchBus bus(ctx_);
  ResultGrid& grid = ctx_.state.grid;
  if (!bus.writeR16(benchcontrol::kMotionPermitWord))
    return fail(plan.mode, QStringLiteral("Ошибка выдачи разрешения на движение"), true);
  bus.wait(kAfterPermitMs);
  // Below firmware 200, supplyBit is always asked with true and the module's motor type is left
  // alone. From 200 on, a 24 V run asks with false and the type is selected through
  // MotorTypeKeeper.
  const bool modern = bus.firmwareVersion() >= 200;
  plan.supplyWord = BenchButtons::bitWord(benchcontrol::supplyBit(ctx_, !modern || !plan.v24));
  // A failed type selection passes bench as false, so no bench fault is noted for it.
  if (modern &&
      !MotorTypeKeeper(ctx_).select(plan.v24 ? modulemap::kMotor24V : modulemap::kMotor220V))
    return fail(plan.mode, QStringLiteral("Ошибка установки напряжения мотора"), false);
  grid.setState(QStringLiteral("Подключение к мотору..."));
  if (!bus.writeD8r4(plan.supplyWord))
    return fail(plan.mode, QStringLiteral("Ошибка подключения к мотору"), true);
  grid.setState(QStringLiteral("Старт мотора..."));
  // The end-position input the drive leaves is held, then let go once the command is out.
  const int limitBit = ctx_.tp.readInteger(
      QStringLiteral("di_code0"), plan.forward ? QStringLiteral("i11") : QStringLiteral("i12"), 0);
  const uint16_t limitWord = BenchButtons::bitWord(limitBit);
  if (!bus.writeR16(limitWord | benchcontrol::kMotionPermitWord))
    return fail(plan.mode, QStringLiteral("Ошибка установки концевика"), true);
  bus.wait(kBeforeCommandMs);
  sendCommand(ctx_.operation, plan.forward ? modulemap::Command::Push : modulemap::Command::Pull);
  bus.wait(kBeforeReleaseMs);
  // The permit word stays set while the end-position bit is cleared from it.
  if (!bus.writeR16(uint16_t(~limitWord) & benchcontrol::kMotionPermitWord))
    return fail(plan.mode, QStringLiteral("Ошибка снятия концевика"), true);
  return true;
}

std::optional<int> MotorRun::driveMotor(const Plan& plan) {
  const BenchBus bus(ctx_);
  ResultGrid& grid = ctx_.state.grid;
  Clock& clock = ctx_.link().clock;
  // Elapsed time is taken as an unsigned difference of ticks, so it stays right across a wrap of
  // the tick counter.
  const uint32_t start = clock.tick();
  std::optional<int> lastCurrent;
  // Points are plotted only for 24 V runs, and only when both the bench state and the diagram
  // settings ask for it.
  const bool plot =
      ctx_.state.plotFinalRun && plan.v24 && ctx_.operation.state.diagram.drawTestRuns;
  // At least one sample, however short the run.
  for (bool first = true; first || clock.tick() - start < uint32_t(plan.runTime); first = false) {
    // A failed current read only shows on the state line. A failed alarm-flag read adds a note row
    // and the loop goes on. Only a raised alarm or a stop ends the run early.
    uint16_t value = 0;
    if (!bus.readModule(bus.currentRegister(), &value)) {
      grid.setState(QStringLiteral("Сбой "));
    } else {
      grid.setState(QStringLiteral("Ток   ") + QString::number(value));
      lastCurrent = value;
      if (plot) addTestDiagramPoint(ctx_.operation, value);
    }
    if (!bus.readModule(kAlarmFlag, &value)) {
      grid.addTestResult(QStringLiteral("Сбой опроса флага аварии"), Result::Note);
    } else if (bus.isAlarm(value)) {
      grid.addTestResult(QStringLiteral("Авария мотора при движении теста мотора"), Result::Failed);
      if (plan.mode == Mode::Overload) OverloadCheck(ctx_).restoreBlockValues();
      return std::nullopt;
    }
    if (bus.stopped()) {
      // The stop routine puts the protection values back before its box.
      abortTest(ctx_, kStopText, kStopCaption);
      return std::nullopt;
    }
  }
  // A current never read is no reading of 0: the motor mode has nothing to judge.
  if (!lastCurrent && plan.mode == Mode::Motor) {
    grid.addTestResult(QStringLiteral("Ток мотора не измерен: модуль не ответил ни на один опрос"),
                       Result::Failed);
    return std::nullopt;
  }
  // Overload and short-circuit modes go on even without a reading and get 0; only the motor mode
  // judges the current.
  return lastCurrent.value_or(0);
}

// The record row is written before the grading. Outside the coarse window fails. A 220 V run
// passes on the coarse window alone. A 24 V run outside the fine window still passes but clears
// fineWindowKept. For example, with fine 100..200 and coarse 50..300, a 24 V reading of 250 passes
// with fineWindowKept cleared, and 40 fails.
bool MotorRun::judgeCurrent(const Plan& plan, int lastCurrent) {
  BenchState& state = ctx_.state;
  ResultGrid& grid = state.grid;
  const QString current = QString::number(lastCurrent);
  grid.setState(QStringLiteral("Ток   ") + current);
  const auto bounds = [](const Window& w) {
    return QStringLiteral("%1..%2").arg(w.low).arg(w.high);
  };
  // Set for every 24 V run that reaches judging, whatever the verdict.
  if (plan.v24) state.measured24V = true;
  const bool inCoarse = plan.coarse.contains(lastCurrent);
  const bool inFine = plan.fine.contains(lastCurrent);
  // The verdict fails only outside the coarse window. The fine-window qualifier is appended only
  // for a 24 V reading inside coarse but outside fine.
  state.record.add(
      {plan.title, QStringLiteral("Ток мотора, мА"), current,
       QStringLiteral("точное окно %1, грубое окно %2").arg(bounds(plan.fine), bounds(plan.coarse)),
       !inCoarse || !plan.v24 || inFine
           ? TestRecord::verdictText(!inCoarse)
           : TestRecord::verdictText(false) + QStringLiteral(" (вне точного окна)")});
  const QString reading = QStringLiteral("Ток ") + current;
  if (!inCoarse) {
    grid.addTestResult(reading + QStringLiteral(" за пределами грубого окна"), Result::Failed);
    return false;
  }
  if (!plan.v24) {
    grid.addTestResult(reading + QStringLiteral("  ОК"), Result::Passed);
    return true;
  }
  if (!inFine) {
    grid.addTestResult(reading + QStringLiteral(" за пределами точного окна"), Result::Passed);
    state.fineWindowKept = false;
    return true;
  }
  grid.addTestResult(reading + QStringLiteral(" В ТОЧНОМ ОКНЕ - ОК"), Result::Passed);
  return true;
}

bool MotorRun::run(Mode mode, Direction direction, Voltage voltage, const QString& title) {
  std::optional<Plan> plan = prepare(mode, direction, voltage, title);
  if (!plan || !startMotor(*plan)) return false;
  const std::optional<int> lastCurrent = driveMotor(*plan);
  if (!lastCurrent) return false;

  const BenchBus bus(ctx_);
  // The overload and short-circuit checks disconnect the motor themselves. Here only the settling
  // pause follows them.
  if (mode != Mode::Motor) {
    const bool ok = mode == Mode::Overload ? OverloadCheck(ctx_).runOverloadCheck(plan->supplyWord)
                                           : runShortCircuitCheck(plan->supplyWord);
    bus.wait(kAfterRunMs);
    return ok;
  }
  // Motor mode resets the module, waits, and disconnects (D8R4 word 0) before judging. A failed
  // disconnect fails the run even when the current would pass.
  sendCommand(ctx_.operation, modulemap::Command::Reset);
  bus.wait(kAfterRunMs);
  if (!bus.writeD8r4(0)) return fail(mode, QStringLiteral("Ошибка отключения от мотора"), true);
  return judgeCurrent(*plan, *lastCurrent);
}

// The short bit goes on top of the motor supply, and after the pause any nonzero alarm message
// passes. The short is then released, the module reset and the motor disconnected whatever the
// verdict. A failed release adds a failed row but leaves the result unchanged. A failed disconnect
// or a stop returns false.
bool MotorRun::runShortCircuitCheck(uint16_t supplyWord) {
  const BenchBus bus(ctx_);
  ResultGrid& grid = ctx_.state.grid;
  // The step is taken before any row is added, so the record entry names the step that ran.
  const QString step = grid.currentStep();
  const uint16_t shortBit = BenchButtons::bitWord(ctx_.tp.readInteger(benchkeys::kShortBit));
  const uint16_t shorted = supplyWord | shortBit;
  if (!bus.writeD8r4(shorted)) {
    ctx_.state.record.noteBenchFault();
    grid.addTestResult(QStringLiteral("Ошибка выдачи команды КЗ"), Result::Failed);
    return false;
  }
  bus.wait(kAfterRunMs);
  if (bus.stopped()) {
    abortTest(ctx_, kStopText, kStopCaption);
    return false;
  }
  bool result = false;
  uint16_t message = 0;
  QString seen = QStringLiteral("нет ответа");
  if (!bus.readModule(kAlarmMessage, &message)) {
    grid.addTestResult(QStringLiteral("Сбой проверки сообщения об аварии"), Result::Failed);
  } else if (message == 0) {
    seen = QStringLiteral("0");
    grid.addTestResult(QStringLiteral("Ошибка: нет флага аварии по КЗ"), Result::Failed);
  } else {
    seen = QString::number(message);
    grid.addTestResult(QStringLiteral("Авария КЗ - ОК"), Result::Passed);
    result = true;
  }
  // A record row is written for all three outcomes; a failed read shows the no-answer text.
  ctx_.state.record.add({step, QStringLiteral("Сообщение об аварии (регистр 51)"), seen,
                         QStringLiteral("не 0"), TestRecord::verdictText(!result)});
  if (!bus.writeD8r4(shorted & ~shortBit)) {
    ctx_.state.record.noteBenchFault();
    grid.addTestResult(QStringLiteral("Ошибка сброса команды КЗ"), Result::Failed);
  }
  sendCommand(ctx_.operation, modulemap::Command::Reset);
  if (!bus.writeD8r4(0)) {
    ctx_.state.record.noteBenchFault();
    grid.addTestResult(QStringLiteral("Ошибка отключения от мотора"), Result::Failed);
    return false;
  }
  if (bus.stopped()) {
    abortTest(ctx_, kStopText, kStopCaption);
    return false;
  }
  return result;
}
