/*
 * Builds the operation layer's context over the parameter part's context, loads the four mem.ini
 * lists, and hooks this part's steps and requests into the link's poll cycle. Each hook captures
 * the context by value and builds a short-lived ModuleClock, EventLog or Cycles on it for one
 * call. The steps run on the worker, which is why logPageAtStatusRead_ is touched only from them.
 */
#include "operation/OperationPart.h"

#include "link/LinkSession.h"
#include "operation/Commands.h"
#include "operation/Cycles.h"
#include "operation/EventLog.h"
#include "operation/ModuleClock.h"
#include "params/ParameterPart.h"

OperationPart::OperationPart(LinkSession& link, ParameterPart& parameters)
    : context_{parameters.context(), state} {
  // The texts are loaded before any step is installed.
  loadTextLists();
  installSteps(link.cycle());
}

void OperationPart::loadTextLists() {
  const SettingsStore& mem = context_.link().mem;
  state.control.loadTexts(mem.readSectionLines(QStringLiteral("cmd_stat")),
                          mem.readSectionLines(QStringLiteral("ctrl_stat")));
  state.log.loadTexts(mem.readSectionLines(QStringLiteral("log_cmd")),
                      mem.readSectionLines(QStringLiteral("log_sw")));
}

void OperationPart::installSteps(PollCycle& c) {
  using R = WorkerCommands;
  const OperationContext& o = context_;
  PollCycle::Steps& steps = c.steps();
  steps.sample = [o] { sampleDiagram(o); };
  steps.passStart = [o] {
    // While updateFromPc is set, the new-values table follows the computer's clock at the start of
    // every pass.
    if (o.state.clock.updateFromPc) ModuleClock(o).fillClockFromPc();
  };
  // The control block comes first, whatever its outcome; the clock registers are shown when
  // the page was shown throughout the read.
  steps.beforeStatus = [this, o] {
    o.state.control.readControlState(o.link());
    // The page is noted before the status read; afterStatus shows the clock only if it is still
    // LogTime, so switching pages during the read drops that one display.
    logPageAtStatusRead_ = o.params.state.activePage == ParameterState::Page::LogTime;
  };
  steps.afterStatus = [this, o] {
    const ParameterState& params = o.params.state;
    // Both checks must hold: the page when the read began and the page now.
    if (logPageAtStatusRead_ && params.activePage == ParameterState::Page::LogTime)
      ModuleClock(o).showModuleClock(params.moduleClockSeconds);
  };
  steps.passEnd = [o](bool portOpen) { Cycles(o).cyclesStep(portOpen); };
  steps.commandDropped = [o](R::Request request, uint32_t waitedMs) {
    commandDropped(o, request, waitedMs);
  };

  using modulemap::Command;
  c.setOperation(R::Push, [o] { return sendCommand(o, Command::Push); });
  c.setOperation(R::Pull, [o] { return sendCommand(o, Command::Pull); });
  c.setOperation(R::ResetCommand, [o] { return sendCommand(o, Command::Reset); });
  c.setOperation(R::InputMap, [o] { return readInputMap(o); });
  c.setOperation(R::LogTab, [o] { return EventLog(o).showLogState(); });
  c.setOperation(R::SetClock, [o] { return ModuleClock(o).writeModuleClock(); });
  c.setOperation(R::ClearLog, [o] {
    EventLog(o).clearLogTable();
    return true;  // the program's own table: it cannot fail
  });
  // Only the log read is registered with a description text.
  c.setOperation(
      R::ReadLog, [o] { return EventLog(o).readLogRecords(); },
      QStringLiteral("чтение журнала событий"));
}
