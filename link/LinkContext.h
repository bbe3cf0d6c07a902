#pragma once

#include <QString>

class Clock;
class ModbusRtuClient;
class ProgressLine;
class Prompter;
class SerialPortLink;
class SessionJournal;
class SettingsStore;
class StatusLine;
struct LinkFlags;
class WorkerCommands;
class WorkerActivity;

// What the link's operations, and the subsystems above it, need of the link: the settings,
// the bus, the shared flags and the lines the user reads. References only; the composition
// root owns the objects.
struct LinkContext {
  Clock& clock;
  Prompter& prompter;
  SettingsStore& mem;
  StatusLine& status;
  ProgressLine& progress;
  SessionJournal& journal;
  LinkFlags& flags;
  WorkerCommands& commands;  // the one way to the worker
  SerialPortLink& port;
  ModbusRtuClient& client;
  WorkerActivity& activity;  // the long job that holds the worker, if any

  // A link-level failure on the status line; the module counts as offline.
  void showLinkFailure(const QString& text) const;
  // After an open: line settings the driver refused (a box the caller waits on) and timings
  // mem.ini holds out of range (a box the worker does not wait on), each in the journal too.
  void tellOpenNotices() const;
};
