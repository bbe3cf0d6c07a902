/*
 * Asks the user to confirm a switch of the motor voltage type and, when they confirm, moves the
 * typed password into the shared state and queues the worker's MotorVoltage request. A dialog that
 * is already a direct child of `parent` is reused, and otherwise one is made. Without a parent the
 * dialog is owned here and deleted on return.
 */
#include "params/ui/MotorVoltageAction.h"

#include <memory>

#include "link/WorkerCommands.h"
#include "params/MotorVoltage.h"
#include "params/TableTransfer.h"
#include "params/ui/MotorVoltageDialog.h"

void askMotorVoltageChange(QWidget* parent, const ParameterContext& ctx) {
  MotorVoltageDialog* dialog =
      parent ? parent->findChild<MotorVoltageDialog*>(QString(), Qt::FindDirectChildrenOnly)
             : nullptr;
  std::unique_ptr<MotorVoltageDialog> owned;
  if (!dialog) {
    dialog = new MotorVoltageDialog(parent);
    if (!parent) owned.reset(dialog);
  }
  const int type = ctx.tables().choices().motorVoltageType;
  if (!dialog->ask(TableTransfer::motorVoltageName(ctx.link.mem, type),
                   TableTransfer::motorVoltageName(ctx.link.mem, MotorVoltage::otherType(type))))
    return;
  // The state holds it now, until the worker takes it.
  ctx.state.storeMotorPassword(dialog->takePassword());
  ctx.link.commands.ask(WorkerCommands::MotorVoltage);
}
