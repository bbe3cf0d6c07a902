#include "link/PollCycle.h"

#include "core/Clock.h"
#include "core/ProgressLine.h"
#include "core/StatusLine.h"
#include "link/LinkFlags.h"
#include "link/LinkSettings.h"
#include "link/ModbusRtuClient.h"
#include "link/SerialPortLink.h"
#include "link/WorkerActivity.h"

void PollCycle::setOperation(WorkerCommands::Request request, Operation op,
                             const QString& longJob) {
  operations_[request] = std::move(op);
  longJobs_[request] = longJob;
}

bool PollCycle::stopRequested() const { return link_.flags.workerStopRequest; }

void PollCycle::runJobs() {
  while (!stopRequested()) {
    std::optional<WorkerCommands::Job> job = link_.commands.takeJob();
    if (!job) return;
    (*job)();
  }
}

void PollCycle::openPortIfNeeded() {
  SerialPortLink& port = link_.port;
  if (port.isOpen()) return;
  port.openPort(LinkSettings(link_.mem).devicePath());
  // A driver that refuses the line settings is told once per open; the port stays.
  link_.tellOpenNotices();
}

void PollCycle::blankStatus() {
  if (link_.flags.valuesShown && steps_.clearStatus) steps_.clearStatus();
}

void PollCycle::pollPass() {
  LinkFlags& flags = link_.flags;
  Clock& clock = link_.clock;
  SerialPortLink& port = link_.port;
  link_.status.setPollTimerActive(false);
  dropExpiredCommands();
  // A suspended link would otherwise spin the worker: pause instead.
  if (link_.commands.linkSuspended()) {
    if (steps_.passEnd) steps_.passEnd(false);  // a run does not go on unwatched
    clock.sleep(kIdlePauseMs);
    return;
  }
  if (flags.moduleOnline && steps_.passStart) steps_.passStart();
  openPortIfNeeded();
  if (!port.isOpen()) {
    port.closePort();
    link_.showLinkFailure(port.openFailureText());
    blankStatus();
    showWaitingRequests(false);
    // A run's watch on the link goes on while the adapter is out.
    if (steps_.passEnd) steps_.passEnd(false);
    clock.sleep(kIdlePauseMs);  // an absent adapter costs no CPU
    return;
  }

  runJobs();
  // The program is closing: nothing more goes to the bus.
  if (stopRequested()) return;
  // A changed drive type asks for the names to be chosen again at once; the request is
  // served by this pass whether or not the module was online anyway.
  const bool identifyRequested = link_.commands.takeReidentify();
  if ((!flags.moduleOnline || identifyRequested) && steps_.identify) steps_.identify();
  const uint32_t passStart = clock.tick();
  if (steps_.sample) steps_.sample();
  const int version = flags.firmwareVersion;
  bool statusRead = false;
  if (version >= 0 && version <= flags.maxFirmwareVersion) {
    if (steps_.beforeStatus) steps_.beforeStatus();
    statusRead = steps_.readStatus && steps_.readStatus();
    if (statusRead && steps_.afterStatus) steps_.afterStatus();
  }
  if (stopRequested()) return;
  showWaitingRequests(statusRead);
  if (statusRead) {
    link_.status.setText(StatusLine::Link, QStringLiteral("МОДУЛЬ НА СВЯЗИ"));
    flags.valuesShown = true;
    serveModuleRequests();
  } else {
    blankStatus();
    if (!port.portAlive()) port.closePort();
    clock.sleep(kFailedPollPauseMs);
  }
  if (stopRequested()) return;
  if (flags.moduleOnline && steps_.benchOnline) steps_.benchOnline();
  if (port.isOpen() && steps_.benchAlways) steps_.benchAlways();
  if (steps_.passEnd) steps_.passEnd(port.isOpen());
  link_.status.setPassDuration(int(clock.tick() - passStart));

  if (link_.commands.linkSuspended()) {
    port.closePort();
    link_.showLinkFailure(QStringLiteral("Связь прервана пользователем"));
  } else {
    link_.status.setPollTimerActive(true);
  }
  if (link_.commands.takePortReopen()) port.closePort();
}

void PollCycle::showWaitingRequests(bool online) {
  static const QString kWaiting =
      QStringLiteral("Ожидание связи с модулем...\nЗапрос будет выполнен, когда модуль ответит");
  const WorkerCommands& r = link_.commands;
  bool waiting = false;
  for (WorkerCommands::Request m :
       {WorkerCommands::MainWrite, WorkerCommands::ServiceWrite, WorkerCommands::SetClock,
        WorkerCommands::ClearLog, WorkerCommands::Push, WorkerCommands::Pull,
        WorkerCommands::ResetCommand, WorkerCommands::LinkParamsRead,
        WorkerCommands::LinkParamsWrite, WorkerCommands::MotorVoltage})
    waiting = waiting || r.pending(m);
  if (!online && waiting && !waitingShown_) {
    link_.progress.show(kWaiting);
    waitingShown_ = true;
  } else if ((online || !waiting) && waitingShown_) {
    // Only the panel this put up: an operation's own panel is left alone.
    if (link_.progress.text() == kWaiting) link_.progress.hide();
    waitingShown_ = false;
  }
}

void PollCycle::serveModuleRequests() {
  WorkerCommands& r = link_.commands;
  for (int i = 0; i < WorkerCommands::RequestCount && !stopRequested(); ++i) {
    const auto request = WorkerCommands::Request(i);
    // A request nothing serves stays raised: it never counts as done.
    if (!r.pending(request) || !operations_[i]) continue;
    // The requests before this one may have taken long.
    if (dropIfExpired(request)) continue;
    bool ok = false;
    {
      const WorkerActivity::Hold hold(link_.activity, longJobs_[i]);
      ok = operations_[i]();
    }
    // A request raised again while its operation ran is cleared with it.
    if (ok || i != WorkerCommands::ResetCommand) r.done(request);
    emit r.served(i, ok);
  }
}

bool PollCycle::dropIfExpired(WorkerCommands::Request request) {
  uint32_t waitedMs = 0;
  if (!link_.commands.withdrawIfExpired(request, link_.clock.tick(), &waitedMs)) return false;
  if (steps_.commandDropped) steps_.commandDropped(request, waitedMs);
  emit link_.commands.served(request, false);
  return true;
}

void PollCycle::dropExpiredCommands() {
  for (int i = 0; i < WorkerCommands::RequestCount; ++i)
    if (link_.commands.pending(WorkerCommands::Request(i)))
      dropIfExpired(WorkerCommands::Request(i));
}
