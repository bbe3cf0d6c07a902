/*
 * Simulates the module's drive as a small state machine over the module's registers, timed by the
 * caller's milliseconds. Every public entry point (command(), setAlarm(), setCircuit()) first
 * calls advance() to bring the registers up to the given time, and only then acts. A motion goes
 * Rest → Moving → Arrived → Rest, and the control state register is set at each step. start()
 * begins a motion, stopMotor() ends one, and raise() and clearRaised() set and clear the module's
 * own alarm. While the drive moves, advance() writes the current from currentAt(), whose level
 * comes from plateau() and the circuit, and trips the protection once watchOverload() has counted
 * an overcurrent long enough.
 */
#include "sim/ModuleMotion.h"

#include <algorithm>

#include "sim/ModuleModel.h"

namespace {

using modulemap::kOutputBit;
using modulemap::kPullEnd;
using modulemap::kPullEndMap1;
using modulemap::kPushEnd;
using modulemap::kPushEndMap1;
using modulemap::State;

// The inrush rises within 50 ms and decays to the plateau by 400 ms, as a small DC gear motor
// starting against the mechanism's friction.
constexpr uint32_t kRiseMs = 50;
constexpr uint32_t kSettleToPlateauMs = 400;

// A small deterministic wobble (about +-1.5 %) from the time itself, so the same virtual times
// give the same readings.
int noise(uint32_t nowMs, int plateau) {
  // Multiplies and xor-shifts the time to spread its bits, so neighbouring milliseconds give
  // unrelated offsets while the result depends on nowMs alone.
  uint32_t h = nowMs * 2654435761u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  // The span is 1.5 % of the plateau and at least 1: a plateau of 250 gives 750/200 = 3, so the
  // offset lies in -3..3; a plateau of 600 gives 9.
  const int span = std::max(1, plateau * 3 / 200);
  return int(h % uint32_t(2 * span + 1)) - span;
}

// The alarm relay (output 3) as it stands on the terminals: inverted when register 131 says so.
uint16_t alarmRelay(const ModuleModel& module, bool alarm) {
  const bool inverted =
      module.get(ModuleMotion::kAlarmRelayLogic) == modulemap::kAlarmRelayInverted;
  // Keeps the register's other bits and sets only kOutputBit, which is on when alarm differs from
  // inverted: an inverted relay reads on without an alarm and off with one.
  return uint16_t((module.get(ModuleMotion::kAlarmFlag) & ~kOutputBit) |
                  ((alarm != inverted) ? kOutputBit : 0));
}

void setState(ModuleModel& module, State state) {
  module.set(ModuleModel::ControlState, uint16_t(state));
}

}  // namespace

uint16_t ModuleMotion::currentRegister(uint16_t firmwareVersion) {
  return modulemap::motorCurrent(firmwareVersion);
}

// Clears the motion and both alarms but writes no register, so the new module's register values
// stay as they are.
void ModuleMotion::forget() {
  phase_ = Phase::Rest;
  busy_ = 0;
  overSince_.reset();
  resetting_ = false;
  alarm_ = false;
  raised_ = false;
}

void ModuleMotion::command(ModuleModel& module, uint16_t reg, uint32_t nowMs) {
  // Advancing first lets a motion that has already settled by nowMs reach Rest, so a command that
  // arrives just after settling is not refused.
  advance(module, nowMs);
  // A reset stops the motor where it is, clears a raised alarm and holds the reset register at 1
  // until advance() sees kResetMs pass. While the console's alarm stands, the control state is
  // left as Alarm.
  if (reg == ModuleModel::ResetCommand) {
    if (phase_ != Phase::Rest) stopMotor(module);
    clearRaised(module);
    resetting_ = true;
    resetMs_ = nowMs;
    module.set(ModuleModel::ResetCommand, 1);
    if (!alarm_) setState(module, State::Idle);
    return;
  }
  // Also refused in Arrived, before the settling ends. Any register other than PushCommand runs
  // toward the pull end in start().
  if (phase_ != Phase::Rest || alarm_ || raised_) return;
  start(module, reg, nowMs);
}

void ModuleMotion::start(ModuleModel& module, uint16_t reg, uint32_t nowMs) {
  // The input map is read at every start, so changing it between motions takes effect on the next
  // motion.
  const bool map1 = module.get(ModuleModel::InputMap) == 1;
  const uint16_t pushEnd = map1 ? kPushEndMap1 : kPushEnd;
  const uint16_t pullEnd = map1 ? kPullEndMap1 : kPullEnd;
  const bool push = reg == ModuleModel::PushCommand;
  phase_ = Phase::Moving;
  busy_ = reg;
  arriveReg_ = push ? pushEnd : pullEnd;
  currentReg_ = currentRegister(module.firmwareVersion());
  startMs_ = nowMs;
  overSince_.reset();
  module.set(reg, 1);
  setState(module, State::Moving);
  // The target end is not raised here; advance() raises it on arrival.
  if (drivesEndInputs_) module.set(push ? pullEnd : pushEnd, 0);
  module.set(currentReg_, currentAt(module, nowMs));
  watchOverload(module, nowMs);
  // A short that is already present at the start raises the alarm message at once. setCircuit()
  // catches only shorts that appear later.
  if (circuit_.shorted && !circuit_.shortAlarmOff) raise(module, kAlarmMessage);
}

void ModuleMotion::stopMotor(ModuleModel& module) {
  // In Arrived the current register is already 0, and at Rest currentReg_ may be stale, so only a
  // moving motor has its current cleared.
  if (phase_ == Phase::Moving) module.set(currentReg_, 0);
  module.set(busy_, 0);
  phase_ = Phase::Rest;
  busy_ = 0;
  overSince_.reset();
}

void ModuleMotion::raise(ModuleModel& module, uint16_t reg) {
  stopMotor(module);
  raised_ = true;
  module.set(reg, 1);
  module.set(kAlarmFlag, alarmRelay(module, true));
  setState(module, State::Alarm);
}

void ModuleMotion::clearRaised(ModuleModel& module) {
  if (!raised_) return;
  raised_ = false;
  module.set(kAlarmMessage, 0);
  module.set(kAlarmCode, 0);
  module.set(kAlarmFlag, alarmRelay(module, false));
}

void ModuleMotion::watchOverload(const ModuleModel& module, uint32_t fromMs) {
  // Compares the noiseless plateau, so the noise never starts or stops the count.
  if (phase_ != Phase::Moving || circuit_.protectionOff ||
      plateau(module) <= module.protectionThresholdMa()) {
    overSince_.reset();
    return;
  }
  // A count already running keeps its start.
  if (overSince_) return;
  const uint32_t blankEnd = startMs_ + kInrushBlankMs;
  // The count never starts before the inrush blank ends. With a start at 1000 ms, a call at 1100
  // gives 1400 and a call at 1600 gives 1600; the signed difference copes with wrapped times.
  overSince_ = int32_t(fromMs - blankEnd) > 0 ? fromMs : blankEnd;
}

void ModuleMotion::advance(ModuleModel& module, uint32_t nowMs) {
  if (!enabled_) return;
  if (resetting_ && nowMs - resetMs_ >= kResetMs) {
    resetting_ = false;
    module.set(ModuleModel::ResetCommand, 0);
  }
  if (phase_ == Phase::Moving) {
    // With the end inputs driven, a trip counts only if it would fall before the travel ends. With
    // start 1000, overSince 1400 and a trip time of 1000, 1400 < 3000 trips; otherwise the arrival
    // wins.
    if (overSince_ && nowMs - *overSince_ >= module.protectionTripMs() &&
        (!drivesEndInputs_ || *overSince_ + module.protectionTripMs() - startMs_ < travelMs_)) {
      raise(module, kAlarmCode);
      return;
    }
    // On a bench the drive waits for the outside input, so without it the drive runs until a
    // reset.
    const bool arrived =
        drivesEndInputs_ ? nowMs - startMs_ >= travelMs_ : module.get(arriveReg_) != 0;
    if (!arrived) {
      module.set(currentReg_, currentAt(module, nowMs));
      return;
    }
    phase_ = Phase::Arrived;
    // The arrival time is the exact end of travel, not the late call's time. A late advance() can
    // therefore pass through Arrived and on to Rest in one call.
    arrivedMs_ = drivesEndInputs_ ? startMs_ + travelMs_ : nowMs;
    overSince_.reset();
    module.set(currentReg_, 0);
    if (drivesEndInputs_) module.set(arriveReg_, 1);
    setState(module, State::Arrived);
  }
  if (phase_ == Phase::Arrived && nowMs - arrivedMs_ >= kSettleMs) {
    setState(module, State::Ready);
    module.set(busy_, 0);
    phase_ = Phase::Rest;
    busy_ = 0;
  }
}

void ModuleMotion::setAlarm(ModuleModel& module, bool on, uint32_t nowMs) {
  advance(module, nowMs);
  // The console alarm stops any motion. Turning it off returns to Idle unless a raised alarm still
  // stands.
  if (on && phase_ != Phase::Rest) stopMotor(module);
  alarm_ = on;
  setState(module, on || raised_ ? State::Alarm : State::Idle);
}

void ModuleMotion::setCircuit(ModuleModel& module, const Circuit& circuit, uint32_t nowMs) {
  advance(module, nowMs);
  // Only a change into the shorted state counts as new; a short that stays on does not raise
  // again.
  const bool newShort = circuit.shorted && !circuit_.shorted;
  circuit_ = circuit;
  // At rest the circuit is only stored, and the next start uses it.
  if (phase_ != Phase::Moving) return;
  if (newShort && !circuit_.shortAlarmOff) {
    raise(module, kAlarmMessage);
    return;
  }
  module.set(currentReg_, currentAt(module, nowMs));
  watchOverload(module, nowMs);
}

int ModuleMotion::plateau(const ModuleModel& module) const {
  using Supply = Circuit::Supply;
  bool at24V = false;
  switch (circuit_.supply) {
    case Supply::None:
      return 0;
    case Supply::V24:
      at24V = true;
      break;
    case Supply::V220:
      break;
    case Supply::ByVoltageType:
      // Firmware below 200 always counts as a 220 V motor.
      at24V = module.firmwareVersion() >= 200 &&
              module.get(ModuleModel::MotorVoltageType) == modulemap::kMotor24V;
      break;
  }
  // A 24 V motor at 80 % gives 600·80/100 = 480 mA; braked or shorted, it gives 480·6 = 2880 mA.
  int value = at24V ? kPlateau24V * circuit_.percentAt24V / 100 : kPlateau220V;
  if (circuit_.overload || circuit_.shorted) value *= kStallFactor;
  return value;
}

uint16_t ModuleMotion::currentAt(const ModuleModel& module, uint32_t nowMs) const {
  const int settled = plateau(module);
  if (settled == 0) return 0;
  // For a plateau of 250 the peak is 625. At t=0 the current is 625·1/50 = 12, at t=49 it is 625,
  // at t=225 it is 250 + 375·175/350 = 437, and from t=400 it is 250.
  const int peak = settled * 5 / 2;
  const uint32_t t = nowMs - startMs_;
  int value = settled;
  if (t < kRiseMs)
    value = peak * int(t + 1) / int(kRiseMs);
  else if (t < kSettleToPlateauMs)
    value = settled +
            (peak - settled) * int(kSettleToPlateauMs - t) / int(kSettleToPlateauMs - kRiseMs);
  // Clamped to the register's 16-bit range after the noise is added.
  return uint16_t(std::clamp(value + noise(nowMs, settled), 0, 0xFFFF));
}
