/*
 * Wires the parameter model into a link's poll cycle: the constructor builds a context from the
 * link's context and this part's state, then installs the pass steps and the requests. Each lambda
 * captures its own copy of that context and builds a fresh Identification, StatusReader,
 * TableTransfer, MotorVoltage or ParameterComparison on every call, so none of those objects keeps
 * anything from one call to the next.
 */
#include "params/ParameterPart.h"

#include "link/LinkSession.h"
#include "params/Identification.h"
#include "params/MotorVoltage.h"
#include "params/ParameterComparison.h"
#include "params/ParameterFile.h"
#include "params/StatusReader.h"
#include "params/TableTransfer.h"

// state is declared before context_, so the reference that context_ takes points to a member that
// is already built, and installSteps runs only once context_ is complete.
ParameterPart::ParameterPart(LinkSession& link) : context_{link.context(), state} {
  installSteps(link.cycle());
}

void ParameterPart::installSteps(PollCycle& c) const {
  using R = WorkerCommands;
  const ParameterContext& p = context_;
  PollCycle::Steps& steps = c.steps();
  steps.identify = [p] { return Identification(p).identify(); };
  steps.readStatus = [p] { return StatusReader(p).readStatus(); };
  steps.clearStatus = [p] { StatusReader(p).clearStatusTables(); };
  c.setOperation(R::MainRead, [p] { return TableTransfer(p).readMainTables(); });
  c.setOperation(R::ServiceRead, [p] { return TableTransfer(p).readServiceTables(); });
  // The writes and the comparison hold the worker for seconds: named, as the window shows them.
  c.setOperation(
      R::MainWrite, [p] { return TableTransfer(p).writeMainTables(); },
      QStringLiteral("запись параметров в модуль"));
  c.setOperation(
      R::ServiceWrite, [p] { return TableTransfer(p).writeServiceTables(); },
      QStringLiteral("запись служебных параметров в модуль"));
  c.setOperation(
      R::MotorVoltage, [p] { return MotorVoltage(p).changeMotorVoltage(); },
      QStringLiteral("смена напряжения мотора"));
  c.setOperation(
      R::CompareWithFile, [p] { return ParameterComparison(p).serveComparison(); },
      QStringLiteral("сравнение параметров с файлом"));
  c.setOperation(
      R::WriteDifferences, [p] { return ParameterComparison(p).serveWrite(); },
      QStringLiteral("запись отличий в модуль"));
  c.setOperation(
      R::SaveParameterFile, [p] { return serveParameterFileSave(p); },
      QStringLiteral("сохранение параметров в файл"));
}
