#pragma once

#include <array>
#include <functional>

#include "link/LinkContext.h"
#include "link/WorkerCommands.h"

// One pass of the worker: keeps the port open, runs the registered steps of the subsystems in
// their fixed order around the status read, and serves the window's requests. The link itself
// knows nothing of what the steps do.
class PollCycle {
 public:
  // Steps the parts install, each its own; a step left empty is skipped (a missing firmware step or
  // status read counts as failed).
  struct Steps {
    std::function<void()> passStart;     // before the port, with the module online
    std::function<bool()> identify;      // firmware step; true for a supported version
    std::function<void()> sample;        // one diagram sample
    std::function<void()> beforeStatus;  // ahead of the status read, whatever its outcome
    std::function<bool()> readStatus;    // true marks the module online
    std::function<void()> afterStatus;   // after a status read that succeeded
    std::function<void()> clearStatus;   // blanks what the status read showed
    std::function<void()> benchOnline;   // bench requests served only with the module online
    std::function<void()> benchAlways;   // bench requests of every pass with an open port
    std::function<void(bool portOpen)> passEnd;  // the cycle state machine, on every pass
    // A command the user pressed was withdrawn, never sent: it waited `waitedMs`, longer than
    // WorkerCommands::kPressedCommandLimitMs.
    std::function<void(WorkerCommands::Request, uint32_t waitedMs)> commandDropped;
  };

  explicit PollCycle(const LinkContext& link) : link_(link) {}
  Steps& steps() { return steps_; }

  void pollPass();

  // The operation that serves a module request; it returns its success. A request without an
  // operation stays raised. An operation that holds the worker for long (a write of many
  // registers, the log read) names its job, as the window shows it after "идёт"; the worker is
  // held for it while it runs.
  using Operation = std::function<bool()>;
  void setOperation(WorkerCommands::Request request, Operation op, const QString& longJob = {});

  static constexpr unsigned kIdlePauseMs = 200;
  static constexpr unsigned kFailedPollPauseMs = 200;

 private:
  void openPortIfNeeded();
  void serveModuleRequests();
  // Withdraws every pressed command that has waited too long, with or without the module.
  void dropExpiredCommands();
  bool dropIfExpired(WorkerCommands::Request request);
  bool stopRequested() const;
  void blankStatus();
  // While the module does not answer, a write, command or module-link request the user made
  // waits: the progress panel says so, and goes when the module is back.
  void showWaitingRequests(bool online);
  void runJobs();

  LinkContext link_;
  Steps steps_;
  std::array<Operation, WorkerCommands::RequestCount> operations_;
  std::array<QString, WorkerCommands::RequestCount> longJobs_;
  bool waitingShown_ = false;
};
