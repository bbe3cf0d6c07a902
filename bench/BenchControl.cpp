/*
 * Brings the bench to a supply voltage or back to rest from the worker's poll pass. Queued
 * requests are taken by serveVoltageRequests and serveResetRequest. selectBenchVoltage aligns the
 * module's motor voltage type, then sets the test tab's buttons and queues the R16 and D8R4 words
 * for serveBenchOutputs, whereas resetBench writes zero to both modules directly.
 */
#include "bench/BenchControl.h"

#include "bench/BenchBus.h"
#include "bench/BenchKeys.h"
#include "core/Prompter.h"
#include "core/SettingsStore.h"
#include "link/LinkFlags.h"
#include "link/WorkerCommands.h"
#include "params/MotorVoltage.h"
#include "registers/ModuleRegisters.h"

namespace benchcontrol {

namespace {
constexpr uint16_t kMotorVoltageType = modulemap::MotorVoltageType;
// "24В" and "220В" press the inputs i2 and i4.
constexpr uint16_t kSupplyInputs = (1u << 1) | (1u << 3);
}  // namespace

int supplyBit(const BenchContext& ctx, bool v220) {
  return ctx.tp.readInteger(v220 ? benchkeys::kMotorBit220 : benchkeys::kMotorBit24);
}

void resetBench(const BenchContext& ctx) {
  ctx.state.testTabButtons.set(0, 0);
  const BenchBus bus(ctx);
  bus.writeR16(0);
  bus.writeD8r4(0);
}

bool ensureMotorVoltageType(const BenchContext& ctx, int type, int* lastRead) {
  const BenchBus bus(ctx);
  if (bus.firmwareVersion() < 200) return true;
  uint16_t value = 0;
  // Each successful read updates lastRead and the main tab's choices; a failed read returns false
  // and leaves both alone.
  const auto read = [&] {
    if (!bus.readModule(kMotorVoltageType, &value)) return false;
    if (lastRead) *lastRead = value;
    // The main tab shows the type the module last answered, never one the run has since put
    // back.
    ctx.params().tables().updateChoices([&](ParameterTables::Choices& c) {
      c.motorVoltageType = value;
      c.motorVoltageShown = true;
    });
    return true;
  };
  if (!read()) return false;
  if (value == type) return true;
  // A differing type triggers the motor voltage change and then a second read; the call succeeds
  // only if that read now equals type.
  if (!MotorVoltage(ctx.params()).writeMotorVoltage(kTestPassword, value, nullptr)) return false;
  return read() && value == type;
}

void selectBenchVoltage(const BenchContext& ctx, int voltage) {
  // A failed type change is only shown: the buttons and words below are still set.
  if (!ensureMotorVoltageType(ctx, voltage))
    ctx.link().prompter.showMessage(QStringLiteral("Ошибка"),
                                    QStringLiteral("Сбой установки напряжения мотора"),
                                    Prompter::Icon::Error);
  const BenchBus bus(ctx);
  const int bit = supplyBit(ctx, voltage != modulemap::kMotor24V);
  // Bit 1 gives relay mask 0x02; a bit outside 0..3 presses no relay.
  const uint8_t relays = bit >= 0 && bit < BenchButtons::kRelays ? uint8_t(1u << bit) : 0;
  ctx.state.testTabButtons.set(kSupplyInputs, relays);
  WorkerCommands& r = ctx.link().commands;
  r.setBenchOutputs(WorkerCommands::BenchModule::R16,
                    BenchButtons::r16Word(kSupplyInputs, ctx.tp, bus.variant()));
  r.setBenchOutputs(WorkerCommands::BenchModule::D8R4, BenchButtons::d8r4Word(relays));
}

void serveVoltageRequests(const BenchContext& ctx) {
  WorkerCommands& r = ctx.link().commands;
  // With both requests pending in one pass, 220 V is applied last and stays.
  if (r.takeSupply(WorkerCommands::Supply::V24)) selectBenchVoltage(ctx, modulemap::kMotor24V);
  if (r.takeSupply(WorkerCommands::Supply::V220)) selectBenchVoltage(ctx, modulemap::kMotor220V);
}

void serveResetRequest(const BenchContext& ctx) {
  if (ctx.link().commands.takeBenchReset()) resetBench(ctx);
}

}  // namespace benchcontrol
