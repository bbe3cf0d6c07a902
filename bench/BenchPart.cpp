/*
 * Builds the bench part of a link. tp.ini is opened in the link's directory, and the bench context
 * is formed from the operation part's context, this part's state, tp and the verdict prompter. The
 * part's two poll steps and the journal's failure report are installed on the link as construction
 * ends.
 */
#include "bench/BenchPart.h"

#include <QDir>

#include "bench/BenchControl.h"
#include "bench/BenchOutputs.h"
#include "bench/TestRunner.h"
#include "core/Prompter.h"
#include "link/LinkSession.h"
#include "operation/OperationPart.h"

BenchPart::BenchPart(LinkSession& link, OperationPart& operation, Prompter& verdicts)
    : tp(QDir(link.directory).filePath(QStringLiteral("tp.ini"))),
      context_{operation.context(), state, tp, verdicts} {
  installSteps(link.cycle());
  reportJournalFailures(link);
}

void BenchPart::runTest() const { TestRunner(context_).runTestSequence(); }

void BenchPart::installSteps(PollCycle& cycle) const {
  const BenchContext& b = context_;
  PollCycle::Steps& steps = cycle.steps();
  steps.benchOnline = [b] { benchcontrol::serveVoltageRequests(b); };
  steps.benchAlways = [b] {
    serveBenchOutputs(b.link(), b.tp);
    benchcontrol::serveResetRequest(b);
  };
}

void BenchPart::reportJournalFailures(LinkSession& link) const {
  // The prompter is captured by reference, so it must outlive the journal's report.
  link.journal.setFailureReport([&to = link.prompter](const QString& why) {
    to.notify(QStringLiteral("Журнал сеанса"), why, Prompter::Icon::Warning);
  });
}
