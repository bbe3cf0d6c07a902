/*
 * Carries commands between the interface and the worker. pressCommand either refuses, because the
 * worker activity reports a long job, or hands the request to WorkerCommands with the current
 * tick; commandDropped reports a press that waited too long to be sent. sendCommand writes a
 * command register on the worker with retries, unless the last control block shows the command
 * already running. readInputMap and selectFeedbackInputs decide which digital inputs report the
 * end positions.
 */
#include "operation/Commands.h"

#include "core/Clock.h"
#include "core/Prompter.h"
#include "core/SessionJournal.h"
#include "link/Exchange.h"
#include "link/LinkFlags.h"
#include "link/ModbusRtuClient.h"
#include "link/WorkerActivity.h"
#include "operation/Cycles.h"
#include "operation/OperationContext.h"

namespace {

const QString kAttention = QStringLiteral("ВНИМАНИЕ!");

using modulemap::Command;

// A value outside the three named commands is shown by its number as a register, for example 7
// gives "в регистр 7".
QString commandName(Command command) {
  switch (command) {
    case Command::Push:
      return QStringLiteral("«Вкатить/Включить»");
    case Command::Pull:
      return QStringLiteral("«Выкатить/Отключить»");
    case Command::Reset:
      return QStringLiteral("«Сброс»");
  }
  return QStringLiteral("в регистр %1").arg(uint16_t(command));
}

// Any request other than Push or Pull is taken as Reset.
Command requestedCommand(WorkerCommands::Request request) {
  return request == WorkerCommands::Push   ? Command::Push
         : request == WorkerCommands::Pull ? Command::Pull
                                           : Command::Reset;
}

}  // namespace

QString pressCommand(const OperationContext& ctx, WorkerCommands::Request request) {
  const LinkContext& link = ctx.link();
  const QString refused = link.activity.refusal();
  if (!refused.isEmpty()) {
    link.journal.append(QStringLiteral("Нажата кнопка ") + commandName(requestedCommand(request)) +
                        QStringLiteral(". ") + refused);
    return refused;
  }
  // The tick of the press lets the pass measure how long the request has waited against the limit.
  link.commands.press(request, link.clock.tick());
  return {};
}

void commandDropped(const OperationContext& ctx, WorkerCommands::Request request,
                    uint32_t waitedMs) {
  const LinkContext& link = ctx.link();
  const QString name = QStringLiteral("Команда ") + commandName(requestedCommand(request));
  // Integer division: a limit of 10000 ms is shown as 10 s.
  const uint32_t limitSeconds = WorkerCommands::kPressedCommandLimitMs / 1000;
  link.journal.append(name + QStringLiteral(" не отправлена: ждала отправки %1 мс, дольше %2 с "
                                            "после нажатия")
                                 .arg(waitedMs)
                                 .arg(limitSeconds));
  if (Cycles(ctx).commandDropped(request)) return;  // the run's pause says it
  link.prompter.notify(kAttention,
                       name + QStringLiteral(" не отправлена: за %1 с после нажатия её не "
                                             "удалось передать модулю, а позже она не "
                                             "отправляется. Нажмите кнопку снова.")
                                  .arg(limitSeconds),
                       Prompter::Icon::Warning);
}
bool sendCommand(const OperationContext& ctx, Command command) {
  SessionJournal& journal = ctx.link().journal;
  const QString name = QStringLiteral("Команда ") + commandName(command);
  // A command already running counts as sent, and nothing is written.
  if (ctx.state.control.executing(command)) {
    journal.append(name + QStringLiteral(": уже выполняется"));
    return true;
  }
  // x is shared by every attempt, so after a failure its error text is the last attempt's.
  WriteExchange x;
  ModbusRtuClient& client = ctx.link().client;
  if (modbus::withRetries([&] {
        return modbus::writeModuleRegister(client, x, uint16_t(command), modulemap::kStartCommand);
      })) {
    journal.append(name + QStringLiteral(": отправлена"));
    return true;
  }
  journal.append(name + QStringLiteral(": не отправлена: ") + x.error);
  ctx.link().prompter.showMessage(QStringLiteral("Ошибка"), x.error, Prompter::Icon::Error);
  return false;
}

bool readInputMap(const OperationContext& ctx) {
  // Set to -1 first, so a failed read and firmware below 200 both leave -1; only the failed read
  // returns false.
  ctx.state.inputMap = -1;
  if (ctx.link().flags.firmwareVersion < 200) return true;
  ReadExchange x;
  if (!modbus::readModuleRegisters(ctx.link().client, x, modulemap::InputMap, 1)) return false;
  ctx.state.inputMap = x.registers[0];
  return true;
}

// Map 1 uses the Map1 end inputs; any other value, -1 included, uses the standard ones.
// Subtracting DigitalInputs turns a register address into a table row.
FeedbackInputs selectFeedbackInputs(int inputMap) {
  using namespace modulemap;
  return inputMap == 1 ? FeedbackInputs{kPushEndMap1 - DigitalInputs, kPullEndMap1 - DigitalInputs}
                       : FeedbackInputs{kPushEnd - DigitalInputs, kPullEnd - DigitalInputs};
}
