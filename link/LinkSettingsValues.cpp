/*
 * Converts link settings between mem.ini's connect section, the link dialog's values, the module's
 * link registers and the session journal's text. Reading and storing walk the same two tables of
 * pointers to members, so a timing or switch added to a table is read and saved alike. Storing
 * gathers key and text pairs and hands them to the store in one writeTogether call. Registers 0 to
 * 3 carry address, speed, parity and stop bits, and list indexes equal their register values.
 */
#include "link/LinkSettingsValues.h"

#include <vector>

#include "core/SettingsStore.h"
#include "link/LinkKeys.h"

namespace {

// The text a list shows for an index: none for -1 or an index it has no item for.
QString itemText(const QStringList& items, int index) {
  // An index past the list, say speed 7 with five items, gives empty text, so the journal line
  // shows a blank rather than failing.
  return index >= 0 && index < items.size() ? items[index] : QString();
}

using SavedValues = std::vector<std::pair<const SettingKey*, QString>>;

// A list that shows no item (the stored index was out of range) leaves the key alone.
void saveIndex(SavedValues& saved, const SettingKey& key, int index) {
  // Any negative index is skipped, so the stored value stays as mem.ini had it.
  if (index >= 0) saved.emplace_back(&key, QString::number(index));
}

// The fields that show a mem.ini key as it stands and store it back as typed.
struct TimingField {
  QString LinkSettingsValues::*field;
  const SettingKey& key;
};
// Drain is not in this table and has no other save, so it is read but never written.
const TimingField kStoredTimings[] = {
    {&LinkSettingsValues::send, linkkeys::kSend},
    {&LinkSettingsValues::sleep, linkkeys::kSleep},
    {&LinkSettingsValues::receive, linkkeys::kReceive},
    {&LinkSettingsValues::readInterval, linkkeys::kReadInterval},
    {&LinkSettingsValues::readTotalPerByte, linkkeys::kReadTotalPerByte},
    {&LinkSettingsValues::readTotalConstant, linkkeys::kReadTotalConstant},
    {&LinkSettingsValues::writeTotalPerByte, linkkeys::kWriteTotalPerByte},
    {&LinkSettingsValues::writeTotalConstant, linkkeys::kWriteTotalConstant}};

struct SwitchField {
  bool LinkSettingsValues::*field;
  const SettingKey& key;
};
// Read as equal to 1, stored as 1 or 0: a stored 2 shows as off and, if left unchanged, is never
// rewritten.
const SwitchField kSwitches[] = {{&LinkSettingsValues::fast, linkkeys::kFast},
                                 {&LinkSettingsValues::echo, linkkeys::kEcho}};

}  // namespace

const QStringList& LinkSettingsValues::speedItems() {
  static const QStringList items = {QStringLiteral("9600"), QStringLiteral("19200"),
                                    QStringLiteral("38400"), QStringLiteral("57600"),
                                    QStringLiteral("115200")};
  return items;
}

const QStringList& LinkSettingsValues::parityItems() {
  static const QStringList items = {QStringLiteral("нет"), QStringLiteral("чет(even)"),
                                    QStringLiteral("нечет(odd)")};
  return items;
}

const QStringList& LinkSettingsValues::stopBitsItems() {
  static const QStringList items = {QStringLiteral("1"), QStringLiteral("2")};
  return items;
}

// Indexes are taken raw from the store; one out of a list's range stays in the values and only
// turns into empty text when shown.
LinkSettingsValues readProgramLinkValues(const SettingsStore& mem) {
  using namespace linkkeys;
  LinkSettingsValues values;
  values.address = mem.readString(kAddress);
  values.speed = mem.readInteger(kSpeed);
  values.parity = mem.readInteger(kParity);
  values.stopBits = mem.readInteger(kStopBits);
  values.port = mem.readString(kPort);
  for (const TimingField& t : kStoredTimings) values.*t.field = mem.readString(t.key);
  values.drain = mem.readString(kDrain);
  for (const SwitchField& s : kSwitches) values.*s.field = mem.readInteger(s.key) == 1;
  return values;
}

void storeProgramLinkValues(SettingsStore& mem, const LinkSettingsValues& values) {
  using namespace linkkeys;
  // Saved in one go: the worker's next exchange sees all the old values or all the new.
  SavedValues saved{{&kAddress, values.address}};
  saveIndex(saved, kSpeed, values.speed);
  saveIndex(saved, kParity, values.parity);
  saveIndex(saved, kStopBits, values.stopBits);
  saved.emplace_back(&kPort, values.port);
  for (const TimingField& t : kStoredTimings) saved.emplace_back(&t.key, values.*t.field);
  // Written only when changed: a mem.ini without the keys keeps their defaults unwritten.
  for (const SwitchField& s : kSwitches)
    if (values.*s.field != (mem.readInteger(s.key) == 1))
      saved.emplace_back(&s.key, QString::number(values.*s.field ? 1 : 0));
  // A single call, so the worker's next exchange reads either all the old values or all the new.
  mem.writeTogether(saved);
}

QString programLinkJournalLine(const LinkSettingsValues& values) {
  return QStringLiteral(
             "Параметры связи программы: порт %1, адрес %2, скорость %3, "
             "чётность %4, стоп-биты %5, быстрый обмен %6, эхо %7")
      .arg(values.port, values.address, itemText(LinkSettingsValues::speedItems(), values.speed),
           itemText(LinkSettingsValues::parityItems(), values.parity),
           itemText(LinkSettingsValues::stopBitsItems(), values.stopBits),
           values.fast ? QStringLiteral("да") : QStringLiteral("нет"),
           values.echo ? QStringLiteral("да") : QStringLiteral("нет"));
}

LinkSettingsValues moduleLinkValues(
    LinkSettingsValues shown,
    const std::array<uint16_t, ModuleLinkParams::kMaxRegisters>& registers, bool stopBits) {
  // The address register becomes decimal text, so the dialog can check it on OK like a typed one.
  shown.address = QString::number(registers[0]);
  shown.speed = registers[1];
  shown.parity = registers[2];
  // Without the stop-bit register the dialog's earlier choice stays.
  if (stopBits) shown.stopBits = registers[3];
  return shown;
}

ModuleLinkParams::Entry moduleLinkEntry(
    const LinkSettingsValues& values,
    const std::array<uint16_t, ModuleLinkParams::kMaxRegisters>& registers, bool stopBits) {
  // With speed -1 and registers[1] equal to 2, the entry sends 2 back; a chosen index of 4 sends
  // 4.
  auto index = [&](int chosen, int reg) { return chosen >= 0 ? chosen : int(registers[reg]); };
  ModuleLinkParams::Entry entry;
  entry.address = values.address;
  entry.speed = index(values.speed, 1);
  entry.parity = index(values.parity, 2);
  // A module without the stop-bit register gets register 3 back exactly as read.
  entry.stopBits = stopBits ? index(values.stopBits, 3) : int(registers[3]);
  return entry;
}

const QStringList& ProgramSettingsValues::driveTypeItems() {
  static const QStringList items = {QStringLiteral("Выкатной элемент"),
                                    QStringLiteral("Заземляющий нож")};
  return items;
}

QString programSettingsJournalLine(const ProgramSettingsValues& values) {
  // The period goes in as typed, since the dialog checks it on OK; a drive type index out of range
  // prints empty.
  return QStringLiteral("Настройки программы: период опроса %1 мс, тип привода %2")
      .arg(values.period, itemText(ProgramSettingsValues::driveTypeItems(), values.driveType));
}
