#pragma once

#include "link/LinkSession.h"
#include "link/Worker.h"
#include "operation/OperationPart.h"
#include "params/ParameterPart.h"

// A link with the parameter model and the operation layer on it, and its worker, built in one
// call.
struct OperationSession final {
  template <typename Line>
  OperationSession(const QString& directory, Prompter& prompter, Line&& line, Clock& clock)
      : link(directory, prompter, std::forward<Line>(line), clock),
        parameters(link),
        operation(link, parameters),
        worker(link) {}

  LinkSession link;
  ParameterPart parameters;
  OperationPart operation;
  Worker worker;  // last: it ends before the parts it uses go
};
