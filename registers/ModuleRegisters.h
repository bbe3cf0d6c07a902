#pragma once

#include <cstdint>

// The module's holding registers with a role of their own, by protocol address: the one map
// the program, tarvix-cli and the simulated module share. The blocks of the parameter tables
// whose place depends on the firmware version are laid out by FirmwareLayout.
namespace modulemap {

enum Register : uint16_t {
  // The module's own link settings, in mem.ini's encodings (from firmware 202 with stop bits).
  SlaveAddress = 0,
  SpeedIndex = 1,
  ParityCode = 2,
  StopBits = 3,
  // The clock: seconds since 1970, low word first.
  ClockLow = 4,
  ClockHigh = 5,
  // The control block: the command being executed (non-zero while it runs; kStartCommand
  // written starts it) and the control state (State).
  PushCommand = 8,
  PullCommand = 9,
  ResetCommand = 10,
  ControlState = 11,
  DigitalInputs = 16,    // 17 registers
  Errors = 48,           // 12 registers
  AlarmMessage = 51,     // among the error flags: the alarm a short circuit raises
  AlarmCode = 55,        // non-zero once the module has recorded an alarm
  InputParameters = 68,  // 9 registers: the main tab's inputs table
  InputMap = 76,
  ServiceInputs = 77,  // the service inputs table, as long as the firmware has it
  AutoReset = 94,      // 2 registers, firmware 104 and from 203
  MotorPassword = 118,
  MotorVoltageType = 119,  // kMotor24V or kMotor220V
  DigitalOutputs = 128,    // 3 registers; kOutputBit of each is the output's state
  AlarmFlag = 130,         // kOutputBit: the alarm relay's state
  AlarmRelayLogic = 131,   // kAlarmRelayInverted: the relay's terminals are inverted
  PowerOutputLogic = 132,
  Debug = 256,              // 16 registers
  MotorChangeResult = 269,  // kMotorChangeAccepted after a change the password allowed
  KeepLog = 335,
  UnreadLogRecords = 336,
  LogRecord = 337,  // 9 registers
  LogicNumber = 592,
  FirmwareVersion = 768,
  FirmwareRevision = 769,
};

// The control block, read as one: the three command registers and the control state.
inline constexpr uint16_t kControlBlockSize = ControlState - PushCommand + 1;

// The commands, by the register that carries each. Writing kStartCommand to the register starts
// the command; the register reads non-zero while the module executes it.
enum class Command : uint16_t {
  Push = PushCommand,
  Pull = PullCommand,
  Reset = ResetCommand,
};
inline constexpr uint16_t kStartCommand = 1;

// The command's place in the control block.
inline constexpr uint16_t controlBlockIndex(Command command) {
  return uint16_t(uint16_t(command) - PushCommand);
}

// The control state. A command runs (the drive moves) in Moving; Arrived and then Ready say it
// has ended; Idle and Ready take the next command; Alarm holds the drive until a reset. Other
// numbers a module may report are shown by their texts and mean none of these.
enum class State : uint16_t {
  Idle = 0,
  Moving = 1,
  Arrived = 2,
  Ready = 3,
  Alarm = 4,
};
inline constexpr uint16_t kControlStateIndex = ControlState - PushCommand;

inline constexpr bool commandEnded(State state) {
  return state == State::Arrived || state == State::Ready;
}
inline constexpr bool readyForCommand(State state) {
  return state == State::Idle || state == State::Ready;
}

// The state bit of each digital output and of the alarm flag; the other bits are the module's
// own and are kept as read.
inline constexpr uint16_t kOutputBit = 0x0001;

// AlarmRelayLogic: with this value the alarm relay's terminals are inverted, so the alarm flag
// rests at kOutputBit and an alarm clears it.
inline constexpr uint16_t kAlarmRelayInverted = 0;

// MotorVoltageType.
inline constexpr uint16_t kMotor24V = 0;
inline constexpr uint16_t kMotor220V = 1;

// MotorChangeResult once the module has taken a motor voltage change; anything else refused it.
inline constexpr uint16_t kMotorChangeAccepted = 1;

inline constexpr uint16_t kDigitalInputCount = 17;
inline constexpr uint16_t kErrorCount = 12;
inline constexpr uint16_t kDigitalOutputCount = 3;
inline constexpr uint16_t kDebugCount = 16;
inline constexpr uint16_t kLogRecordSize = 9;
inline constexpr uint16_t kAutoResetCount = 2;

// The end-position inputs among the digital inputs: push and pull ends, as input map 1 has
// them and as every other map has them.
inline constexpr uint16_t kPushEndMap1 = 23, kPullEndMap1 = 24;
inline constexpr uint16_t kPushEnd = 27, kPullEnd = 26;

// The motor current is a debug value: debug value 9 from firmware 200 on, 4 before.
inline constexpr uint16_t motorCurrent(int firmwareVersion) {
  return firmwareVersion >= 200 ? Debug + 8 : Debug + 3;
}

}  // namespace modulemap
