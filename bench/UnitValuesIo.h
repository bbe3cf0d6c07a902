#pragma once

#include <QString>
#include <QVector>
#include <optional>

#include "bench/BenchContext.h"
#include "bench/UnitValues.h"

// The unit's side of the bench: its own values read so that they can be trusted, and blocks
// written so that "written" means "read back equal".
class UnitValuesIo {
 public:
  explicit UnitValuesIo(const BenchContext& ctx) : ctx_(ctx) {}

  // The registers of the blocks for the module's firmware and layout, without values.
  UnitValues registers() const;

  // The unit's own values: full reads of every block, taken only when two reads in a row agree
  // (at most kReads reads). Nothing, with why in `why`, when they cannot be had.
  std::optional<UnitValues> readOwn(QString* why);
  static constexpr int kReads = 4;

  enum class Outcome { Written, WriteFailed, ReadBackFailed, Differs };
  // Writes the block (function 16, up to five attempts) and reads it back; `held` gets what
  // the module showed when it differs.
  Outcome write(const UnitValues::Block& block, QVector<uint16_t>* held, QString* error);

 private:
  std::optional<QVector<uint16_t>> readBlock(uint16_t first, int count, QString* error);
  std::optional<UnitValues> readOnce(const UnitValues& layout, QString* why);

  const BenchContext& ctx_;
};
