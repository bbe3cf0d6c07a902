#pragma once

#include <QObject>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// Work the window asks of the worker. A handler sets a flag; the next poll pass serves it and
// clears it. The first group is served, in this order, only by a pass whose status read
// succeeded; the bench group by every pass with an open port.
class RequestFlags : public QObject {
  Q_OBJECT
 public:
  enum Module {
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
    ResetCommand,  // cleared only when the reset command succeeded
    LinkParamsRead,
    LinkParamsWrite,
    MotorVoltage,
    InputMap,
    CompareWithFile,   // "Сравнить с файлом..."
    WriteDifferences,  // "Записать отличия"
    SaveParameterFile,  // "Сохранить параметры в файл": the module read afresh, then the file
    ModuleRequestCount
  };
  std::atomic_bool module[ModuleRequestCount] = {};

  // A command the user pressed goes out within kPressedCommandLimitMs of the press or not at
  // all: a drive must never move seconds after the press because the module was away or a
  // long job held the worker. The program's own requests (the endurance run's reset, tried
  // until it goes) wait as long as they must.
  static constexpr uint32_t kPressedCommandLimitMs = 3000;
  // The user's press at `now` (the session clock's tick); a press again renews it. A request
  // the program raised that still waits stays the program's.
  void press(Module m, uint32_t now) {
    std::lock_guard lock(pressMutex_);
    if (module[m] && !pressed_[m]) return;
    pressed_[m] = true;
    pressedAt_[m] = now;
    module[m] = true;
  }
  // The program's own request, without a limit.
  void raise(Module m) {
    std::lock_guard lock(pressMutex_);
    pressed_[m] = false;
    module[m] = true;
  }
  // Served: cleared, with a press made while it was served.
  void done(Module m) {
    std::lock_guard lock(pressMutex_);
    pressed_[m] = false;
    module[m] = false;
  }
  // Withdraws a pressed request that has waited longer than the limit; true, with how long it
  // waited. A request the program raised is never withdrawn.
  bool withdrawIfExpired(Module m, uint32_t now, uint32_t* waitedMs) {
    std::lock_guard lock(pressMutex_);
    if (!module[m] || !pressed_[m] || now - pressedAt_[m] <= kPressedCommandLimitMs) return false;
    *waitedMs = now - pressedAt_[m];
    pressed_[m] = false;
    module[m] = false;
    return true;
  }
  // Run the firmware step in the next pass even while the module is online.
  std::atomic_bool identify{false};

  std::atomic_bool bench24V{false};
  std::atomic_bool bench220V{false};
  // Each output word is written before its flag is set.
  std::atomic<uint16_t> r16OutputWord{0};
  std::atomic_bool r16Output{false};
  std::atomic<uint16_t> d8r4OutputWord{0};
  std::atomic_bool d8r4Output{false};
  std::atomic_bool benchReset{false};

 signals:
  // A module request has been served by a pass (on the worker thread; connect queued).
  void served(int request, bool ok);

 private:
  std::mutex pressMutex_;
  std::array<bool, ModuleRequestCount> pressed_{};
  std::array<uint32_t, ModuleRequestCount> pressedAt_{};
};
