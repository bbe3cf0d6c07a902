#include "link/ui/LinkSettingsActions.h"

#include <QTimer>
#include <utility>
#include <vector>

#include "core/SessionJournal.h"
#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "link/LinkFlags.h"
#include "link/LinkKeys.h"
#include "link/LinkSettingsValues.h"
#include "link/ModuleLinkParams.h"
#include "link/SystemSerialLine.h"
#include "link/WorkerCommands.h"
#include "link/ui/LinkSettingsDialog.h"
#include "link/ui/ProgramSettingsDialog.h"

void programLinkSettings(QWidget* parent, const LinkContext& link) {
  link.status.setPollTimerActive(false);
  SettingsStore& mem = link.mem;
  LinkSettingsDialog dlg(parent);
  dlg.setStopBitsShown(true);
  dlg.setUse(LinkSettingsDialog::Use::Program);
  dlg.listSystemPorts(systemSerialPorts());
  dlg.setValues(readProgramLinkValues(mem));

  if (dlg.execute()) {
    const LinkSettingsValues values = dlg.values();
    storeProgramLinkValues(mem, values);
    link.journal.append(programLinkJournalLine(values));
    flushOrReport(mem, link.prompter);
    // Even unchanged settings reopen the port: the user may be retrying a failed open.
    link.commands.reopenPort();
  }
  link.status.setPollTimerActive(true);
}

void programSettings(QWidget* parent, const LinkContext& link) {
  link.status.setPollTimerActive(false);
  SettingsStore& mem = link.mem;
  ProgramSettingsDialog form(parent);
  const int type = mem.readInteger(linkkeys::kDriveType);
  form.setValues({mem.readString(linkkeys::kPollPeriod), type});
  form.exec();
  if (form.isAccepted()) {
    const ProgramSettingsValues values = form.values();
    mem.writeString(linkkeys::kPollPeriod, values.period);
    if (values.driveType >= 0 && values.driveType != type) {
      mem.writeInteger(linkkeys::kDriveType, values.driveType);
      // The input names depend on the drive type: the worker identifies the module again at
      // its next pass, between two exchanges, and builds the tables with the new names.
      link.commands.reidentify();
    }
    link.journal.append(programSettingsJournalLine(values));
    flushOrReport(mem, link.prompter);
  }
  // The poll timer takes the period as it starts again.
  link.status.setPollTimerActive(true);
}

ModuleLinkSettings::ModuleLinkSettings(QWidget* parent, const LinkContext& link,
                                       ModuleLinkParams& params)
    : QObject(parent), parent_(parent), link_(link), params_(params) {
  readTimer_.setSingleShot(true);
  readTimer_.setInterval(kReadWaitMs);
  connect(&readTimer_, &QTimer::timeout, this, &ModuleLinkSettings::readTimedOut);
  connect(
      &link_.commands, &WorkerCommands::served, this,
      [this](int request, bool) {
        if (request == WorkerCommands::LinkParamsRead && readTimer_.isActive()) readServed();
      },
      Qt::QueuedConnection);
}

void ModuleLinkSettings::editModuleLink() {
  if (readTimer_.isActive()) return;  // already waiting for the worker
  link_.commands.ask(WorkerCommands::LinkParamsRead);
  readTimer_.start();
}

void ModuleLinkSettings::readTimedOut() {
  // The module is offline, or the worker busy: the request must not linger.
  link_.commands.withdraw(WorkerCommands::LinkParamsRead);
  link_.showLinkFailure(QStringLiteral("Тайм-аут чтения параметров связи из модуля"));
}

void ModuleLinkSettings::readServed() {
  readTimer_.stop();
  const bool stopBits = link_.flags.firmwareVersion >= ModuleLinkParams::kStopBitsFirmware;
  // A failed read leaves the registers of the last successful one here (zero before any).
  const auto registers = params_.registersRead();
  LinkSettingsDialog dlg(parent_);
  dlg.setStopBitsShown(stopBits);
  dlg.setValues(moduleLinkValues(dlg.values(), registers, stopBits));
  dlg.setUse(LinkSettingsDialog::Use::Module);
  if (!dlg.execute()) return;

  params_.setEntry(moduleLinkEntry(dlg.values(), registers, stopBits));
  link_.commands.ask(WorkerCommands::LinkParamsWrite);
}
