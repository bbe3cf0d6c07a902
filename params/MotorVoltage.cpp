/*
 * Switches the motor voltage type. changeMotorVoltage takes the password from the state and
 * writeMotorVoltage sends it together with the opposite type. The module's verdict is then read
 * from the result register. If the module accepted, confirmType reads the type register back and
 * copies what it holds into the choices. Every outcome that reached the module is written to the
 * journal, shown to the user and followed by a request for a main read.
 */
#include "params/MotorVoltage.h"

#include <mutex>

#include "core/Clock.h"
#include "core/Numbers.h"
#include "core/ProgressLine.h"
#include "core/Prompter.h"
#include "core/SessionJournal.h"
#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "link/Exchange.h"
#include "link/LinkFlags.h"
#include "link/ModbusRtuClient.h"
#include "link/WorkerCommands.h"
#include "params/ReadBack.h"

namespace {
const QString kError = QStringLiteral("Ошибка");
}  // namespace

bool MotorVoltage::writeMotorVoltage(uint16_t password, int currentType, QString* error) {
  // The two values fill consecutive registers starting at kPasswordRegister. For example, a
  // current type of 0 sends {password, 1}.
  const uint16_t values[2] = {password, otherType(currentType)};
  WriteExchange x;
  if (modbus::withRetries([&] {
        return modbus::writeModuleRegisters(ctx_.link.client, x, kPasswordRegister, values, 2);
      }))
    return true;
  // x.error holds the text of the last attempt; it is copied out only when a pointer was given.
  if (error) *error = x.error;
  return false;
}

bool MotorVoltage::changeMotorVoltage() {
  Prompter& prompter = ctx_.link.prompter;
  int password = 0;
  // A password that does not parse is reported at once: nothing is sent and no main read is asked
  // for.
  if (!parseInteger(ctx_.state.takeMotorPassword(), &password)) {
    prompter.showMessage(kError, QStringLiteral("Некорректное значение пароля"),
                         Prompter::Icon::Error);
    return false;
  }
  // Only the low 16 bits travel: a negative number goes as its two's complement.
  QString error;
  const int currentType = ctx_.tables().choices().motorVoltageType;
  if (!writeMotorVoltage(uint16_t(password), currentType, &error)) {
    ctx_.link.journal.append(QStringLiteral("Смена напряжения мотора: не отправлена: ") + error);
    prompter.showMessage(kError, error, Prompter::Icon::Error);
    return false;
  }
  ReadExchange x;
  // A failed read of the result register counts as a rejection, the same as a verdict other than
  // accepted.
  const bool accepted = modbus::readModuleRegisters(ctx_.link.client, x, kResultRegister, 1) &&
                        x.registers[0] == modulemap::kMotorChangeAccepted;
  // The module's verdict alone could come from an earlier change: the type must read back.
  const QString failure = accepted ? confirmType(otherType(currentType)) : QString();
  QString journal = QStringLiteral("Смена напряжения мотора: ");
  if (!accepted) {
    journal += QStringLiteral("отклонена модулем");
    prompter.showMessage(kError, QStringLiteral("Неверный пароль при смене напряжения мотора"),
                         Prompter::Icon::Error);
  } else if (!failure.isEmpty()) {
    journal += failure;
    prompter.showMessage(kError, failure, Prompter::Icon::Error);
  } else {
    journal += QStringLiteral("принята модулем");
    prompter.showMessage(QStringLiteral("ОК"), QStringLiteral("Напряжение мотора успешно изменено"),
                         Prompter::Icon::Information);
  }
  ctx_.link.journal.append(journal);
  // The motor voltage shown on the main tab follows from the next read of the tables.
  ctx_.link.commands.ask(WorkerCommands::MainRead);
  return accepted && failure.isEmpty();
}

QString MotorVoltage::confirmType(uint16_t type) {
  const ReadBack back = readBack(ctx_.link.client, kTypeRegister, 1,
                                 {{kTypeRegister, type, QStringLiteral("Напряжение мотора")}});
  // The choices change only when the read succeeded. They take whatever the register holds, even
  // if it is not the requested type, and are marked as shown.
  if (back.read) {
    const int held = back.held[0];
    ctx_.tables().updateChoices([&](ParameterTables::Choices& c) {
      c.motorVoltageType = held;
      c.motorVoltageShown = true;
    });
  }
  return back.failure;
}
