/*
 * Installs the bench's poll steps and starts the worker, whose body is the production test
 * sequence; a journal failure is reported as a warning through the session's prompter.
 */
#include "bench/BenchSession.h"

#include "bench/BenchControl.h"
#include "bench/BenchOutputs.h"
#include "bench/TestRunner.h"
#include "core/Prompter.h"

void BenchSession::registerSteps() {
  const BenchContext& b = benchContext_;
  PollCycle::Steps& steps = cycle().steps();
  steps.benchOnline = [b] { benchcontrol::serveVoltageRequests(b); };
  // Captures this for link() and tp, so the session must outlive the cycle's steps.
  steps.benchAlways = [this, b] {
    serveBenchOutputs(link(), tp);
    benchcontrol::serveResetRequest(b);
  };
}

void BenchSession::startWorker() {
  Session::startWorker([this] { TestRunner(benchContext_).runTestSequence(); });
}

void BenchSession::reportJournalFailures() {
  journal.setFailureReport([&to = prompter](const QString& why) {
    to.notify(QStringLiteral("Журнал сеанса"), why, Prompter::Icon::Warning);
  });
}
