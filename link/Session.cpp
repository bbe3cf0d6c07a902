/*
 * Builds one bus connection from a working directory: it reads the variant and opens mem.ini and
 * the tarvix.log journal there, then chains a serial line (owned or borrowed) into the port, the
 * Modbus client, the write journal, the link context and the poll cycle. Both public constructors
 * delegate to one private constructor. The worker thread is created only by startWorker and runs
 * the poll cycle over the shared flags. It must be ended before the port is closed and before
 * anything it uses is destroyed.
 */
#include "link/Session.h"

#include <QDir>
#include <cstdlib>

#include "core/Prompter.h"
#include "link/CommThread.h"
#include "link/LinkSettings.h"
#include "link/SystemSerialLine.h"

Session::Session(const QString& directory, Prompter& prompter, std::unique_ptr<SerialLine> line,
                 Clock& clock)
    : Session(directory, prompter, line ? std::move(line) : makeSystemSerialLine(clock), nullptr,
              clock) {}

Session::Session(const QString& directory, Prompter& prompter, SerialLine& borrowedLine,
                 Clock& clock)
    : Session(directory, prompter, nullptr, &borrowedLine, clock) {}

// Exactly one of ownLine and line is set. ownLine_ is declared, and so initialised, before port_,
// which binds to *ownLine_ when nothing is borrowed.
Session::Session(const QString& directory_, Prompter& prompter_,
                 std::unique_ptr<SerialLine> ownLine, SerialLine* line, Clock& clock_)
    : directory(directory_),
      clock(clock_),
      prompter(prompter_),
      mem(QDir(directory_).filePath(QStringLiteral("mem.ini"))),
      variant(Variant::detect(directory_)),
      journal(QDir(directory_).filePath(QStringLiteral("tarvix.log"))),
      ownLine_(std::move(ownLine)),
      port_(line ? *line : *ownLine_, mem, status),
      client_(port_, mem, clock_),
      writeJournal_(journal, client_),
      link_{clock, prompter, mem,   status,  progress, journal,
            flags, requests, port_, client_, activity},
      cycle_(link_) {
  // The flags that the worker reads carry the firmware limit of the detected variant.
  flags.maxFirmwareVersion = variant.maxFirmwareVersion;
  // Direct: the journal records each link change as it happens, on whichever thread.
  QObject::connect(
      &status, &StatusLine::textChanged, &status,
      [this](int panel, const QString& text) {
        // Only the Link panel's text reaches the journal; other panels change nothing there.
        if (panel == StatusLine::Link) journal.linkChanged(text);
      },
      Qt::DirectConnection);
  client_.setObserver(&writeJournal_);
  // Each request bit selects a job that the cycle runs on the worker; the read and the write both
  // go through the shared linkParams.
  cycle_.setOperation(RequestFlags::LinkParamsRead,
                      [this] { return readModuleLinkParams(link_, linkParams); });
  cycle_.setOperation(RequestFlags::LinkParamsWrite,
                      [this] { return writeModuleLinkParams(link_, linkParams); });
}

Session::~Session() {
  // The worker is ended first, so it is never mid-exchange on a port that is being closed.
  endWorker();
  port_.closePort();
}

void Session::endWorker() {
  if (stopWorker(kWorkerJoinMs)) return;
  journal.append(QStringLiteral("Поток обмена не завершился за %1 с; программа закрыта")
                     .arg(kWorkerJoinMs / 1000));
  // Skipping destructors keeps the state that the stuck worker still touches alive until the
  // process is gone.
  std::_Exit(EXIT_FAILURE);  // no exit handlers, no destructors; MinGW has no quick_exit
}

bool Session::openPort() {
  // The port's own status decides the result, not the open call; the notices are told whether or
  // not the open worked.
  port_.openPort(LinkSettings(mem).devicePath());
  link_.tellOpenNotices();
  return port_.isOpen();
}

void Session::startWorker(std::function<void()> testRunner) {
  // worker_ is never reset, so a worker that has stopped is not started again.
  if (worker_) return;
  worker_ = std::make_unique<CommThread>(cycle_, flags, port_, activity);
  if (testRunner) worker_->setTestRunner(std::move(testRunner));
  worker_->start();
}

bool Session::stopWorker(int ms) {
  if (!worker_) return true;
  if (worker_->isRunning()) requestWorkerStop();
  return worker_->join(ms);
}
