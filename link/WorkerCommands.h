#pragma once

#include <QObject>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// The one way to the worker, for the windows and for the program's own logic alike: every
// command is a call here, from any thread. The next pass that can serve it does, in the fixed
// order of Request; what it came to goes back by one route, the queued `served` signal (a job
// posted with its own signals reports through them, as the module search does). A command
// asked again before it is served is asked once.
class WorkerCommands : public QObject {
  Q_OBJECT
 public:
  // Served, in this order, only by a pass whose status read succeeded.
  enum Request {
    MainRead,
    ServiceRead,
    LogTab,
    MainWrite,
    ServiceWrite,
    SetClock,
    ClearLog,
    ReadLog,
    Push,
    Pull,
    ResetCommand,  // done only when the reset command succeeded
    LinkParamsRead,
    LinkParamsWrite,
    MotorVoltage,
    InputMap,
    CompareWithFile,   // "Сравнить с файлом..."
    WriteDifferences,  // "Записать отличия"
    SaveParameterFile,  // "Сохранить параметры в файл": the module read afresh, then the file
    RequestCount
  };

  // A request of the window or of the program: it waits as long as it must.
  void ask(Request r);
  // A command the user pressed at `now` (the session clock's tick) goes out within
  // kPressedCommandLimitMs of the press or not at all: a drive must never move seconds after
  // the press because the module was away or a long job held the worker. A press again renews
  // it; a request the program asked that still waits stays the program's.
  void press(Request r, uint32_t now);
  static constexpr uint32_t kPressedCommandLimitMs = 3000;
  // Takes back a request not yet served.
  void withdraw(Request r);
  bool pending(Request r) const;

  // The firmware step in the next pass even while the module is online.
  void reidentify();
  // The port closed after this pass and reopened by the next with mem.ini's settings.
  void reopenPort();
  // "Прервать связь": the port stays closed until the link is resumed.
  void suspendLink(bool suspended);
  bool linkSuspended() const;

  // The bench: the motor supply "24В" / "220В", the output words of the R16 and the D8R4
  // (the last word set is the one written), and the bench reset.
  enum class Supply { V24, V220 };
  enum class BenchModule { R16, D8R4 };
  void selectSupply(Supply s);
  void setBenchOutputs(BenchModule m, uint16_t word);
  void resetBench();

  // Work for the bus with arguments of its own (the module search, the keep-log switch): run
  // by the next pass with an open port, between two exchanges, in the order posted.
  using Job = std::function<void()>;
  void post(Job job);

  // The worker's side.
  // Served: cleared, with a press made while it was served.
  void done(Request r);
  // Withdraws a pressed request that has waited longer than the limit; true, with how long it
  // waited. A request the program asked is never withdrawn.
  bool withdrawIfExpired(Request r, uint32_t now, uint32_t* waitedMs);
  bool takeReidentify();
  bool takePortReopen();
  bool takeSupply(Supply s);
  std::optional<uint16_t> takeBenchOutputs(BenchModule m);
  bool takeBenchReset();
  std::optional<Job> takeJob();

 signals:
  // A request has been served by a pass, or withdrawn unsent (on the worker thread; connect
  // queued).
  void served(int request, bool ok);

 private:
  // The lock makes each call whole; the values are atomics as well, because the thread
  // sanitizer does not see the locks a test's main thread takes once it has started a child
  // process (tarvix-sim), and would report the accesses under them.
  mutable std::mutex mutex_;
  std::array<std::atomic_bool, RequestCount> pending_{};
  std::array<std::atomic_bool, RequestCount> pressed_{};
  std::array<std::atomic<uint32_t>, RequestCount> pressedAt_{};
  std::atomic_bool reidentify_{false};
  std::atomic_bool reopenPort_{false};
  std::atomic_bool linkSuspended_{false};
  std::array<std::atomic_bool, 2> supply_{};
  std::array<std::atomic<int32_t>, 2> benchOutputs_{-1, -1};  // -1: no word waits
  std::atomic_bool benchReset_{false};
  std::deque<Job> jobs_;
};
