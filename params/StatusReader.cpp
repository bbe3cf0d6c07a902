/*
 * Reads the status registers on each pass: the digital inputs always, the outputs unless paused,
 * and one more block chosen by the page shown. The first read that fails is shown as a link
 * failure and ends the pass. clearStatusTables blanks every display table and marks the values as
 * no longer shown.
 */
#include "params/StatusReader.h"

#include "link/Exchange.h"
#include "link/LinkFlags.h"
#include "link/ModbusRtuClient.h"
#include "registers/ModuleRegisters.h"

bool StatusReader::readStatus() {
  using namespace modulemap;
  ModbusRtuClient& client = ctx_.link.client;
  ReadExchange x;
  // Every read shares x. Count as the id means the block is read but stored in no table, as the
  // clock is.
  auto read = [&](ParameterTables::Id id, uint16_t first, uint16_t count) {
    if (!modbus::readModuleRegisters(client, x, first, count)) {
      ctx_.link.showLinkFailure(x.error);
      return false;
    }
    if (id != ParameterTables::Count)
      ctx_.tables().storeRead(id, x.registers.data(), x.decodedCount);
    return true;
  };
  if (!read(ParameterTables::DigInputs, DigitalInputs, kDigitalInputCount)) return false;
  if (!ctx_.state.outputsPaused &&
      !read(ParameterTables::DigOutputs, DigitalOutputs, kDigitalOutputCount))
    return false;
  const ParameterState::Page page = ctx_.state.activePage;
  if (page == ParameterState::Page::Firm && !read(ParameterTables::Errors, Errors, kErrorCount))
    return false;
  if (page == ParameterState::Page::Service && !read(ParameterTables::Debug, Debug, kDebugCount))
    return false;
  if (page == ParameterState::Page::LogTime) {
    if (!read(ParameterTables::Count, ClockLow, 2)) return false;
    // Low word first: registers {5, 1} give 1 << 16 | 5 = 65541 seconds.
    ctx_.state.moduleClockSeconds = uint32_t(x.registers[1]) << 16 | x.registers[0];
  }
  // Set only after every block this page needs has been read.
  ctx_.link.flags.moduleOnline = true;
  return true;
}

void StatusReader::clearStatusTables() {
  for (int id = 0; id < ParameterTables::kDisplayTables; ++id)
    ctx_.tables().blank(ParameterTables::Id(id));
  // AutoReset's texts are blanked, but its buffer keeps the values last read.
  ctx_.tables().blank(ParameterTables::AutoReset, false);
  ctx_.link.flags.valuesShown = false;
}
