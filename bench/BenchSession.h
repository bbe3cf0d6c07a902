#pragma once

#include "bench/BenchPart.h"
#include "link/LinkSession.h"
#include "link/Worker.h"
#include "operation/OperationPart.h"
#include "params/ParameterPart.h"

// A link with every part on it (parameters, operation, the test bench) and the worker that runs
// the production test in place of the pass, built in one call. The test's closing messages go
// to `verdicts` (the prompter unless another is given).
struct BenchSession final {
  template <typename Line>
  BenchSession(const QString& directory, Prompter& prompter, Line&& line, Clock& clock,
               Prompter* verdicts = nullptr)
      : link(directory, prompter, std::forward<Line>(line), clock),
        parameters(link),
        operation(link, parameters),
        bench(link, operation, verdicts ? *verdicts : prompter),
        worker(link, [this] { bench.runTest(); }) {}

  LinkSession link;
  ParameterPart parameters;
  OperationPart operation;
  BenchPart bench;
  Worker worker;  // last: it ends before the parts it uses go
};
