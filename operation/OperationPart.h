#pragma once

#include "operation/OperationContext.h"
#include "operation/OperationState.h"

class LinkSession;
class ParameterPart;
class PollCycle;

// The operation layer on a link and its parameter model: the control block and its commands,
// the endurance cycles, the diagram, the event log and the module clock, with this part's steps
// in the pass (the control block read ahead of the status read, the diagram sample, the cycles
// at its end) and its requests. Takes the texts of mem.ini's lists ([cmd_stat], [ctrl_stat],
// [log_cmd], [log_sw]) once, when it is built.
class OperationPart {
 public:
  OperationPart(LinkSession& link, ParameterPart& parameters);
  OperationPart(const OperationPart&) = delete;
  OperationPart& operator=(const OperationPart&) = delete;

  OperationState state;
  const OperationContext& context() const { return context_; }

 private:
  void loadTextLists();
  void installSteps(PollCycle& cycle);

  OperationContext context_;
  bool logPageAtStatusRead_ = false;  // the worker's alone
};
