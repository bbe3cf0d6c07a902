/*
 * Runs a ModuleScan on the worker and turns each listener call into an Event, queued under the
 * job's mutex and announced by eventsReady. The starting thread drains the queue with takeEvents.
 * begun_ decides between run and stop: whichever sets it first settles whether the search happens.
 */
#include "link/ModuleScanJob.h"

#include "link/WorkerCommands.h"

std::shared_ptr<ModuleScanJob> ModuleScanJob::create() {
  // The constructor is private, so every job lives in a shared_ptr, as shared_from_this in post
  // needs.
  return std::shared_ptr<ModuleScanJob>(new ModuleScanJob);
}

void ModuleScanJob::post(const LinkContext& link, const ScanPlan& plan) {
  // The posted lambda holds the job and copies of link and plan, keeping all alive until the
  // worker runs it.
  link.commands.post([job = shared_from_this(), link, plan] { job->run(link, plan); });
}

bool ModuleScanJob::stop() {
  stop_ = true;
  return !begun_.exchange(true);
}

std::vector<ModuleScanJob::Event> ModuleScanJob::takeEvents() {
  std::lock_guard lock(mutex_);
  return std::exchange(events_, {});
}

void ModuleScanJob::add(Event e) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
  }
  // The signal is emitted after the lock is released, so a directly connected slot can call
  // takeEvents without deadlock on the non-recursive mutex.
  emit eventsReady();
}

void ModuleScanJob::run(const LinkContext& link, const ScanPlan& plan) {
  if (begun_.exchange(true)) return;  // stopped before it began
  ModuleScan::Listener listener;
  listener.setting = [this](const ScanSetting& s, int done, int total, uint32_t leftMs) {
    add({.kind = Event::Setting, .setting = s, .done = done, .total = total, .leftMs = leftMs});
  };
  listener.progress = [this](int done, int total, uint32_t leftMs) {
    add({.kind = Event::Progress, .done = done, .total = total, .leftMs = leftMs});
  };
  listener.found = [this](const FoundModule& m) { add({.kind = Event::Found, .module = m}); };
  listener.refused = [this](const ScanSetting& s, const QString& why) {
    add({.kind = Event::Refused, .setting = s, .why = why});
  };
  listener.addressesOnly = [this] { add({.kind = Event::AddressesOnly}); };
  const ModuleScan::Outcome outcome =
      ModuleScan(link).run(plan, listener, [this] { return stop_.load(); });
  // Finished is the last event of every run that began.
  add({.kind = Event::Finished, .outcome = outcome});
}
