#pragma once

#include <QMap>
#include <QString>
#include <memory>

#include "bench/BenchPart.h"
#include "link/BusMonitor.h"
#include "link/FrameRecorder.h"
#include "link/LinkSession.h"
#include "link/Worker.h"
#include "operation/OperationPart.h"
#include "params/ParameterPart.h"

class Prompter;

// The composition root without windows: the link with every part on it, prof.ini for the
// profile buttons, the traffic monitor that records every frame from the start, and the worker
// that runs the production test in place of the pass. The main window owns one and draws its
// state.
struct AppContext final {
  // `directory` holds mem.ini, tp.ini, prof.ini, tarvix.log and the variant marker. Without a
  // line the real serial port is used.
  AppContext(const QString& directory, Prompter& prompter,
             std::unique_ptr<SerialLine> line = nullptr, Clock& clock = SteadyClock::instance());
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // The monitor's names of the module's and the bench modules' addresses, as mem.ini and
  // tp.ini have them now.
  QMap<uint8_t, QString> busAddressNames() const;
  // The bench modules' addresses from tp.ini: R16 and D8R4.
  QMap<uint8_t, QString> benchAddressNames() const;

  LinkSession link;
  ParameterPart parameters;
  OperationPart operation;
  BenchPart bench;
  SettingsStore prof;
  // The traffic monitor: the client notes frames in the recorder, the monitor takes them.
  FrameRecorder frameRecorder;
  BusMonitor busMonitor;
  Worker worker;  // last: it ends before the parts it uses go
};
