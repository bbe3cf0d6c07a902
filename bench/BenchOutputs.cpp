/*
 * Writes the bench modules' pending output words on the port-open step of the poll pass. Each word
 * queued for R16 or D8R4 goes to the Outputs register at the slave address tp.ini gives that
 * module.
 */
#include "bench/BenchOutputs.h"

#include "bench/BenchKeys.h"
#include "core/SettingsStore.h"
#include "link/Exchange.h"
#include "link/ModbusRtuClient.h"
#include "link/WorkerCommands.h"
#include "registers/BenchRegisters.h"

bool writeBenchOutputs(ModbusRtuClient& client, uint8_t slave, uint16_t word) {
  WriteExchange x;
  return modbus::writeRegisterAtRetry(client, x, slave, benchmap::Outputs, word);
}

void serveBenchOutputs(const LinkContext& link, const SettingsStore& tp) {
  WorkerCommands& r = link.commands;
  using M = WorkerCommands::BenchModule;
  // The write's result is ignored here.
  if (const auto word = r.takeBenchOutputs(M::R16))
    writeBenchOutputs(link.client, uint8_t(tp.readInteger(benchkeys::kR16Address)), *word);
  if (const auto word = r.takeBenchOutputs(M::D8R4))
    writeBenchOutputs(link.client, uint8_t(tp.readInteger(benchkeys::kD8r4Address)), *word);
}
