/*
 * Keeps the plotted series and samples one register of the module while it moves. DiagramState
 * holds an x and a y list per plot under its mutex, with a generation that each clear raises, so a
 * reader calling pointsSince with the count it already has can tell when a series restarted.
 * sampleDiagram runs on the worker: the pass on which the control state turns Moving starts a
 * recording, and each later pass adds the register's value against seconds since that start.
 */
#include "operation/Diagram.h"

#include <cmath>

#include "core/Clock.h"
#include "link/Exchange.h"
#include "link/LinkFlags.h"
#include "link/ModbusRtuClient.h"
#include "operation/OperationContext.h"
#include "registers/ModuleRegisters.h"

// The axis falls back to 1 and the generation rises; the signal is emitted after the lock is
// released.
void DiagramState::clear(Plot plot) {
  {
    std::lock_guard lock(mutex_);
    Series& s = series_[plot];
    s.x.clear();
    s.y.clear();
    s.axisMax = 1;
    ++s.generation;
  }
  emit changed(plot);
}

void DiagramState::add(Plot plot, double x, double y) {
  {
    std::lock_guard lock(mutex_);
    Series& s = series_[plot];
    s.x.append(x);
    s.y.append(y);
    // The axis is set from the newest x alone: x = 2.3 gives 4.
    s.axisMax = std::ceil(x) + 1;
  }
  emit changed(plot);
}

// A from at or past the end returns empty lists, but total and generation still let the reader
// check where it stands.
DiagramState::Points DiagramState::pointsSince(Plot plot, int from) const {
  std::lock_guard lock(mutex_);
  const Series& s = series_[plot];
  Points p;
  p.total = int(s.x.size());
  p.axisMax = s.axisMax;
  p.generation = s.generation;
  if (from < p.total) {
    p.x = s.x.mid(from);
    p.y = s.y.mid(from);
  }
  return p;
}

void sampleDiagram(const OperationContext& ctx) {
  DiagramState& d = ctx.state.diagram;
  Clock& clock = ctx.link().clock;
  // The control state of the previous pass: this pass reads it after the sample. Off line it
  // counts as idle.
  using modulemap::State;
  constexpr uint8_t kMoving = uint8_t(State::Moving);
  const uint8_t state =
      ctx.link().flags.moduleOnline ? uint8_t(ctx.state.control.state()) : uint8_t(State::Idle);
  // A recording starts only on the pass where the state turns Moving, not on every moving pass.
  if (state == kMoving && d.previousControlState != kMoving) {
    d.recording = true;
    // With clearManually set, a new motion is drawn after the points already shown.
    if (!d.clearManually) d.clear(DiagramState::Main);
    d.startTick = clock.tick();
  }
  if (state != kMoving) d.recording = false;
  // While drawing a motion the status read skips the outputs, for faster samples.
  ctx.params.state.outputsPaused = d.recording && d.drawing;
  if (d.recording) {
    ReadExchange x;
    // The register read is Debug offset by the chosen diagram value index.
    const uint16_t reg = uint16_t(modulemap::Debug + ctx.params.state.diagramValueIndex);
    // A failed read adds no point and leaves lastValue as it was; no link failure is shown for it.
    if (modbus::readModuleRegisters(ctx.link().client, x, reg, 1)) {
      d.lastValue = x.registers[0];
      if (d.drawing) {
        const double seconds = (clock.tick() - d.startTick) / 1000.0;
        d.add(DiagramState::Main, seconds, x.registers[0]);
      } else {
        emit d.changed(DiagramState::Main);  // the value alone
      }
    }
  }
  d.previousControlState = state;
}

void addTestDiagramPoint(const OperationContext& ctx, uint16_t value) {
  DiagramState& d = ctx.state.diagram;
  const double seconds = (ctx.link().clock.tick() - d.testTimeBase) / 1000.0;
  d.add(DiagramState::Test, seconds, value);
}
