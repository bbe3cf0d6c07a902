#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "core/SettingKey.h"

#include "link/WorkerCommands.h"
#include "operation/CyclesState.h"
#include "operation/OperationContext.h"
#include "registers/ModuleRegisters.h"

// The endurance run of the group "Циклы": what its edits and buttons do (user-interface thread)
// and the state machine (worker).
//
// Locks are taken in one order: the port's lock first; under it an exchange reads mem.ini's
// lock once, for its snapshot of the link's settings. The run's state lock (CyclesState) is a
// leaf, like every subsystem's state lock: held only to decide and to commit, never across I/O,
// a message box, or another object's lock. A pass reads the control state, the inputs and
// mem.ini first, decides under the lock, sends its command with the lock released, and commits
// the stage under the lock again if the run is still where it was.
class Cycles {
 public:
  explicit Cycles(const OperationContext& ctx);

  // Fills the edits' values from [cycles]; the texts the window puts into its edits.
  struct Settings {
    QString number, pause, noFeedbackTime;
    bool noFeedback = false;
  };
  Settings loadSettings() const;
  // Takes the numbers of settings just loaded, without writing them back.
  void takeSettings(const Settings& settings);
  // EditCyclesChange / EditPauseChange: a whole number above 0 is taken and stored (true);
  // anything else changes nothing (false: the edit turns red).
  bool setCyclesNumber(const QString& text);
  bool setPause(const QString& text);
  // "Начать/Продолжить" (ButtonStartCyclesClick): false when the operation time is refused, or
  // a long job holds the worker (its message shown). An interrupted motion is sent again as the
  // user's press: within WorkerCommands::kPressedCommandLimitMs, or not at all.
  bool startOrContinue(const QString& noFeedbackTimeText);
  // "Остановить" (ButtonStopCyclesClick).
  void stop();
  // "Сброс циклов" (ButtonResetCyclesClick).
  void reset();

  // Worker, once at the end of every pass; without an open port only the link watch runs.
  void cyclesStep(bool portOpen = true);
  // Worker: the pass withdrew a pressed push or pull that waited too long. A run waiting for
  // that motion would wait for ever: it pauses with its message (true), so that
  // "Начать/Продолжить" sends the motion again.
  bool commandDropped(WorkerCommands::Request request);

  static constexpr uint32_t kLinkWatchMs = 3000;

 private:
  // What the worker reads of other objects for one pass, before it takes the run's lock.
  struct Inputs {
    uint32_t now = 0;
    bool online = false;
    modulemap::State controlState = modulemap::State::Idle;
    int motionTimeoutMs = 0;
    bool pushAtEnd = false, pullAtEnd = false;
  };
  // What a pass (or a button) decided under the lock, to be done outside it.
  struct Decision {
    bool redraw = false;  // the group's view changed
    // A pause, told in the journal and in a message that holds the pass until acknowledged.
    QString pauseWhy, pauseMessage;
    // A command to send; when it is done, the run, if still running in `from`, enters `next`.
    std::optional<modulemap::Command> command;
    CyclesState::Stage from = CyclesState::Stage::Start;
    CyclesState::Stage next = CyclesState::Stage::Start;
    int left = -1;  // the field the stage leaves (-1: none)
    CyclesState::Field entered = CyclesState::StageOn;
    bool showDone = false;    // the count of cycles is shown once the command is done
    bool raiseReset = false;  // the run's reset, tried until it goes
    bool finished = false;    // the last cycle has ended
    int done = 0;             // the cycles done, at the end
    bool resetAtEnd = false;  // without end-position inputs the run ends with a reset
  };
  Inputs readInputs(int pushRow, int pullRow, bool motion) const;
  // A pause of the run: the seconds so far carry over unless the stage never began to move.
  void pause(Decision& d, const QString& why, const QString& message, bool carrySeconds = true);
  // Outside the lock: the I/O and the messages of a decision, with the commit of a command's
  // stage under the lock again once it is sent.
  void carryOut(const Decision& d);
  // The run state and its status text, drawn together.
  void setRun(CyclesState::Run run);
  // false once the link has been lost for kLinkWatchMs.
  bool watchLink(uint32_t now, bool online);
  // One stage of the running state machine.
  void evaluateStage(const Inputs& in, Decision& d);
  // The end of the run: stopped at once, then its message.
  void finishRun(Decision& d);
  // A whole number the key accepts is taken into `field` and stored; false for anything else.
  bool store(const QString& text, int& field, const SettingKey& key);
  bool motionComplete(const Inputs& in, int elapsedMs, int motionSeconds, bool atEnd, Decision& d);
  void enterStage(CyclesState::Stage stage, CyclesState::Field field, uint32_t now);
  void journal(const QString& text) const;

  OperationContext ctx_;
  CyclesState& s_;
};
