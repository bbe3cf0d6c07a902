/*
 * Moves the parameter tables between the module and the window, one register at a time. Reads
 * store whole blocks through readInto; writes go through writeChangedCells and writeRadioChoice,
 * and each table is then read back by confirmTable or writeOutputLogic, which collect the matching
 * registers in confirmed_. written_ and toWrite_ drive the progress count for one write begun by
 * startCountedWrite, and wholeRead_ records whether any block of one readMainTables fell short.
 * Each failure is shown before false comes back.
 */
#include "params/TableTransfer.h"

#include <algorithm>

#include "core/Clock.h"
#include "core/Numbers.h"
#include "core/ProgressLine.h"
#include "core/Prompter.h"
#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "link/Exchange.h"
#include "link/LinkFlags.h"
#include "link/ModbusRtuClient.h"
#include "link/WorkerCommands.h"
#include "params/ParameterKeys.h"
#include "params/ReadBack.h"
#include "registers/ModuleRegisters.h"

namespace {
const QString kError = QStringLiteral("Ошибка");
const QString kWriting = QStringLiteral("Запись параметров в модуль...");

bool wasSent(const QVector<SentRegister>& sent, int reg) {
  return std::any_of(sent.begin(), sent.end(), [&](const SentRegister& s) { return s.reg == reg; });
}
}  // namespace

// Any failed block clears wholeRead_, and only readMainTables sets it again, so
// readWholeMainTables sees that an earlier block failed even when the last one succeeded.
bool TableTransfer::read(ReadExchange& x, uint16_t first, uint16_t count) {
  if (readWholeBlock(ctx_.link.client, x, first, count)) return true;
  wholeRead_ = false;
  ctx_.link.showLinkFailure(x.error);
  return false;
}

// Works from a copy of the table's layout. A failed read leaves the texts and buffer as they were.
bool TableTransfer::readInto(ParameterTables::Id id) {
  const ParameterTables::Table table = ctx_.tables().table(id);
  ReadExchange x;
  if (!read(x, table.start, table.count)) return false;
  ctx_.tables().storeRead(id, x.registers.data(), table.count);
  return true;
}

bool TableTransfer::readWholeMainTables() {
  const bool last = readMainTables();
  return last && wholeRead_;
}

// The Inps and Timers results are not kept, since each failure is already shown and recorded in
// wholeRead_. ok takes the result of the last block tried, so without motor voltage a failed motor
// block is hidden by a successful output-logic read.
bool TableTransfer::readMainTables() {
  ParameterTables& t = ctx_.tables();
  const int version = ctx_.link.flags.firmwareVersion;
  wholeRead_ = true;
  readInto(ParameterTables::Inps);
  readInto(ParameterTables::Timers);
  bool ok = readInto(ParameterTables::Actu);
  ReadExchange x;
  if (firmware::hasOutputLogic(version)) {
    ok = read(x, modulemap::AlarmRelayLogic, 2);
    if (ok) {
      // The raw values are kept in alarmRead and powerRead so that writeOutputLogic can tell
      // whether a choice differs from the module; any non-zero value shows as checked.
      const uint16_t alarm = x.registers[0], power = x.registers[1];
      t.updateChoices([&](ParameterTables::Choices& c) {
        c.alarmRead = alarm;
        c.powerRead = power;
        c.alarmOn = alarm != 0;
        c.direct = power != 0;
      });
    }
  }
  if (firmware::hasMotorVoltage(version)) {
    ok = read(x, modulemap::MotorVoltageType, 1);
    if (!ok) return false;
    const int type = x.registers[0];
    t.updateChoices([&](ParameterTables::Choices& c) {
      c.motorVoltageType = type;
      c.motorVoltageShown = true;
    });
  }
  return ok;
}

// Each call comes before && ok, so every block is tried even after an earlier one has failed; the
// result is false when any of them failed.
bool TableTransfer::writeMainTableBlocks() {
  bool ok = writeChangedCells(ParameterTables::Inps);
  ok = writeChangedCells(ParameterTables::Timers) && ok;
  ok = writeChangedCells(ParameterTables::Actu) && ok;
  if (firmware::hasOutputLogic(ctx_.link.flags.firmwareVersion)) ok = writeOutputLogic() && ok;
  return ok;
}

bool TableTransfer::writeOutputLogic() {
  const ParameterTables::Choices c = ctx_.tables().choices();
  QVector<SentRegister> sent;
  bool ok = writeRadioChoice(c.alarmRead, modulemap::AlarmRelayLogic, c.alarmOn, &sent);
  ok = writeRadioChoice(c.powerRead, modulemap::PowerOutputLogic, c.direct, &sent) && ok;
  // With nothing sent there is nothing to read back, and ok already carries any refused write or
  // any close.
  if (sent.isEmpty()) return ok;
  const ReadBack back = readBack(ctx_.link.client, modulemap::AlarmRelayLogic, 2, sent);
  confirmed_ += back.equal;
  if (back.read) {
    const uint16_t alarm = back.held[0], power = back.held[1];
    // A choice that was sent, or showed the module's value, shows what the module holds now;
    // one whose write was refused keeps the user's pick.
    const bool showAlarm =
        wasSent(sent, modulemap::AlarmRelayLogic) || c.alarmOn == (c.alarmRead != 0);
    const bool showPower =
        wasSent(sent, modulemap::PowerOutputLogic) || c.direct == (c.powerRead != 0);
    // Example: the module held 0 and the user checked the alarm choice, but its write was refused.
    // The alarm register is then not in sent, and alarmOn (true) differs from alarmRead != 0
    // (false), so the box stays checked while alarmRead takes the held value.
    ctx_.tables().updateChoices([&](ParameterTables::Choices& now) {
      if (showAlarm) now.alarmOn = alarm != 0;
      if (showPower) now.direct = power != 0;
      now.alarmRead = alarm;
      now.powerRead = power;
    });
  }
  // A mismatch or a failed read-back goes through fail; otherwise the result of the writes stands.
  return back.failure.isEmpty() ? ok : fail(back.failure);
}

void TableTransfer::startCountedWrite(int total) {
  ctx_.link.progress.show(kWriting);
  written_ = 0;
  toWrite_ = total;
}

// The total counts the rows in the three tables whose text differs from the buffer. The
// output-logic writes are not counted and do not move the count.
bool TableTransfer::writeMainTables() {
  startCountedWrite(ctx_.tables().unwrittenRows(ParameterTables::Inps) +
                    ctx_.tables().unwrittenRows(ParameterTables::Timers) +
                    ctx_.tables().unwrittenRows(ParameterTables::Actu));
  const bool ok = writeMainTableBlocks();
  // finishWrite is false only when the program is closing, and then no reload prompt is shown.
  if (!finishWrite(ok)) return false;
  askToReloadMainTab(ctx_.link);
  return ok;
}

bool TableTransfer::closing() const { return ctx_.link.flags.workerStopRequest; }

// The amps and service-input results are combined so that each block is read even when another
// fails. The inversion check list is rebuilt from the mask row only when the service-input block
// was read whole.
bool TableTransfer::readServiceTables() {
  ParameterTables& t = ctx_.tables();
  const ParameterTables::Firmware fw = t.firmware();
  const int version = ctx_.link.flags.firmwareVersion;
  // Firmware without a gain block of its own has an empty amps table: nothing to read.
  bool ok = t.rowCount(ParameterTables::Amps) == 0 || readInto(ParameterTables::Amps);
  const bool serviceInputs = readInto(ParameterTables::DebInpsParam);
  if (serviceInputs && firmware::hasInputInversion(version, fw.revision)) {
    const auto checks = inversionChecks(
        t.bufferValue(ParameterTables::DebInpsParam, firmware::inversionMaskRow(version)));
    t.updateChoices([&](ParameterTables::Choices& c) { c.inversionChecked = checks; });
  }
  ok = serviceInputs && ok;
  if (firmware::hasAutoReset(version)) ok = readInto(ParameterTables::AutoReset) && ok;
  return ok;
}

bool TableTransfer::writeServiceTables() {
  ParameterTables& t = ctx_.tables();
  const int version = ctx_.link.flags.firmwareVersion;
  startCountedWrite(ctx_.tables().unwrittenRows(ParameterTables::Amps) +
                    ctx_.tables().unwrittenRows(ParameterTables::DebInpsParam) +
                    ctx_.tables().unwrittenRows(ParameterTables::AutoReset));
  bool ok = t.rowCount(ParameterTables::Amps) == 0 || writeChangedCells(ParameterTables::Amps);
  if (firmware::hasInputInversion(version, t.firmware().revision)) {
    // The check list decides the mask, whatever was typed into its row.
    t.setCellText(ParameterTables::DebInpsParam, firmware::inversionMaskRow(version),
                  QString::number(inversionMask(t.choices().inversionChecked)));
    emit t.valuesChanged(ParameterTables::DebInpsParam);
  }
  ok = writeChangedCells(ParameterTables::DebInpsParam) && ok;
  if (firmware::hasInputInversion(version, t.firmware().revision)) {
    // The check list shows the mask the row holds now: read back, or as it was built.
    int mask = 0;
    if (parseInteger(t.cellText(ParameterTables::DebInpsParam, firmware::inversionMaskRow(version)),
                     &mask)) {
      const auto checks = inversionChecks(uint16_t(mask));
      t.updateChoices([&](ParameterTables::Choices& c) { c.inversionChecked = checks; });
    }
  }
  if (firmware::hasAutoReset(version)) ok = writeChangedCells(ParameterTables::AutoReset) && ok;
  // finishWrite runs first, so the panel has its last word in every case; the result is false when
  // the program is closing or any step failed.
  return finishWrite(ok) && ok;
}

bool TableTransfer::finishWrite(bool ok) {
  // The program closing cut the write short: what is not written stays unwritten in the tables,
  // as the close was told.
  if (closing()) {
    ctx_.link.progress.hide();
    return false;
  }
  if (ok) ctx_.link.progress.setText(QStringLiteral("УСПЕШНО!!!"));
  ctx_.link.clock.sleep(kPanelPauseMs);
  ctx_.link.progress.hide();
  return true;
}

// Every cell is checked before any register is sent, so one bad cell fails the whole table with
// nothing written. Rows run to the smaller of the block count and the number of texts.
bool TableTransfer::writeChangedCells(ParameterTables::Id id) {
  const ParameterTables::Table table = ctx_.tables().table(id);
  const int count = std::min<int>(table.count, table.values.size());
  QVector<int> numbers(count);
  for (int k = 0; k < count; ++k) {
    // A register holds 16 bits: -32768..65535 covers both readings of them; anything beyond
    // would reach the module cut to its low bits.
    if (!parseInteger(table.values[k], &numbers[k]) || numbers[k] < -32768 || numbers[k] > 65535)
      return fail(QStringLiteral("Некорректное значение параметра ") + table.names[k]);
  }
  WriteExchange x;
  QVector<SentRegister> sent;
  QString failure;
  for (int k = 0; k < count; ++k) {
    if (numbers[k] == int(table.buffer[k])) continue;  // -1 differs from 65535: it is sent
    // A close between registers returns at once, with no read-back and no message.
    if (closing()) return false;
    const uint16_t value = uint16_t(numbers[k]);
    const uint16_t reg = uint16_t(table.start + k);
    // The first refused register ends the loop. Later rows stay unsent, and the error text is
    // joined with the read-back's.
    if (!modbus::writeModuleRegister(ctx_.link.client, x, reg, value)) {
      failure = x.error;
      break;
    }
    sent.append({reg, value, table.names.value(k)});
    // Registers beyond the ones counted at the start (the inversion mask set from its check
    // list) stretch the total rather than run past it.
    toWrite_ = std::max(toWrite_, ++written_);
    ctx_.link.progress.setCount(QStringLiteral("%1/%2").arg(written_).arg(toWrite_));
  }
  // The rows written before a refused one are checked as well: they stay written.
  if (!sent.isEmpty()) failure = joinedFailures(failure, confirmTable(id, table, sent));
  return failure.isEmpty() || fail(failure);
}

// Every buffer row of the block takes the held value. Example: the buffer held 10 in rows 0 and 1,
// row 0 was sent as 12, and row 1 shows "15" but was never sent. A read-back holding {12, 10}
// makes row 0 show 12 while row 1 keeps "15".
QString TableTransfer::confirmTable(ParameterTables::Id id, const ParameterTables::Table& before,
                                    const QVector<SentRegister>& sent) {
  const ReadBack back = readBack(ctx_.link.client, before.start, before.count, sent);
  confirmed_ += back.equal;
  if (!back.read) return back.failure;
  ParameterTables& tables = ctx_.tables();
  for (int k = 0; k < back.held.size(); ++k) {
    tables.setBufferValue(id, k, back.held[k]);
    int shown = 0;
    if (wasSent(sent, before.start + k) ||
        (parseInteger(before.values.value(k), &shown) && shown == before.buffer[k]))
      tables.setCellText(id, k, QString::number(back.held[k]));
  }
  // setCellText emits nothing, so this one signal tells the window about the whole table.
  emit tables.valuesChanged(id);
  return back.failure;
}

bool TableTransfer::fail(const QString& text) {
  ctx_.link.prompter.showMessage(kError, text, Prompter::Icon::Error);
  showWriteFailure();
  return false;
}

// Compared with the raw register read: with a read value of 2, a checked box still sends 1. A
// refused write is shown through fail and is not added to sent.
bool TableTransfer::writeRadioChoice(uint16_t valueRead, uint16_t reg, bool checked,
                                     QVector<SentRegister>* sent) {
  const uint16_t state = checked ? 1 : 0;
  if (state == valueRead) return true;
  if (closing()) return false;
  WriteExchange x;
  if (!modbus::writeModuleRegister(ctx_.link.client, x, reg, state)) return fail(x.error);
  if (sent) sent->append({reg, state, outputLogicName(reg)});
  return true;
}

void TableTransfer::showWriteFailure() {
  ::showWriteFailure(ctx_.link.progress, ctx_.link.status, ctx_.link.clock);
}

// The poll timer stops while the prompt is up and restarts only when the link is not suspended. OK
// only raises the main read request; the read itself does not run here.
void TableTransfer::askToReloadMainTab(const LinkContext& link) {
  link.status.setPollTimerActive(false);
  if (link.prompter.confirm(QStringLiteral("ВНИМАНИЕ!"),
                            QStringLiteral("Чтобы загрузить данные из модуля, нажмите OK, чтобы "
                                           "оставить текущие данные в таблицах, нажмите Отмена")))
    link.commands.ask(WorkerCommands::MainRead);
  if (!link.commands.linkSuspended()) link.status.setPollTimerActive(true);
}

// Example: every input checked except input 2 sets only bit 2, giving a mask of 4.
uint16_t TableTransfer::inversionMask(
    const std::array<bool, ParameterTables::kInversionItems>& checked) {
  uint16_t mask = 0;
  for (int i = 0; i < ParameterTables::kInversionItems; ++i)
    if (!checked[i]) mask |= uint16_t(1u << i);
  return mask;
}

std::array<bool, ParameterTables::kInversionItems> TableTransfer::inversionChecks(uint16_t mask) {
  std::array<bool, ParameterTables::kInversionItems> checked{};
  for (int i = 0; i < ParameterTables::kInversionItems; ++i) checked[i] = !(mask & (1u << i));
  return checked;
}

QString TableTransfer::motorVoltageName(const SettingsStore& mem, int type) {
  return mem.readString(type == 0 ? parameterkeys::kMotorVoltage24
                                  : parameterkeys::kMotorVoltage220);
}

QString TableTransfer::outputLogicName(uint16_t reg) {
  return reg == modulemap::AlarmRelayLogic ? QStringLiteral("Логика сигнального реле")
                                           : QStringLiteral("Логика силового выхода");
}
