#pragma once

#include "params/ParameterState.h"

class LinkSession;
class PollCycle;

// The parameter model on a link: the tables and what the status read fetches, with this part's
// steps in the pass (identification, the status read) and its requests (table reads and
// writes, the motor voltage change, the comparison with a parameter file).
class ParameterPart {
 public:
  explicit ParameterPart(LinkSession& link);
  ParameterPart(const ParameterPart&) = delete;
  ParameterPart& operator=(const ParameterPart&) = delete;

  ParameterState state;
  const ParameterContext& context() const { return context_; }

 private:
  void installSteps(PollCycle& cycle) const;

  ParameterContext context_;
};
