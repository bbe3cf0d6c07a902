/*
 * Carries out the endurance run: the button handlers on the user-interface thread change the
 * shared CyclesState under its mutex, and cyclesStep on the worker drives the stage machine Start,
 * Push, PauseAfterPush, Pull, PauseAfterPull, then Push again. Each worker pass copies what it
 * needs under the lock, reads the module and settings with the lock released, and decides under
 * the lock again into a Decision. carryOut then does the sends, journal lines and messages outside
 * the lock, and commits a command's next stage only if the run is still running in the stage it
 * left. The changed signal tells the window to redraw from view().
 */
#include "operation/Cycles.h"

#include "core/Clock.h"
#include "core/Numbers.h"
#include "core/Prompter.h"
#include "core/SessionJournal.h"
#include "core/SettingsStore.h"
#include "link/LinkFlags.h"
#include "link/WorkerActivity.h"
#include "link/WorkerCommands.h"
#include "operation/Commands.h"
#include "operation/OperationKeys.h"

namespace {

using namespace operationkeys;
using Field = CyclesState::Field;
using Run = CyclesState::Run;
using Shade = CyclesState::Shade;
using Stage = CyclesState::Stage;
using modulemap::Command;
using modulemap::State;

// Caption of the pause messages and of the end-of-run notice.
const QString kOk = QStringLiteral("ОК");
// Names the operation-time edit inside the error shown when its text is refused.
const QString kOperationTimeCaption = QStringLiteral("Время операции, с");  // Label34

// The label of each stage field; the seconds and " сек" follow it.
const QString kFieldLabels[CyclesState::FieldCount] = {
    QStringLiteral("ВКАТ/ВКЛЮЧЕНИЕ:  "), QStringLiteral("ПАУЗА ПОСЛЕ ВКАТ/ВКЛ:  "),
    QStringLiteral("ВЫКАТ/ОТКЛЮЧЕНИЕ:  "), QStringLiteral("ПАУЗА ПОСЛЕ ВЫКАТ/ОТКЛ:  ")};

// For example, fieldText(StageOn, 12) gives the StageOn label followed by "12 сек".
QString fieldText(Field field, qint64 seconds) {
  return kFieldLabels[field] + QString::number(seconds) + QStringLiteral(" сек");
}

}  // namespace

// Each accessor copies under the state lock, so the window never sees a half-written value while
// the worker commits.
CyclesState::View CyclesState::view() const {
  std::lock_guard lock(mutex_);
  return view_;
}
CyclesState::Run CyclesState::run() const {
  std::lock_guard lock(mutex_);
  return run_;
}
CyclesState::Stage CyclesState::stage() const {
  std::lock_guard lock(mutex_);
  return stage_;
}
int CyclesState::cyclesDone() const {
  std::lock_guard lock(mutex_);
  return cyclesDone_;
}
int CyclesState::cyclesNumber() const {
  std::lock_guard lock(mutex_);
  return cyclesNumber_;
}
int CyclesState::cyclesPause() const {
  std::lock_guard lock(mutex_);
  return cyclesPause_;
}

// s_ refers to ctx.state.cycles, and both the buttons and the worker pass reach the run's state
// through it.
Cycles::Cycles(const OperationContext& ctx) : ctx_(ctx), s_(ctx.state.cycles) {}

void Cycles::journal(const QString& text) const {
  ctx_.link().journal.append(QStringLiteral("Циклы: ") + text);
}

// Number and pause come back as decimal text of the stored integers, and the operation time as its
// stored text, ready for the edits.
Cycles::Settings Cycles::loadSettings() const {
  const SettingsStore& mem = ctx_.link().mem;
  Settings s;
  s.number = QString::number(mem.readInteger(kCyclesNumber));
  s.pause = QString::number(mem.readInteger(kCyclesPause));
  s.noFeedback = mem.readInteger(kNoFeedback) != 0;
  s.noFeedbackTime = mem.readString(kNoFeedbackTime);
  return s;
}

// A value that fails to parse, or that the key refuses, leaves the run's current number or pause
// as it was.
void Cycles::takeSettings(const Settings& settings) {
  int number = 0, pause = 0;
  std::lock_guard lock(s_.mutex_);
  if (parseInteger(settings.number, &number) && kCyclesNumber.accepts(number))
    s_.cyclesNumber_ = number;
  if (parseInteger(settings.pause, &pause) && kCyclesPause.accepts(pause)) s_.cyclesPause_ = pause;
}

// The field is set under the lock, but mem is written and flushed after the lock is released,
// because flushOrReport may show a message and the state lock is never held across one.
bool Cycles::store(const QString& text, int& field, const SettingKey& key) {
  int value = 0;
  if (!parseInteger(text, &value) || !key.accepts(value)) return false;
  {
    std::lock_guard lock(s_.mutex_);
    field = value;
  }
  SettingsStore& mem = ctx_.link().mem;
  mem.writeInteger(key, value);
  flushOrReport(mem, ctx_.link().prompter);
  return true;
}

bool Cycles::setCyclesNumber(const QString& text) {
  return store(text, s_.cyclesNumber_, kCyclesNumber);
}

bool Cycles::setPause(const QString& text) { return store(text, s_.cyclesPause_, kCyclesPause); }

bool Cycles::startOrContinue(const QString& noFeedbackTimeText) {
  // A run started now would begin its motions only when the job is over.
  const QString refused = ctx_.link().activity.refusal();
  // A non-empty refusal means the worker is busy with a long job, so nothing is stored and the run
  // is left as it is.
  if (!refused.isEmpty()) {
    journal(QStringLiteral("пуск не принят: ") + refused);
    ctx_.link().prompter.showMessage(QStringLiteral("ВНИМАНИЕ!"), refused, Prompter::Icon::Warning);
    return false;
  }
  // The feedback rows are chosen from the input map before the lock is taken, and are copied into
  // the state under it.
  const FeedbackInputs feedback = selectFeedbackInputs(ctx_.state.inputMap);
  SettingsStore& mem = ctx_.link().mem;
  // The atomic flag is read once, so the check of the operation time and the value stored below
  // agree even if the box is toggled meanwhile.
  const bool noFeedback = s_.noFeedback;
  int operationTime = 0;
  // The operation time is checked only without end-position inputs; text such as "0" or "abc" is
  // refused with an error and the run does not start.
  if (noFeedback) {
    if (!parseInteger(noFeedbackTimeText, &operationTime) ||
        !kNoFeedbackTime.accepts(operationTime)) {
      ctx_.link().prompter.showMessage(
          QStringLiteral("Ошибка"),
          QStringLiteral("Значение ") + kOperationTimeCaption +
              QStringLiteral(" должно быть целым положительным числом больше нуля"),
          Prompter::Icon::Error);
      return false;
    }
    mem.writeString(kNoFeedbackTime, noFeedbackTimeText.trimmed());
  }
  // The flag is stored on every accepted press, ticked or not.
  mem.writeInteger(kNoFeedback, noFeedback ? 1 : 0);
  flushOrReport(mem, ctx_.link().prompter);

  QString journalText;
  // RequestCount means no motion is to be sent again.
  WorkerCommands::Request resend = WorkerCommands::RequestCount;
  uint32_t now = 0;
  {
    std::lock_guard lock(s_.mutex_);
    s_.pushFeedbackRow_ = feedback.pushRow;
    s_.pullFeedbackRow_ = feedback.pullRow;
    if (noFeedback) s_.noFeedbackTime_ = operationTime;
    s_.view_.noFeedbackTimeEditable = false;
    // A press while already running only takes the new feedback rows and operation time; it writes
    // no journal line and sends nothing.
    if (s_.run_ == Run::Stopped) {
      s_.stage_ = Stage::Start;
      s_.view_.done = QStringLiteral("0");
      setRun(Run::Running);
      journalText = QStringLiteral("пуск, %1 циклов, пауза %2 с%3")
                        .arg(s_.cyclesNumber_)
                        .arg(s_.cyclesPause_)
                        .arg(noFeedback ? QStringLiteral(", без концевиков") : QString());
    } else if (s_.run_ == Run::Paused) {
      // An interrupted motion is sent again and its timing restarts; a pause goes on counting.
      now = ctx_.link().clock.tick();
      if (s_.stage_ == Stage::Push || s_.stage_ == Stage::Pull) {
        resend = s_.stage_ == Stage::Push ? WorkerCommands::Push : WorkerCommands::Pull;
        // Only the motion's timing restarts here; the seconds already carried still count toward
        // motionSeconds.
        s_.stageStartTick_ = now;
      }
      setRun(Run::Running);
      journalText = QStringLiteral("продолжение после %1 циклов").arg(s_.cyclesDone_);
    }
  }
  // The press is made after the lock is released, with the tick read under it.
  if (resend != WorkerCommands::RequestCount) ctx_.link().commands.press(resend, now);
  if (!journalText.isEmpty()) journal(journalText);
  emit s_.changed();
  return true;
}

void Cycles::stop() {
  // The control state is read before the run's lock is taken, because the state lock is never held
  // while another object's lock is taken.
  const bool moving = ctx_.state.control.state() == State::Moving;
  const uint32_t now = ctx_.link().clock.tick();
  {
    std::lock_guard lock(s_.mutex_);
    // For example, a motion that began at tick 10000 and stops at 14500 carries 4 seconds; the 500
    // ms left over are dropped.
    if (moving) s_.stageCarriedSeconds_ += int((now - s_.stageStartTick_) / 1000);
    s_.view_.noFeedbackTimeEditable = true;
    setRun(Run::Paused);
  }
  // The run's reset ends a motion: it is tried until it goes, however long that takes.
  if (moving) ctx_.link().commands.ask(WorkerCommands::ResetCommand);
  journal(QStringLiteral("остановлены пользователем"));
  emit s_.changed();
}

// The module reset is asked for before the state is cleared; the count is kept long enough to be
// journaled.
void Cycles::reset() {
  ctx_.link().commands.ask(WorkerCommands::ResetCommand);
  int done = 0;
  {
    std::lock_guard lock(s_.mutex_);
    s_.view_.fields.fill(QString());
    s_.view_.active.fill(false);
    s_.view_.done = QStringLiteral("0");
    s_.stage_ = Stage::Start;
    setRun(Run::Stopped);
    done = s_.cyclesDone_;
    s_.cyclesDone_ = 0;
    s_.view_.noFeedbackTimeEditable = true;
  }
  journal(QStringLiteral("сброс, выполнено %1").arg(done));
  emit s_.changed();
}

// The caller holds the state lock; the tables are indexed by Run's value 0 to 2. Setting runShown_
// marks this state as drawn, so cyclesStep does not draw it again.
void Cycles::setRun(Run run) {
  static const QString kStatus[] = {QStringLiteral("НЕ ВЫПОЛНЯЮТСЯ"), QStringLiteral("ВЫПОЛНЯЮТСЯ"),
                                    QStringLiteral("ПРИОСТАНОВЛЕНЫ: ПАУЗА")};
  static const Shade kShades[] = {Shade::Face, Shade::Red, Shade::Lime};
  s_.run_ = run;
  s_.view_.status = kStatus[int(run)];
  s_.view_.statusShade = kShades[int(run)];
  s_.runShown_ = run;
}

// The caller holds the lock. Whole seconds since the stage began are added to the carried seconds,
// which only motionSeconds reads; the pause stages count from their own start.
void Cycles::pause(Decision& d, const QString& why, const QString& message, bool carrySeconds) {
  setRun(Run::Paused);
  if (carrySeconds)
    s_.stageCarriedSeconds_ += int((ctx_.link().clock.tick() - s_.stageStartTick_) / 1000);
  d.redraw = true;
  d.pauseWhy = why;
  d.pauseMessage = message;
}

// The caller holds the lock; the field starts at 0 seconds and turns active. Carried seconds are
// zeroed by carryOut when a command enters the stage.
void Cycles::enterStage(Stage stage, Field field, uint32_t now) {
  s_.stage_ = stage;
  s_.stageStartTick_ = now;
  s_.view_.fields[field] = fieldText(field, 0);
  s_.view_.active[field] = true;
}

// Without end-position inputs the motion ends on time alone: with an operation time of 5 it
// completes once motionSeconds reaches 5, carried seconds included. With inputs, the end input
// counts only after the motion time-out has passed on this stage's own elapsedMs, or as soon as
// commandEnded accepts the control state.
bool Cycles::motionComplete(const Inputs& in, int elapsedMs, int motionSeconds, bool atEnd,
                            Decision& d) {
  if (s_.noFeedback) {
    if (motionSeconds < s_.noFeedbackTime_) return false;
    // Without end-position inputs the motion is ended by a reset, tried until it goes.
    d.raiseReset = true;
    return true;
  }
  return (elapsedMs >= in.motionTimeoutMs && atEnd) || commandEnded(in.controlState);
}

// The first offline pass records the tick and still returns true. Later offline passes return true
// while under kLinkWatchMs has passed: lost at 20000, passes up to 22999 go on, and the one at
// 23000 pauses the run. The unsigned subtraction stays right when the tick wraps.
bool Cycles::watchLink(uint32_t now, bool online) {
  if (online) {
    s_.linkWatchArmed_ = true;
    return true;
  }
  if (s_.linkWatchArmed_) {
    s_.linkLostTick_ = now;
    s_.linkWatchArmed_ = false;
    return true;
  }
  return now - s_.linkLostTick_ < kLinkWatchMs;
}

// Called without the state lock; outside a motion the time-out and end flags stay false, and the
// parameter tables are not read.
Cycles::Inputs Cycles::readInputs(int pushRow, int pullRow, bool motion) const {
  Inputs in;
  in.now = ctx_.link().clock.tick();
  in.online = ctx_.link().flags.moduleOnline;
  in.controlState = ctx_.state.control.state();
  // Only a motion looks at its end position and time-out.
  if (motion) {
    in.motionTimeoutMs = ctx_.link().mem.readInteger(kMotionTimeout);
    const ParameterTables& tables = ctx_.params.tables();
    in.pushAtEnd = tables.bufferValue(ParameterTables::DigInputs, pushRow) != 0;
    in.pullAtEnd = tables.bufferValue(ParameterTables::DigInputs, pullRow) != 0;
  }
  return in;
}

// Before the run is first shown, runShown_ differs from run_, so the first pass draws the stopped
// state. setRun with the current value only redraws the status text and shade.
void Cycles::cyclesStep(bool portOpen) {
  int pushRow = 0, pullRow = 0;
  bool motion = false, running = false, redraw = false;
  {
    std::lock_guard lock(s_.mutex_);
    redraw = s_.run_ != s_.runShown_;
    if (redraw) setRun(s_.run_);
    running = s_.run_ == Run::Running;
    pushRow = s_.pushFeedbackRow_;
    pullRow = s_.pullFeedbackRow_;
    motion = s_.stage_ == Stage::Push || s_.stage_ == Stage::Pull;
  }
  if (!running) {
    if (redraw) emit s_.changed();
    return;
  }
  // The inputs touch other objects' locks, so they are read between the two holds of the state
  // lock.
  const Inputs in = readInputs(pushRow, pullRow, motion);
  Decision d;
  {
    std::lock_guard lock(s_.mutex_);
    // Stopped, reset or paused meanwhile: the run stays as the user left it.
    if (s_.run_ != Run::Running) return;
    // Every running pass redraws, so the stage field's seconds go on counting on screen.
    d.redraw = true;
    // The run's own watch on the link, whether the module is silent or the port is gone: a loss
    // of three seconds pauses it.
    if (!watchLink(in.now, in.online))
      pause(d, QStringLiteral("связь с модулем прервана"),
            QStringLiteral("ВЫПОЛНЕНИЕ ЦИКЛОВ ПРИОСТАНОВЛЕНО: СВЯЗЬ С МОДУЛЕМ ПРЕРВАНА"));
    else if (portOpen && in.controlState == State::Alarm)
      pause(d, QStringLiteral("авария"),
            QStringLiteral("ВЫПОЛНЕНИЕ ЦИКЛОВ ПРИОСТАНОВЛЕНО: АВАРИЯ"));
    // Without a port nothing can be sent or read: the stages wait for it.
    else if (portOpen)
      evaluateStage(in, d);
  }
  // The Decision is acted on after the lock is released.
  carryOut(d);
}

// Returns false unless the run is running in the stage that waits for exactly this motion.
bool Cycles::commandDropped(WorkerCommands::Request request) {
  Decision d;
  {
    std::lock_guard lock(s_.mutex_);
    const bool awaited =
        s_.run_ == Run::Running && ((request == WorkerCommands::Push && s_.stage_ == Stage::Push) ||
                                    (request == WorkerCommands::Pull && s_.stage_ == Stage::Pull));
    if (!awaited) return false;
    // The drive never began this motion: no second of it carries over.
    pause(d, QStringLiteral("команда не отправлена вовремя"),
          QStringLiteral("ВЫПОЛНЕНИЕ ЦИКЛОВ ПРИОСТАНОВЛЕНО: КОМАНДА НЕ ОТПРАВЛЕНА ВОВРЕМЯ"), false);
  }
  carryOut(d);
  return true;
}

// Called under the lock. For example, a stage that began at tick 1000, read at 7400 with 4 carried
// seconds, gives elapsedMs 6400, motionSeconds 6 + 4 = 10 and pauseSeconds 6. The int32 cast keeps
// elapsedMs right across a tick wrap.
void Cycles::evaluateStage(const Inputs& in, Decision& d) {
  const uint32_t now = in.now;
  const int elapsedMs = int32_t(now - s_.stageStartTick_);
  const int motionSeconds = elapsedMs / 1000 + s_.stageCarriedSeconds_;
  const qint64 pauseSeconds = (now - s_.stageStartTick_) / 1000;
  const bool readyForNext = readyForCommand(in.controlState);
  auto leave = [&](Field field) {
    s_.view_.fields[field].clear();
    s_.view_.active[field] = false;
  };
  // A command goes out with the lock released (carryOut); a run stopped or reset meanwhile
  // stays as the user left it.
  auto sendThenEnter = [&](Command command, int left, Stage next, Field entered) {
    d.command = command;
    d.from = s_.stage_;
    d.left = left;
    d.next = next;
    d.entered = entered;
  };
  switch (s_.stage_) {
    case Stage::Start:
      // Nothing is active at Start, so no field is left.
      sendThenEnter(Command::Push, -1, Stage::Push, Field::StageOn);
      break;
    case Stage::Push:
      s_.view_.fields[Field::StageOn] = fieldText(Field::StageOn, motionSeconds);
      if (motionComplete(in, elapsedMs, motionSeconds, in.pushAtEnd, d)) {
        leave(Field::StageOn);
        enterStage(Stage::PauseAfterPush, Field::StagePauseAfterOn, now);
      }
      break;
    case Stage::PauseAfterPush:
      s_.view_.fields[Field::StagePauseAfterOn] = fieldText(Field::StagePauseAfterOn, pauseSeconds);
      // The pull waits both for the set pause and for readyForCommand to accept the control state.
      if (pauseSeconds >= s_.cyclesPause_ && readyForNext)
        sendThenEnter(Command::Pull, Field::StagePauseAfterOn, Stage::Pull, Field::StageOff);
      break;
    case Stage::Pull:
      s_.view_.fields[Field::StageOff] = fieldText(Field::StageOff, motionSeconds);
      if (!motionComplete(in, elapsedMs, motionSeconds, in.pullAtEnd, d)) break;
      ++s_.cyclesDone_;
      // The count rises when a pull ends: with a number of 3, the third pull's end finishes the
      // run.
      if (s_.cyclesDone_ >= s_.cyclesNumber_) return finishRun(d);
      leave(Field::StageOff);
      enterStage(Stage::PauseAfterPull, Field::StagePauseAfterOff, now);
      break;
    case Stage::PauseAfterPull:
      s_.view_.fields[Field::StagePauseAfterOff] =
          fieldText(Field::StagePauseAfterOff, pauseSeconds);
      if (pauseSeconds >= s_.cyclesPause_ && readyForNext) {
        sendThenEnter(Command::Push, Field::StagePauseAfterOff, Stage::Push, Field::StageOn);
        // The new count is shown only once the next push is sent, not when the pull ends.
        d.showDone = true;
      }
      break;
  }
}

// The caller holds the lock; the count is handed to the Decision before it is zeroed for the next
// run.
void Cycles::finishRun(Decision& d) {
  s_.view_.fields[Field::StageOff].clear();
  s_.view_.active[Field::StageOff] = false;
  s_.stage_ = Stage::Start;
  setRun(Run::Stopped);
  s_.view_.noFeedbackTimeEditable = true;  // the next run may take another operation time
  d.done = s_.cyclesDone_;
  s_.view_.done = QString::number(d.done);
  s_.cyclesDone_ = 0;
  d.finished = true;
  // Without end-position inputs the end of the run also sends the module a reset command.
  d.resetAtEnd = s_.noFeedback;
}

// Order matters: the reset is asked for first, then the command is sent without the lock. The
// stage is committed only if the run is still running in d.from, so a stop, reset or pause made
// while the command was out is not overridden. Carried seconds are zeroed because the stage just
// entered starts its own count.
void Cycles::carryOut(const Decision& d) {
  if (d.raiseReset) ctx_.link().commands.ask(WorkerCommands::ResetCommand);
  if (d.command) {
    sendCommand(ctx_, *d.command);  // the stage moves on whether or not it got through
    const uint32_t now = ctx_.link().clock.tick();
    std::lock_guard lock(s_.mutex_);
    if (s_.run_ == Run::Running && s_.stage_ == d.from) {
      if (d.left >= 0) {
        s_.view_.fields[d.left].clear();
        s_.view_.active[d.left] = false;
      }
      enterStage(d.next, d.entered, now);
      s_.stageCarriedSeconds_ = 0;
    }
    if (d.showDone) s_.view_.done = QString::number(s_.cyclesDone_);
  }
  // A pause redraws, journals and shows its message, then returns; the end-of-run steps below are
  // not reached.
  if (!d.pauseMessage.isEmpty()) {
    journal(QStringLiteral("пауза: ") + d.pauseWhy);
    emit s_.changed();
    ctx_.link().prompter.showMessage(kOk, d.pauseMessage, Prompter::Icon::Information);
    return;
  }
  // The view is redrawn only when something in it changed.
  if (d.redraw || d.command || d.finished) emit s_.changed();
  if (!d.finished) return;
  // The reset goes out before the run's end is journaled and announced.
  if (d.resetAtEnd) sendCommand(ctx_, Command::Reset);
  journal(QStringLiteral("завершены, выполнено %1").arg(d.done));
  // The window goes on showing the module while the message is up: the run is over, and the
  // command and control state are read as they change.
  ctx_.link().prompter.notify(kOk, QStringLiteral("ВЫПОЛНЕНИЕ ЦИКЛОВ ЗАВЕРШЕНО"),
                              Prompter::Icon::Information);
}
