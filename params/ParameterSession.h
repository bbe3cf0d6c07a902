#pragma once

#include "link/LinkSession.h"
#include "link/Worker.h"
#include "params/ParameterPart.h"

// A link with the parameter model on it, and its worker, built in one call.
struct ParameterSession final {
  template <typename Line>
  ParameterSession(const QString& directory, Prompter& prompter, Line&& line, Clock& clock)
      : link(directory, prompter, std::forward<Line>(line), clock),
        parameters(link),
        worker(link) {}

  LinkSession link;
  ParameterPart parameters;
  Worker worker;  // last: it ends before the parts it uses go
};
