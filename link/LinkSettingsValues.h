#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "link/ModuleLinkParams.h"

class SettingsStore;

// What the link parameters dialog shows and gives back, free of its widgets, so that filling
// it from mem.ini or the module and storing what the user confirmed need no window.
struct LinkSettingsValues {
  QString address;  // as typed: checked by the dialog on OK
  // Indexes into the item lists below; -1 when the list shows no item (an index out of range).
  int speed = -1;
  int parity = -1;
  int stopBits = -1;
  QString port;  // a COM name, a device path or HOST:PORT, as chosen or typed
  bool fast = false;
  bool echo = false;
  // The exchange timing and the port's time-outs; of these the dialog edits readInterval only.
  QString send, sleep, receive, drain;
  QString readInterval, readTotalPerByte, readTotalConstant, writeTotalPerByte, writeTotalConstant;

  // The items of the speed, parity and stop-bit lists, in the order of their register values.
  static const QStringList& speedItems();
  static const QStringList& parityItems();
  static const QStringList& stopBitsItems();
};

// The program's own link settings as mem.ini holds them (section connect).
LinkSettingsValues readProgramLinkValues(const SettingsStore& mem);
// Stores confirmed values. A list that showed no item leaves its key alone; drain is shown only
// and never written; fast and echo are written only when changed, so a mem.ini without them
// keeps their defaults unwritten.
void storeProgramLinkValues(SettingsStore& mem, const LinkSettingsValues& values);
// The session journal's line for confirmed program link settings.
QString programLinkJournalLine(const LinkSettingsValues& values);

// The module's link settings as the worker read them into `shown` (the dialog's values before
// filling, which keep what a module without the stop-bit register does not give).
LinkSettingsValues moduleLinkValues(
    LinkSettingsValues shown,
    const std::array<uint16_t, ModuleLinkParams::kMaxRegisters>& registers, bool stopBits);
// What goes back to the module: a list that showed no item gives the register as it was read.
ModuleLinkParams::Entry moduleLinkEntry(
    const LinkSettingsValues& values,
    const std::array<uint16_t, ModuleLinkParams::kMaxRegisters>& registers, bool stopBits);

// What the program settings dialog shows and gives back.
struct ProgramSettingsValues {
  QString period;      // the poll timer's period in ms, as typed: checked by the dialog on OK
  int driveType = -1;  // index into driveTypeItems(); -1 when none is shown

  static const QStringList& driveTypeItems();
};
// The session journal's line for confirmed program settings.
QString programSettingsJournalLine(const ProgramSettingsValues& values);
