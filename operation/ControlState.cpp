/*
 * Keeps the last control block read from the module and the texts derived from it, all under one
 * mutex so the worker can write while other threads read copies. loadTexts sets the command and
 * state text lists; readControlState, run on the worker, reads the block, updates the texts and
 * the control field of the status line, and emits changed. The accessors return copies taken under
 * the lock.
 */
#include "operation/ControlState.h"

#include <algorithm>

#include "core/StatusLine.h"
#include "link/Exchange.h"
#include "link/LinkContext.h"
#include "link/ModbusRtuClient.h"

void ControlState::loadTexts(const QStringList& commandTexts,
                             const QStringList& controlStateTexts) {
  std::lock_guard lock(mutex_);
  commandTexts_ = commandTexts;
  stateTexts_ = controlStateTexts;
}

bool ControlState::readControlState(const LinkContext& link) {
  ReadExchange x;
  if (!modbus::readModuleRegisters(link.client, x, modulemap::PushCommand,
                                   modulemap::kControlBlockSize)) {
    // A failed read shows "---" and sets stateShown_ to -1, so the next successful read updates
    // the panel even if the state is the same as before.
    link.showLinkFailure(x.error);
    {
      std::lock_guard lock(mutex_);
      stateText_ = QStringLiteral("---");
      stateShown_ = -1;
    }
    link.status.setText(StatusLine::Control, QStringLiteral("---"));
    emit changed();
    return false;
  }
  QString panelText;
  {
    std::lock_guard lock(mutex_);
    // A reply with fewer registers than asked answers for those alone; the rest keep what
    // the last full reply said rather than the zeros of an empty buffer.
    std::copy_n(x.registers.begin(), std::min<int>(x.decodedCount, int(block_.size())),
                block_.begin());
    // The first non-zero command register wins, push before pull before reset: registers 0, 5, 1
    // give 2; all zero gives 0.
    const int command = block_[0] ? 1 : block_[1] ? 2 : block_[2] ? 3 : 0;
    // A short [cmd_stat] leaves the text empty rather than failing.
    commandText_ = commandTexts_.value(command);
    const int state = block_[modulemap::kControlStateIndex];
    // The panel text is only set when the state changed; it is written after the lock is released.
    if (state != stateShown_) {
      stateText_ = state < stateTexts_.size() ? stateTexts_[state] : QStringLiteral("???????");
      stateShown_ = state;
      panelText = stateText_;
    }
  }
  // panelText stays a null string unless the state changed in this read.
  if (!panelText.isNull()) link.status.setText(StatusLine::Control, panelText);
  emit changed();
  return true;
}

std::array<uint16_t, modulemap::kControlBlockSize> ControlState::block() const {
  std::lock_guard lock(mutex_);
  return block_;
}

modulemap::State ControlState::state() const {
  std::lock_guard lock(mutex_);
  return modulemap::State(block_[modulemap::kControlStateIndex]);
}

bool ControlState::executing(modulemap::Command command) const {
  // The index is computed outside the lock; an index beyond the block reads as not executing.
  const size_t i = modulemap::controlBlockIndex(command);
  std::lock_guard lock(mutex_);
  return i < block_.size() && block_[i] != 0;
}

QString ControlState::commandText() const {
  std::lock_guard lock(mutex_);
  return commandText_;
}

QString ControlState::stateText() const {
  std::lock_guard lock(mutex_);
  return stateText_;
}
