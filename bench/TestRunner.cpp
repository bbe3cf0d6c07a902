#include "bench/TestRunner.h"

#include <algorithm>

#include "bench/BenchBus.h"
#include "bench/BenchControl.h"
#include "bench/BenchKeys.h"
#include "bench/BenchSettingsCheck.h"
#include "bench/DiscreteTest.h"
#include "bench/MotorRun.h"
#include "bench/MotorTypeKeeper.h"
#include "bench/OverloadCheck.h"
#include "bench/PendingRun.h"
#include "bench/TestEnd.h"
#include "bench/UnfinishedRun.h"
#include "bench/UnitValuesIo.h"
#include "core/Clock.h"
#include "core/Prompter.h"
#include "core/SessionJournal.h"
#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "link/Exchange.h"
#include "link/LinkFlags.h"
#include "link/LinkKeys.h"
#include "link/ModbusRtuClient.h"
#include "link/ModbusTexts.h"
#include "operation/Commands.h"
#include "params/StatusReader.h"
#include "params/TableTransfer.h"
#include "registers/BenchRegisters.h"

namespace {

constexpr TestRunner::Step kStepTable[TestRunner::kSteps] = {
    {"di", "do", "Проверка дискретных входов"},
    {"do", "do", "Проверка дискретных выходов"},
    {"motion", "do", "Тест мотора"},
    {"overload", "do", "Тест перегрузки"},
    {"short", "do", "Тест КЗ"},
    {"motion", "final_do", "Финальный тест мотора"},
};
constexpr int kOverloadStep = 3;
constexpr int kFinalStep = 5;
constexpr uint32_t kPreparationMs = 500;
constexpr uint32_t kBetweenRunsMs = 1000;
// Starts of one run that may find the bench silent before the run ends as the bench's fault.
constexpr int kBenchStarts = 3;

using Mode = MotorRun::Mode;
using Direction = MotorRun::Direction;
using Voltage = MotorRun::Voltage;

}  // namespace

const TestRunner::Step& TestRunner::step(int index) { return kStepTable[index]; }

bool TestRunner::enabled(const SettingsStore& tp, int index) {
  return tp.readInteger(QLatin1String(kStepTable[index].section),
                        QLatin1String(kStepTable[index].key), 1) != 0;
}

QString TestRunner::finalMessage(bool measured24V, bool fineWindowKept) {
  // The current is spoken of only where a 24 V run measured it.
  if (!measured24V) return QStringLiteral("Тест завершен: тест мотора на 24В не проводился");
  return fineWindowKept ? QStringLiteral("Тест завершен: Ток мотора на тесте 24В В ТОЧНОМ окне")
                        : QStringLiteral("Тест завершен: Ток мотора на тесте 24В В ГРУБОМ окне");
}

bool TestRunner::startTest(const BenchContext& ctx, const QString& serial,
                           const QString& operatorName, QString* refusal) {
  LinkFlags& flags = ctx.link().flags;
  if (flags.testRunning) return false;
  ctx.state.plotFinalRun = false;
  if (!flags.moduleOnline) return false;
  // Settings the bench cannot run with are the bench's fault, not the unit's: no run, no record.
  if (const QString refused = BenchSettingsCheck(ctx).refusal(); !refused.isEmpty()) {
    ctx.link().journal.append(QString(refused).replace('\n', QStringLiteral("; ")));
    if (refusal) *refusal = refused;
    return false;
  }
  ctx.state.record.setNextSerial(serial.trimmed());
  ctx.state.record.setNextOperator(operatorName.trimmed());
  // Flushed with the test settings at the start of the run.
  ctx.tp.writeString(benchkeys::kOperator, operatorName.trimmed());
  ctx.operation.state.diagram.clear(DiagramState::Test);
  flags.testRunning = true;
  return true;
}

void TestRunner::stopTest(const BenchContext& ctx) {
  if (!ctx.link().flags.testRunning.exchange(false)) return;
  ctx.link().journal.append(QStringLiteral("Испытание: нажата кнопка «Стоп»"));
}

QStringList TestRunner::usedSettings() const {
  QStringList out;
  const TestSettings& s = ctx_.state.settings;
  for (int e = 0; e < TestSettings::EditCount; ++e) {
    const TestSettings::Field& f = TestSettings::field(TestSettings::Edit(e));
    out << QStringLiteral("%1/%2=%3")
               .arg(QLatin1String(f.section), QLatin1String(f.key), s.text(TestSettings::Edit(e)));
  }
  const QVector<TestSettings::CodeRow> codes = s.codes();
  for (int r = 0; r < codes.size(); ++r)
    out << QStringLiteral("do/name%1=%2").arg(r + 1).arg(codes[r].name)
        << QStringLiteral("do/code%1=%2").arg(r + 1).arg(codes[r].code);
  using namespace benchkeys;
  for (const SettingKey& key : {kAlign, kMotorBit24, kMotorBit220, kOverloadBit, kShortBit})
    out << QStringLiteral("%1/%2=%3")
               .arg(QLatin1String(key.section), QLatin1String(key.key))
               .arg(ctx_.tp.readInteger(key));
  for (int profile = 0; profile < 2; ++profile) {
    const QString section = QStringLiteral("current_wnd_%1").arg(profile);
    for (const QString& line : ctx_.tp.readSectionValues(section)) out << section + '/' + line;
  }
  return out;
}

void TestRunner::beginAttempt() {
  TestRecord& record = ctx_.state.record;
  const QString serial = record.nextSerial();
  const QString operatorName = record.nextOperator();
  if (record.begin(ctx_.state.now(), serial, operatorName)) {
    ctx_.state.unit = UnitKept();
    MotorTypeKeeper(ctx_).forget();
    ctx_.link().journal.append(
        QStringLiteral("Испытание начато") +
        (serial.isEmpty() ? QString() : QStringLiteral(", заводской номер ") + serial) +
        (operatorName.isEmpty() ? QString() : QStringLiteral(", оператор ") + operatorName));
  }
}

void TestRunner::leave(bool stepFailed) {
  benchcontrol::resetBench(ctx_);
  const QStringList notRestored = restoreUnit(ctx_);
  LinkFlags& flags = ctx_.link().flags;
  const bool going = flags.testRunning && !flags.workerStopRequest;
  // A start that found the bench silent is made again a few times, not for ever.
  if (going && ++ctx_.state.unit.benchStarts >= kBenchStarts) {
    flags.testRunning = false;
    ctx_.state.record.noteBenchFault();
    const QString message = (QStringList{QStringLiteral("Стенд не отвечает: испытание не "
                                                        "начато после %1 попыток")
                                             .arg(kBenchStarts)} +
                             notRestored)
                                .join('\n');
    const QStringList unsaved = concludeRun(ctx_, TestRecord::Outcome::Failed, message);
    ctx_.verdicts.showMessage(QStringLiteral("Ошибка"), (QStringList{message} + unsaved).join('\n'),
                              Prompter::Icon::Error);
  } else if (!going) {
    // A step that failed without ending the test could not start the bench (R16 silent at
    // the start of the input test): stopped then, the run failed through the bench, not
    // through the operator.
    const TestRecord::Outcome outcome = stepFailed && ctx_.state.record.benchFault()
                                            ? TestRecord::Outcome::BenchFault
                                            : TestRecord::Outcome::Aborted;
    concludeRun(ctx_, outcome,
                (QStringList{QStringLiteral("Прервано пользователем")} + notRestored).join('\n'));
  }
  ctx_.link().status.setPollTimerActive(true);
}

bool TestRunner::keepUnitValues() {
  BenchState& state = ctx_.state;
  UnitKept& unit = state.unit;
  // A run started again keeps what its first attempt read and recorded.
  if (unit.recorded) return true;
  QString why;
  const std::optional<UnitValues> own = UnitValuesIo(ctx_).readOwn(&why);
  if (own) {
    const TestRecord::Data run = state.record.data();
    const UnfinishedRun record{
        run.unit.serial,          run.operatorName,          run.started,          run.unit.address,
        run.unit.firmwareVersion, run.unit.firmwareRevision, run.unit.logicNumber, *own};
    if (record.write(UnfinishedRun::path(ctx_.tp.path()), &why)) {
      unit.own = own;
      unit.recorded = true;
      if (own->motorType >= 0) MotorTypeKeeper(ctx_).noteFound(own->motorType);
      return true;
    }
    why = QStringLiteral("запись для их восстановления не сохранена: ") + why;
  } else {
    why = QStringLiteral("собственные значения модуля не прочитаны: ") + why;
  }
  // Nothing of the unit is changed by a run that could not keep its values.
  endUnstarted(QStringLiteral("Значения модуля"), why);
  return false;
}

void TestRunner::endUnstarted(const QString& step, const QString& why) {
  BenchState& state = ctx_.state;
  state.grid.setStep(step);
  state.grid.addTestResult(why, ResultGrid::Result::Failed);
  state.record.noteBenchFault();
  benchcontrol::resetBench(ctx_);
  ctx_.link().flags.testRunning = false;
  const QString message = QStringLiteral("Испытание не начато: %1. Модуль не изменялся").arg(why);
  const QStringList unsaved = concludeRun(ctx_, TestRecord::Outcome::Failed, message);
  ctx_.verdicts.showMessage(QStringLiteral("Ошибка"), (QStringList{message} + unsaved).join('\n'),
                            Prompter::Icon::Error);
  ctx_.link().status.setPollTimerActive(true);
}

// An adapter that does not echo, with "Эхо адаптера" on, passes reads and block writes, but the
// reply to a single-register write is byte for byte its request and is dropped as the echo: every
// command the run sends would fail, each with a box of its own. R16, at rest since the bench was
// reset, shows it first: it takes a block write of its outputs as they are, then the same as a
// single-register write, whose only returning frame is the request's copy.
bool TestRunner::echoAsSet() {
  const LinkContext& link = ctx_.link();
  if (link.mem.readInteger(linkkeys::kEcho) == 0) return true;
  const uint8_t r16 = BenchBus(ctx_).r16Address();
  WriteExchange x;
  // A silent R16 is told of by the run's first step.
  if (!modbus::writeRegisterAtRetry(link.client, x, r16, benchmap::Outputs, 0)) return true;
  const ModbusResult single = link.client.writeOne(r16, benchmap::Outputs, 0);
  if (single.ok() || !single.onlyRequestCopy) return true;
  endUnstarted(QStringLiteral("Связь со стендом"), modbusText(single));
  return false;
}

std::optional<QStringList> TestRunner::prepareRun() {
  const LinkContext& link = ctx_.link();
  const BenchBus bus(ctx_);
  BenchState& state = ctx_.state;
  const uint32_t begun = link.clock.tick();
  link.status.setPollTimerActive(false);
  // A run that never ended comes first: its unit may still hold test values.
  if (!state.record.active()) {
    if (PendingRun::handleAtStart(ctx_, state.restorePendingConfirmed)) return std::nullopt;
    // A run without a step would pass without testing anything.
    if (std::none_of(kStepTable, kStepTable + kSteps,
                     [&](const Step& s) { return enabled(ctx_.tp, int(&s - kStepTable)); })) {
      link.flags.testRunning = false;
      ctx_.verdicts.showMessage(
          QStringLiteral("Ошибка"),
          QStringLiteral("Испытание не начато: ни один шаг испытания не включён"),
          Prompter::Icon::Error);
      link.status.setPollTimerActive(true);
      return std::nullopt;
    }
  }
  beginAttempt();
  state.grid.setStepProgress(QString());  // how the last run ended no longer holds
  benchcontrol::resetBench(ctx_);
  const uint32_t spent = link.clock.tick() - begun;
  if (spent < kPreparationMs) bus.wait(kPreparationMs - spent);
  if (!state.settings.save(ctx_.tp))
    link.prompter.showMessage(QStringLiteral("Ошибка"), ctx_.tp.saveFailureText(),
                              Prompter::Icon::Error);
  StatusReader(ctx_.params()).clearStatusTables();
  state.fineWindowKept = true;
  state.measured24V = false;
  state.grid.clearForRun();

  readInputMap(ctx_.operation);
  TableTransfer(ctx_.params()).readMainTables();
  selectFeedbackInputs(ctx_.operation.state.inputMap);

  const ParameterTables::Firmware firmware = ctx_.params().tables().firmware();
  state.record.setUnit({QString(), bus.firmwareVersion(), firmware.revision, firmware.logicNumber,
                        link.client.moduleAddress()});
  QStringList steps;
  for (int i = 0; i < kSteps; ++i)
    if (enabled(ctx_.tp, i)) steps << QString::fromUtf8(kStepTable[i].caption);
  state.record.startAttempt(steps, usedSettings());
  if (!echoAsSet() || !keepUnitValues()) return std::nullopt;
  return steps;
}

bool TestRunner::runStep(int index) {
  const TestSettings& s = ctx_.state.settings;
  switch (index) {
    case 0:
      return DiscreteTest(ctx_).run(false);
    case 1:
      return DiscreteTest(ctx_).run(true);
    case 2:
      return runMotorSeries(s.value(TestSettings::MTCycles));
    case 3:
      return runOverloadSeries(s.value(TestSettings::OvCycles));
    case 4:
      return runShortSeries(s.value(TestSettings::ShortCycles));
    default:
      return runMotorSeries(1);  // the final motor run, plotted
  }
}

void TestRunner::concludePassedRun() {
  const LinkContext& link = ctx_.link();
  benchcontrol::resetBench(ctx_);
  // A unit that leaves the bench otherwise than it came is not passed.
  const QStringList notRestored = restoreUnit(ctx_);
  const bool restored = notRestored.isEmpty();
  link.flags.testRunning = false;
  const QString message =
      (QStringList{finalMessage(ctx_.state.measured24V, ctx_.state.fineWindowKept)} + notRestored)
          .join('\n');
  const QStringList unsaved = concludeRun(
      ctx_, restored ? TestRecord::Outcome::Passed : TestRecord::Outcome::Failed, message);
  // A file that could not be written leaves the outcome as it is, and says so.
  ctx_.verdicts.showMessage(
      QStringLiteral("ОК"), (QStringList{message} + unsaved).join('\n'),
      restored ? (unsaved.isEmpty() ? Prompter::Icon::Information : Prompter::Icon::Warning)
               : Prompter::Icon::Error);
  link.status.setPollTimerActive(true);
}

void TestRunner::runTestSequence() {
  const std::optional<QStringList> steps = prepareRun();
  if (!steps) return;
  int stepNumber = 0;
  for (int i = 0; i <= kFinalStep; ++i) {
    if (i == kFinalStep) ctx_.state.plotFinalRun = true;
    bool ok = true;
    if (enabled(ctx_.tp, i)) {
      ctx_.state.grid.setStepProgress(QStringLiteral("Шаг %1 из %2: %3")
                                          .arg(++stepNumber)
                                          .arg(steps->size())
                                          .arg(QString::fromUtf8(kStepTable[i].caption)));
      const int measured = ctx_.state.record.measurementCount();
      ok = runStep(i);
      // A step that passed without measuring anything proved nothing.
      if (ok && ctx_.state.record.measurementCount() == measured) ok = failUnmeasured(i);
    }
    // The run tests end their failures themselves; a stop made before the motor series (the
    // preparation included) ends the run.
    if (!ok || (i < 2 && !ctx_.link().flags.testRunning)) {
      leave(!ok);
      return;
    }
  }
  concludePassedRun();
}

bool TestRunner::failUnmeasured(int index) {
  ctx_.state.grid.setStep(QString::fromUtf8(kStepTable[index].caption));
  ctx_.state.grid.addTestResult(QStringLiteral("Шаг ничего не измерил"),
                                ResultGrid::Result::Failed);
  abortTest(ctx_, QStringLiteral("Прервано по ошибке"), QStringLiteral("Останов"));
  return false;
}

bool TestRunner::check(bool ok, const QString& text, const QString& caption) {
  if (!ok && ctx_.link().flags.testRunning) {
    abortTest(ctx_, text, caption);
    return false;
  }
  return ctx_.link().flags.testRunning;
}

bool TestRunner::runMotorSeries(int passes) {
  const QString text = QStringLiteral("Ошибка при тесте мотора");
  const QString caption = QStringLiteral("Ошибка");
  MotorRun run(ctx_);
  const BenchBus bus(ctx_);
  const auto pair = [&](Voltage v, const QString& forward, const QString& backward, int p) {
    if (!check(run.run(Mode::Motor, Direction::Forward, v, forward + QString::number(p)), text,
               caption))
      return false;
    bus.wait(kBetweenRunsMs);
    return check(run.run(Mode::Motor, Direction::Backward, v, backward + QString::number(p)), text,
                 caption);
  };
  for (int p = 1; p <= passes; ++p)
    if (!pair(Voltage::V220, QStringLiteral("Тест мотора-220В-вперед-прогон "),
              QStringLiteral("Тест мотора-220В-назад-прогон "), p))
      return false;
  if (bus.firmwareVersion() < 200) return true;
  ctx_.operation.state.diagram.testTimeBase = ctx_.link().clock.tick();
  for (int p = 1; p <= passes; ++p)
    if (!pair(Voltage::V24, QStringLiteral("Тест мотора-24В-вперед-прогон "),
              QStringLiteral("Тест мотора-24В-назад-прогон "), p))
      return false;
  return true;
}

bool TestRunner::runOverloadSeries(int passes) {
  const QString text = QStringLiteral("Ошибка при тесте перегрузки");
  const QString caption = QStringLiteral("Ошибка");
  const QString refusal = OverloadCheck::settingsRefusal(ctx_.state.settings);
  if (!refusal.isEmpty()) {
    ctx_.state.grid.setStep(QString::fromUtf8(kStepTable[kOverloadStep].caption));
    ctx_.state.grid.addTestResult(refusal, ResultGrid::Result::Failed);
    return check(false, text, caption);
  }
  MotorRun run(ctx_);
  for (int p = 1; p <= passes; ++p) {
    const QString n = QString::number(p);
    if (!check(run.run(Mode::Overload, Direction::Forward, Voltage::V220,
                       QStringLiteral("Тест перегрузки-220В-вперед-прогон ") + n),
               text, caption))
      return false;
    if (!check(run.run(Mode::Overload, Direction::Backward, Voltage::V220,
                       QStringLiteral("Тест перегрузки-220В-назад-прогон ") + n),
               text, caption))
      return false;
  }
  return true;
}

bool TestRunner::runShortSeries(int passes) {
  const QString text = QStringLiteral("Прервано по ошибке теста КЗ");
  const QString caption = QStringLiteral("Останов");
  MotorRun run(ctx_);
  const auto pair = [&](Voltage v, const QString& label, int p) {
    const QString n = QString::number(p);
    return check(run.run(Mode::ShortCircuit, Direction::Forward, v,
                         QStringLiteral("Тест КЗ-%1-вперед-прогон ").arg(label) + n),
                 text, caption) &&
           check(run.run(Mode::ShortCircuit, Direction::Backward, v,
                         QStringLiteral("Тест КЗ-%1-назад-прогон ").arg(label) + n),
                 text, caption);
  };
  for (int p = 1; p <= passes; ++p)
    if (!pair(Voltage::V220, QStringLiteral("220В"), p)) return false;
  if (BenchBus(ctx_).firmwareVersion() < 200) return true;
  for (int p = 1; p <= passes; ++p)
    if (!pair(Voltage::V24, QStringLiteral("24В"), p)) return false;
  return true;
}
