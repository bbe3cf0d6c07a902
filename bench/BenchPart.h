#pragma once

#include "bench/BenchContext.h"
#include "bench/BenchState.h"
#include "core/SettingsStore.h"

class LinkSession;
class OperationPart;
class PollCycle;
class Prompter;

// The production test bench on a link and its operation layer: tp.ini, the bench's state, this
// part's requests in the pass, and the test run the worker runs in place of the pass. The test's
// closing messages go to `verdicts`; a journal that cannot be written is told once through the
// link's prompter (a box the worker does not wait for; standard error in tarvix-cli), and the
// work goes on.
class BenchPart {
 public:
  BenchPart(LinkSession& link, OperationPart& operation, Prompter& verdicts);
  BenchPart(const BenchPart&) = delete;
  BenchPart& operator=(const BenchPart&) = delete;

  SettingsStore tp;
  BenchState state;
  const BenchContext& context() const { return context_; }

  // The production test, run by the worker while testRunning is set.
  void runTest() const;

 private:
  void installSteps(PollCycle& cycle) const;
  void reportJournalFailures(LinkSession& link) const;

  BenchContext context_;
};
