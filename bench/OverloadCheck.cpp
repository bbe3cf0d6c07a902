/*
 * Loads test protection values into the module, runs the overload and judges the trip, then writes
 * the unit's own values back. loadOverloadValues derives the test times and currents from the
 * settings and the unit's own block, setting protectionChanged before its first write.
 * runOverloadCheck connects the load on the supply word and waits for the alarm flag. It then
 * releases the load, checks the alarm code, resets, disconnects and restores. restoreBlockValues
 * clears protectionChanged only after all three blocks are written and confirmed. Every write goes
 * through writeChecked, which turns each UnitValuesIo outcome into either success or a failed row.
 */
#include "bench/OverloadCheck.h"

#include "bench/BenchBus.h"
#include "bench/BenchKeys.h"
#include "bench/TestEnd.h"
#include "bench/UnitValuesIo.h"
#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "link/ModbusRtuClient.h"
#include "operation/Commands.h"
#include "registers/ModuleRegisters.h"

namespace {
// The current of firmware 200 and later, read whatever the version.
constexpr uint16_t kCurrentRegister = modulemap::motorCurrent(200);
constexpr uint16_t kAlarmFlag = modulemap::AlarmFlag;
constexpr uint16_t kAlarmCode = modulemap::AlarmCode;
constexpr uint32_t kAfterLoadMs = 1000;
const QString kTimes = QStringLiteral("значения времени");
const QString kCurrents = QStringLiteral("значения тока");
const QString kAttempts = QStringLiteral("кол-во попыток");

}  // namespace

// Always false, so callers can return it directly.
bool OverloadCheck::fail(const QString& text) {
  ctx_.state.grid.addTestResult(text, ResultGrid::Result::Failed);
  return false;
}

// Differs falls out of the switch into a row showing the written and the held values; restoring
// only changes that row's wording.
bool OverloadCheck::writeChecked(const UnitValues::Block& block, const QString& failureText,
                                 const QString& what, bool restoring) {
  QVector<uint16_t> held;
  QString error;
  switch (UnitValuesIo(ctx_).write(block, &held, &error)) {
    case UnitValuesIo::Outcome::Written:
      return true;
    case UnitValuesIo::Outcome::WriteFailed:
      return fail(failureText);
    case UnitValuesIo::Outcome::ReadBackFailed:
      return fail(QStringLiteral("Запись не подтверждена чтением (%1): %2").arg(what, error));
    case UnitValuesIo::Outcome::Differs:
      break;
  }
  return fail(restoring ? QStringLiteral("Не восстановлено (%1): должно быть %2, в модуле %3")
                              .arg(what, blockText(block.values), blockText(held))
                        : QStringLiteral("В модуле не то, что записано (%1): записано %2, в "
                                         "модуле %3")
                              .arg(what, blockText(block.values), blockText(held)));
}

// Returns an empty string when the settings are acceptable, otherwise the first refusal found. The
// order is: overload current range, then the time sum, then the alarm timeout.
QString OverloadCheck::settingsRefusal(const TestSettings& s) {
  const qint64 rms = s.value(TestSettings::OvRms);
  // The thresholds rms - 300 and rms - 200 would wrap round to nearly 65535 mA.
  if (rms < kMinRms)
    return QStringLiteral("Недопустимый ток перегрузки: %1 мА (не менее %2 мА)")
        .arg(rms)
        .arg(kMinRms);
  if (rms > 0xFFFF)
    return QStringLiteral("Недопустимый ток перегрузки: %1 мА (не более %2 мА)")
        .arg(rms)
        .arg(0xFFFF);
  const qint64 ovTime = s.value(TestSettings::OvTime);
  // The same sum loadOverloadValues packs into sixteen bits, checked here in 64 bits so it cannot
  // wrap.
  const qint64 t = ovTime + s.value(TestSettings::MotTime) + kTripMarginMs;
  if (ovTime < 0 || t < 0 || t > 0xFFFF)
    return QStringLiteral(
               "Недопустимое время перегрузки: %1 мс (с временем работы и 2000 мс не более %2 мс)")
        .arg(ovTime)
        .arg(0xFFFF);
  // A negative wait would compare as a nearly endless unsigned one.
  const qint64 timeout = s.value(TestSettings::OvTimeout);
  if (timeout < 0) return QStringLiteral("Недопустимое время ожидания аварии: %1 мс").arg(timeout);
  return QString();
}

bool OverloadCheck::loadOverloadValues() {
  UnitKept& unit = ctx_.state.unit;
  // The unit's own values were read and recorded before the run changed anything.
  if (!unit.own || !unit.recorded) return fail(QStringLiteral("Ошибка получения параметров"));
  const UnitValues& own = *unit.own;
  // n is the unit's own number of time entries; both test lists are cut to it.
  const int n = int(own.times.values.size());
  const TestSettings& s = ctx_.state.settings;
  const int ovTime = s.value(TestSettings::OvTime);
  const int rms = s.value(TestSettings::OvRms);
  const int motTime = s.value(TestSettings::MotTime);
  // Sixteen-bit arithmetic, as the registers hold it; the series refuses settings that wrap.
  const uint16_t t = uint16_t(uint32_t(ovTime) + uint32_t(motTime) + uint32_t(kTripMarginMs));
  UnitValues test = own;
  // With four entries, times are t,t,t,ovTime and currents are rms-300, rms-200, rms-100, rms.
  // With fewer, the third entry takes ovTime and rms before the cut. For example, rms 2000 with n
  // 3 gives currents 1700, 1800, 2000.
  test.times.values = {t, t, n == 4 ? t : uint16_t(ovTime), uint16_t(ovTime)};
  test.currents.values = {uint16_t(rms - 300), uint16_t(rms - 200),
                          uint16_t(n == 4 ? rms - 100 : rms), uint16_t(rms)};
  test.times.values.resize(n);
  test.currents.values.resize(n);
  // The attempts block becomes a single 0.
  test.attempts.values = {0};
  // From the first write on the module may hold test values, even when the write's reply is
  // lost: whatever happens next puts the unit's own back.
  unit.protectionChanged = true;
  // The && stops at the first failed block, so only that block's row is added.
  return writeChecked(test.times, QStringLiteral("Ошибка загрузки значений времени в блок"), kTimes,
                      false) &&
         writeChecked(test.currents, QStringLiteral("Ошибка загрузки значений тока в блок"),
                      kCurrents, false) &&
         writeChecked(test.attempts, QStringLiteral("Ошибка загрузки значения 0 в кол-во попыток"),
                      kAttempts, false);
}

bool OverloadCheck::restoreBlockValues() {
  UnitKept& unit = ctx_.state.unit;
  // Without the unit's own values there is nothing to write back.
  if (!unit.own) return fail(QStringLiteral("Ошибка восстановления значений времени в блоке"));
  const UnitValues& own = *unit.own;
  // Stops at the first failed block and leaves protectionChanged set, so a later call writes all
  // three again.
  if (!writeChecked(own.times, QStringLiteral("Ошибка восстановления значений времени в блоке"),
                    kTimes, true) ||
      !writeChecked(own.currents, QStringLiteral("Ошибка восстановления значений тока в блоке"),
                    kCurrents, true) ||
      !writeChecked(own.attempts, QStringLiteral("Ошибка восстановления кол-ва попыток в блоке"),
                    kAttempts, true))
    return false;
  unit.protectionChanged = false;
  return true;
}

bool OverloadCheck::runOverloadCheck(uint16_t supplyWord) {
  const BenchBus bus(ctx_);
  ResultGrid& grid = ctx_.state.grid;
  const uint32_t timeout = uint32_t(ctx_.state.settings.value(TestSettings::OvTimeout));
  const uint16_t loadBit = BenchButtons::bitWord(ctx_.tp.readInteger(benchkeys::kOverloadBit));
  const uint16_t loaded = supplyWord | loadBit;
  const QString step = grid.currentStep();
  // A failed load connection gets the restore and reset right away, since no later step of the
  // check runs.
  if (!bus.writeD8r4(loaded)) {
    ctx_.state.record.noteBenchFault();
    fail(QStringLiteral("Ошибка подключения перегрузки"));
    restoreBlockValues();
    sendCommand(ctx_.operation, modulemap::Command::Reset);
    return false;
  }

  uint32_t tripMs = 0;
  const Trip trip = waitForTrip(timeout, &tripMs);
  if (trip == Trip::Stopped) {
    abortTest(ctx_, QStringLiteral("Прервано пользователем"), QStringLiteral("Останов"));
    return false;
  }
  const bool tripped = trip == Trip::Tripped;
  // The trip row is written whether the alarm came or the timeout ran out; its limit is the
  // timeout itself.
  ctx_.state.record.add({step, QStringLiteral("Срабатывание защиты, мс"),
                         tripped ? QString::number(tripMs) : QStringLiteral("нет"),
                         QStringLiteral("не более %1").arg(timeout),
                         TestRecord::verdictText(!tripped)});

  bool result = true;
  if (!bus.writeD8r4(loaded & ~loadBit)) {
    // It fails the check, so it is a failed row.
    ctx_.state.record.noteBenchFault();
    fail(QStringLiteral("Ошибка сброса команды перегрузки"));
    result = false;
  }
  // Pause after releasing the load, before the alarm code is read.
  bus.wait(kAfterLoadMs);
  if (!judgeAlarmCode(step)) result = false;
  sendCommand(ctx_.operation, modulemap::Command::Reset);
  // The protection values are restored on both the failed and the normal disconnect path.
  if (!bus.writeD8r4(0)) {
    ctx_.state.record.noteBenchFault();
    fail(QStringLiteral("Ошибка отключения от мотора"));
    restoreBlockValues();
    return false;
  }
  restoreBlockValues();
  if (bus.stopped()) {
    abortTest(ctx_, QStringLiteral("Прервано пользователем"), QStringLiteral("Останов"));
    return false;
  }
  return result;
}

// Polls the current, adding a note row per sample, and the alarm flag until timeout milliseconds
// pass. tripMs is written only on a trip. A zero timeout returns Missed without a single poll.
OverloadCheck::Trip OverloadCheck::waitForTrip(uint32_t timeout, uint32_t* tripMs) {
  const BenchBus bus(ctx_);
  ResultGrid& grid = ctx_.state.grid;
  Clock& clock = ctx_.link().clock;
  const uint32_t start = clock.tick();
  while (clock.tick() - start < timeout) {
    uint16_t value = 0;
    if (bus.readModule(kCurrentRegister, &value))
      grid.addTestResult(QStringLiteral("Ток  ") + QString::number(value),
                         ResultGrid::Result::Note);
    else
      grid.addTestResult(QStringLiteral("Сбой опроса тока"), ResultGrid::Result::Note);
    if (!bus.readModule(kAlarmFlag, &value)) {
      grid.addTestResult(QStringLiteral("Сбой опроса флага аварии"), ResultGrid::Result::Note);
    } else if (bus.isAlarm(value)) {
      *tripMs = clock.tick() - start;
      return Trip::Tripped;
    }
    if (bus.stopped()) return Trip::Stopped;
  }
  return Trip::Missed;
}

// Any nonzero code passes. A failed read leaves code at 0, so it counts as a failure and the
// record shows the no-answer text.
bool OverloadCheck::judgeAlarmCode(const QString& step) {
  const BenchBus bus(ctx_);
  ResultGrid& grid = ctx_.state.grid;
  uint16_t code = 0;
  QString codeText = QStringLiteral("нет ответа");
  if (!bus.readModule(kAlarmCode, &code)) {
    fail(QStringLiteral("Сбой чтения кода аварии"));
  } else if (code != 0) {
    codeText = QString::number(code);
    grid.addTestResult(QStringLiteral("АВАРИЯ ПО ПРЕПЯТСТВИЮ - ТЕСТ ОК"),
                       ResultGrid::Result::Passed);
  } else {
    codeText = QStringLiteral("0");
    fail(QStringLiteral("ОШИБКА: ОТСУТСТВИЕ ВЕРНОГО КОДА ОШИБКИ"));
  }
  ctx_.state.record.add({step, QStringLiteral("Код аварии (регистр 55)"), codeText,
                         QStringLiteral("не 0"), TestRecord::verdictText(code == 0)});
  return code != 0;
}
