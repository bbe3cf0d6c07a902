#pragma once

#include <QString>
#include <memory>

#include "core/Clock.h"
#include "core/ProgressLine.h"
#include "core/SessionJournal.h"
#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "core/Variant.h"
#include "link/LinkContext.h"
#include "link/LinkFlags.h"
#include "link/ModbusRtuClient.h"
#include "link/ModuleLinkParams.h"
#include "link/PollCycle.h"
#include "link/SerialLine.h"
#include "link/SerialPortLink.h"
#include "link/WorkerActivity.h"
#include "link/WorkerCommands.h"
#include "link/WriteJournal.h"

class Prompter;

// One connection to the bus, the same for the window, tarvix-cli and its production test:
// mem.ini, the serial line and its port, the Modbus client with the journal of its writes, the
// session journal, the shared flags, the commands to the worker, the lines the user reads, and the
// poll pass. The parameter, operation and bench parts install their steps into the pass; the worker
// that runs it is a handle of its own (Worker), declared after the parts in every session.
class LinkSession final {
 public:
  // `directory` holds mem.ini, tarvix.log and the variant marker. Without a line the real
  // serial port is used; a borrowed line stays its lender's.
  LinkSession(const QString& directory, Prompter& prompter, std::unique_ptr<SerialLine> line,
              Clock& clock);
  LinkSession(const QString& directory, Prompter& prompter, SerialLine& borrowedLine, Clock& clock);
  ~LinkSession();  // closes the port
  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  const QString directory;
  Clock& clock;
  Prompter& prompter;
  SettingsStore mem;
  Variant variant;
  StatusLine status;
  ProgressLine progress;
  SessionJournal journal;
  LinkFlags flags;
  WorkerCommands commands;
  WorkerActivity activity;
  ModuleLinkParams linkParams;  // the module link dialog and the worker share it

  SerialPortLink& port() { return port_; }
  ModbusRtuClient& client() { return client_; }
  WriteJournal& writeJournal() { return writeJournal_; }
  const LinkContext& context() const { return context_; }
  PollCycle& cycle() { return cycle_; }

  // Opens the port mem.ini names now, as a pass would; a driver that refused the line
  // settings is told through the prompter. False (the status line says why) when it is shut.
  bool openPort();

 private:
  LinkSession(const QString& directory, Prompter& prompter, std::unique_ptr<SerialLine> ownLine,
              SerialLine* line, Clock& clock);

  std::unique_ptr<SerialLine> ownLine_;
  SerialPortLink port_;
  ModbusRtuClient client_;
  WriteJournal writeJournal_;
  LinkContext context_;
  PollCycle cycle_;
};
