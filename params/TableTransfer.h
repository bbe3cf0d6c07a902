#pragma once

#include <QVector>
#include <array>
#include <cstdint>

#include "core/ProgressLine.h"
#include "link/Exchange.h"
#include "params/ParameterState.h"
#include "params/ParameterTables.h"

struct ReadExchange;
class SettingsStore;
struct LinkContext;
struct SentRegister;

// Reads the parameter tables of the main and service tabs from the module and writes back
// what the user changed. Every table written is read back: a register counts as written only
// when the module shows the value sent, and the table then shows what the module holds. Runs
// on the worker, inside a poll pass whose status read succeeded.
class TableTransfer {
 public:
  explicit TableTransfer(const ParameterContext& ctx) : ctx_(ctx) {}

  // Fills the main tab. Succeeds when the last block read succeeded: the motor voltage from
  // firmware 200, else the output logic above 102, else the motor block.
  bool readMainTables();
  // readMainTables, true only when every block of it was read whole: what a comparison or a
  // write of a whole file may be based on.
  bool readWholeMainTables();
  // Writes the main tab with progress, then offers to read it back.
  bool writeMainTables();
  // The main tab's writes alone, without panel or prompt; false when any step failed.
  bool writeMainTableBlocks();
  bool readServiceTables();
  bool writeServiceTables();

  // Checks every value cell of the table, then writes each one that differs from the
  // registers last read, one register at a time (function 6), then reads the block back.
  bool writeChangedCells(ParameterTables::Id id);
  // Writes 1 or 0 to `reg` when the choice differs from the value read; what was sent is
  // added to `sent` for the read-back.
  bool writeRadioChoice(uint16_t valueRead, uint16_t reg, bool checked,
                        QVector<SentRegister>* sent = nullptr);
  // Both output-logic choices (registers 131 and 132), then their read-back.
  bool writeOutputLogic();
  // "Ошибка!!!" on the progress panel for 500 ms, then the panel goes and the poll timer
  // comes back.
  void showWriteFailure();

  // Reload prompt of the main tab: asks, and on OK raises the main read request.
  static void askToReloadMainTab(const LinkContext& link);

  // Bit i is 1 for each unchecked input i; bits 10 to 15 are 0.
  static uint16_t inversionMask(const std::array<bool, ParameterTables::kInversionItems>& checked);
  static std::array<bool, ParameterTables::kInversionItems> inversionChecks(uint16_t mask);

  // Name of a motor voltage type: motor/n1 for type 0, motor/n2 for any other.
  static QString motorVoltageName(const SettingsStore& mem, int type);
  // "Логика сигнального реле" for register 131, "Логика силового выхода" for 132.
  static QString outputLogicName(uint16_t reg);

  // The registers this transfer wrote and read back equal, in the order written.
  const QVector<uint16_t>& confirmedRegisters() const { return confirmed_; }

  static constexpr unsigned kPanelPauseMs = kWriteFailurePauseMs;

 private:
  // Reads a block whole; a failure is shown as a link failure.
  bool read(ReadExchange& x, uint16_t first, uint16_t count);
  // Reads a table's block into it.
  bool readInto(ParameterTables::Id id);
  // Reads the table's block after its writes: the buffer takes what the module holds, and so
  // does each cell that was sent or showed the module's value (a value typed and not sent
  // stays). The failure text; empty when every register sent holds its value.
  QString confirmTable(ParameterTables::Id id, const ParameterTables::Table& before,
                       const QVector<SentRegister>& sent);
  // The panel's last word on a write; false, at once, when the program is closing.
  bool finishWrite(bool ok);
  // The program is closing: a write stops before its next register.
  bool closing() const;
  // Shows the panel for a write of `total` registers, counted as they go.
  void startCountedWrite(int total);
  // A box titled "Ошибка" with the text, then the write failure on the panel; false.
  bool fail(const QString& text);

  ParameterContext ctx_;
  int written_ = 0;
  int toWrite_ = 0;
  bool wholeRead_ = true;
  QVector<uint16_t> confirmed_;
};
