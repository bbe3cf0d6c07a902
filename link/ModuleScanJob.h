#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "link/LinkContext.h"
#include "link/ModuleScan.h"

// A module search handed to the worker as one job. What it comes to is kept here under the
// job's own lock and announced by `eventsReady`, queued to the thread that started it, which
// takes the events; nothing crosses the threads in Qt's event queue alone. The job holds
// itself until it has run, so a window closed in the middle of a search only stops it.
class ModuleScanJob : public QObject, public std::enable_shared_from_this<ModuleScanJob> {
  Q_OBJECT
 public:
  struct Event {
    enum Kind { Setting, Progress, Found, Refused, AddressesOnly, Finished } kind;
    ScanSetting setting = {};
    int done = 0, total = 0;
    uint32_t leftMs = 0;
    FoundModule module = {};
    QString why = {};
    ModuleScan::Outcome outcome = ModuleScan::Outcome::Finished;
  };

  static std::shared_ptr<ModuleScanJob> create();
  // Posts the search to the worker; it begins when the worker next has the port open. Connect
  // to eventsReady first.
  void post(const LinkContext& link, const ScanPlan& plan);

  // Asks the search to end after the try in hand. True when it had not begun yet: it never
  // will, and no event comes.
  bool stop();
  std::vector<Event> takeEvents();

 signals:
  void eventsReady();

 private:
  ModuleScanJob() = default;
  void run(const LinkContext& link, const ScanPlan& plan);
  void add(Event e);

  std::atomic_bool stop_{false};
  std::atomic_bool begun_{false};
  std::mutex mutex_;
  std::vector<Event> events_;
};
