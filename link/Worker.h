#pragma once

#include <functional>
#include <memory>

class CommThread;
class LinkSession;

// The handle of the worker thread, the only thread that talks to the bus. Every session
// declares it after the parts whose steps the worker runs, so it is destroyed first: the
// thread has ended before anything it uses goes.
class Worker {
 public:
  // `testRunner` runs in place of the pass while a production test is running; without it
  // the worker only polls.
  explicit Worker(LinkSession& link, std::function<void()> testRunner = {});
  // Stops the thread within kJoinMs; ends the process when it is stuck in a driver call,
  // since destroying what it uses would crash.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void start();  // once; a second call does nothing
  // Asks the thread to end its loop; it clears workerStopRequest when it has.
  void requestStop();
  // Asks and waits up to `ms`; true when the thread has ended (or never ran).
  bool stop(int ms);
  CommThread* thread() { return thread_.get(); }

  // Every long job looks at workerStopRequest between its exchanges, so the worker ends within
  // an exchange and its retries; one that does not end in this time is stuck in the driver.
  static constexpr int kJoinMs = 10000;

 private:
  LinkSession& link_;
  std::function<void()> testRunner_;
  std::unique_ptr<CommThread> thread_;
};
