/*
 * Builds one bus session from a directory that holds mem.ini, the variant marker and tarvix.log.
 * The port over the chosen line, the client, its write journal, the context and the poll cycle are
 * made in that order, each from the ones before. The constructor then records link-panel status
 * changes in the journal, sets the write journal as the client's observer and installs the two
 * link-parameter operations into the cycle.
 */
#include "link/LinkSession.h"

#include <QDir>

#include "core/Prompter.h"
#include "link/LinkSettings.h"
#include "link/SystemSerialLine.h"

LinkSession::LinkSession(const QString& directory, Prompter& prompter,
                         std::unique_ptr<SerialLine> line, Clock& clock)
    : LinkSession(directory, prompter, line ? std::move(line) : makeSystemSerialLine(clock),
                  nullptr, clock) {}

LinkSession::LinkSession(const QString& directory, Prompter& prompter, SerialLine& borrowedLine,
                         Clock& clock)
    : LinkSession(directory, prompter, nullptr, &borrowedLine, clock) {}

// Members are built in declaration order, so ownLine_ exists before port_ binds to it, and
// context_ is complete before cycle_ takes it; the public constructors pass an owned line or a
// borrowed one, never both.
LinkSession::LinkSession(const QString& directory_, Prompter& prompter_,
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
      context_{clock, prompter, mem,   status,  progress, journal,
               flags, commands, port_, client_, activity},
      cycle_(context_) {
  flags.maxFirmwareVersion = variant.maxFirmwareVersion;
  // Direct: the journal records each link change as it happens, on whichever thread.
  QObject::connect(
      &status, &StatusLine::textChanged, &status,
      [this](int panel, const QString& text) {
        // Only the link panel is journalled; other panels' texts are ignored.
        if (panel == StatusLine::Link) journal.linkChanged(text);
      },
      Qt::DirectConnection);
  client_.setObserver(&writeJournal_);
  cycle_.setOperation(WorkerCommands::LinkParamsRead,
                      [this] { return readModuleLinkParams(context_, linkParams); });
  cycle_.setOperation(WorkerCommands::LinkParamsWrite,
                      [this] { return writeModuleLinkParams(context_, linkParams); });
}

LinkSession::~LinkSession() { port_.closePort(); }

bool LinkSession::openPort() {
  port_.openPort(LinkSettings(mem).devicePath());
  context_.tellOpenNotices();
  return port_.isOpen();
}
