/*
 * Serves a text console on the simulated bus, for working the module by hand. execute() splits a
 * line into a command and its words, takes the bus mutex and updates the module. It then hands the
 * words to dispatch() and updates the bench wiring afterwards, so a command runs between two
 * up-to-date states, just as a request does in SimBus::respond. tick() does the same for the
 * periodic debug-value drift. Each handler checks its word count and numbers, changes the module,
 * the bus or its settings, and returns a reply that starts with '?' on any error. The drift state,
 * the adapter callback and the quit flag live in the console itself.
 */
#include "sim/SimConsole.h"

#include <mutex>
#include <optional>

#include "core/Clock.h"
#include "core/Numbers.h"
#include "sim/SimBus.h"

namespace {

// These are the counts the console accepts for input N, error N and output N. Each register is the
// base register plus N - 1.
constexpr int kInputs = 17;
constexpr int kErrors = 12;
constexpr int kOutputs = 3;

// Decimal, or hexadecimal with 0x; a leading zero does not make it octal, as strtol would.
std::optional<long> number(const QString& text, long min, long max) {
  // A value out of range and an unparsable value both yield nullopt, so callers report one
  // rangeError for both.
  const std::optional<qint64> value = parseNumber(text, min, max);
  if (!value) return std::nullopt;
  return long(*value);
}

QString usageError(const char* usage) { return QStringLiteral("? usage: %1").arg(usage); }

QString rangeError(const char* what, const QString& text, long min, long max) {
  return QStringLiteral("? %1 must be %2..%3, not '%4'").arg(what).arg(min).arg(max).arg(text);
}

// The line settings the module listens at, as the link dialog shows them.
QString lineText(const ModuleModel& m) {
  // A baud rate of 0 or less prints as '?', and any parity other than even or odd prints as
  // 'none'.
  const SlaveDevice::LineFormat f = m.lineFormat();
  const char* parity = f.parity == Parity::Even ? "even" : f.parity == Parity::Odd ? "odd" : "none";
  return QStringLiteral("%1 baud, parity %2, %3 stop bits")
      .arg(f.baud > 0 ? QString::number(f.baud) : QStringLiteral("?"))
      .arg(parity)
      .arg(f.twoStopBits ? 2 : 1);
}

QString versionText(uint16_t version, uint16_t revision) {
  // A zero revision is left out: (210, 3) gives '210.3', and (210, 0) gives '210'.
  return revision ? QStringLiteral("%1.%2").arg(version).arg(revision) : QString::number(version);
}

// One character per register, register `first` leftmost: reads like the lamps, numbered from 1.
QString bits(const ModuleModel& module, uint16_t first, int count, uint16_t mask) {
  QString out;
  // Mask 0xFFFF counts any non-zero register as 1, while mask 1 looks at bit 0 alone, as the
  // outputs need.
  for (int i = 0; i < count; ++i) out += (module.get(uint16_t(first + i)) & mask) ? '1' : '0';
  return out;
}

}  // namespace

// Putting the console's clock on the bus makes the module, the bench and any module added later
// run on the same time that tick() and the commands use.
SimConsole::SimConsole(SimBus& bus, Clock& clock) : bus_(bus), clock_(clock) {
  bus_.setClock(clock);
}

QString SimConsole::helpText() {
  // The defect help is appended with its last newline chopped off, so the whole text ends without
  // one. The defect lines are shown even when there is no bench.
  return QStringLiteral(
             "console commands (numbers decimal or 0x hex):\n"
             "  set REG VALUE           write any module register, map or not (0: the address\n"
             "                          it answers at; 1 to 3: speed, parity, stop bits)\n"
             "  get REG                 read any module register\n"
             "  input N on|off|toggle   digital input N (1..17): register 15+N; a change of the\n"
             "                          end-position inputs (8 and 9 with input map 1, else 12\n"
             "                          and 11) is logged\n"
             "  error N on|off [DETAIL] error flag N (1..12): register 47+N; raising it logs\n"
             "                          an error record with code N-1 and DETAIL (0..255)\n"
             "  output N on|off         digital output N (1..3): bit 0 of register 127+N\n"
             "  debug N VALUE           debug value N (1..16): register 255+N\n"
             "  state N                 control state, register 11 (0 ready, 1 moving, 4 alarm)\n"
             "  firmware V [R]          a module with firmware V (revision R) plugged in instead:\n"
             "                          its register map and its power-on values\n"
             "  password [N]            the password a motor voltage change must carry in\n"
             "                          register 118 (0..65535); without N: the present one\n"
             "  unplug                  the USB adapter pulled out: the port (--link PATH) "
             "vanishes\n"
             "                          and a program that has it open sees the device gone\n"
             "  plug                    the adapter back: a new port at the same path\n"
             "  cable off|on            the module's cable pulled (no reply at all) | back in\n"
             "  echo on|off             the RS-485 adapter sends every request back ahead of the\n"
             "                          reply | does not\n"
             "  fault KIND[:RATE][@REG[-REG]]\n"
             "                          faults in the module's replies, RATE 0..1 (default 1),\n"
             "                          @: only in replies to requests touching those registers;\n"
             "                          KIND: drop, late, crc, address, exception, garbage,\n"
             "                          short (half the registers asked), twice (the reply and\n"
             "                          a copy after it), empty (a read reply of no registers)\n"
             "  fault late-ms MS[-MS]   how late a late reply is (default 180)\n"
             "  fault twice-ms MS[-MS]  from a reply to its copy (default 60)\n"
             "  fault clear             no more faults\n"
             "  drift on|off            debug values wander slowly | stay put\n"
             "  travel [MS]             travel time of a push or pull, ms (0..600000, default "
             "3000);\n"
             "                          without MS: the present one\n"
             "  alarm on|off            control state 4 (the drive stops, commands are refused)\n"
             "                          | back to 0\n"
             "  log                     the event log, newest first (K as register 337 selects)\n"
             "  log clear               an empty log\n"
             "  damage K                record K (1 = newest) reads as damaged\n"
             "  clock [SECONDS]         the module clock (registers 4-5); SECONDS since 1970\n"
             "                          sets it\n"
             "  defect ...              with --bench: break the unit under test (see below)\n"
             "  status                  address, firmware, inputs, outputs, errors, motor voltage\n"
             "  help                    this text\n"
             "  quit                    stop tarvix-sim\n") +
         SimBench::defectHelp().chopped(1);
}

QString SimConsole::execute(const QString& line) {
  // simplified() collapses runs of whitespace, so 'set  5   1' splits into three words. Only the
  // command is lowercased here; each handler lowercases the words it compares.
  QStringList words = line.simplified().split(' ', Qt::SkipEmptyParts);
  if (words.isEmpty()) return QString();
  const QString command = words.takeFirst().toLower();
  // The lock is held for the whole command, because a transport thread may be inside respond() at
  // the same time. The module is updated before the command and the bench after it, so a console
  // change reaches the bench wiring before the next request.
  std::lock_guard<std::mutex> lock(bus_.mutex());
  bus_.module().update();
  const QString reply = dispatch(command, words);
  if (SimBench* bench = bus_.bench()) bench->update();
  return reply;
}

void SimConsole::tick() {
  std::lock_guard<std::mutex> lock(bus_.mutex());
  // Drift goes first, so the module update and then the bench see the drifted debug values in the
  // same tick.
  drift_.apply(bus_.module(), clock_.tick());
  bus_.module().update();
  if (SimBench* bench = bus_.bench()) bench->update();
}

// Commands must match exactly after lowercasing. unplug, plug, status and quit take no words, so
// 'status now' is answered as an unknown command.
QString SimConsole::dispatch(const QString& command, const QStringList& args) {
  if (command == "set") return setRegister(args);
  if (command == "get") return getRegister(args);
  if (command == "input") return input(args);
  if (command == "error") return error(args);
  if (command == "output") return output(args);
  if (command == "debug") return debug(args);
  if (command == "state") return state(args);
  if (command == "firmware") return firmware(args);
  if (command == "password") return password(args);
  if (command == "unplug" && args.isEmpty()) return adapter(true);
  if (command == "plug" && args.isEmpty()) return adapter(false);
  if (command == "cable") return cable(args);
  if (command == "echo") return echo(args);
  if (command == "fault") return fault(args);
  if (command == "drift") return driftCommand(args);
  if (command == "log") return logCommand(args);
  if (command == "damage") return damage(args);
  if (command == "clock") return clockCommand(args);
  if (command == "travel") return travel(args);
  if (command == "alarm") return alarm(args);
  if (command == "defect") {
    // defect needs the bench that SimBus::attachBench creates; without one, the command is refused
    // rather than ignored.
    if (!bus_.bench()) return QStringLiteral("? no bench: start tarvix-sim with --bench tp.ini");
    return bus_.bench()->defect(args);
  }
  if (command == "status" && args.isEmpty()) return status();
  if (command == "help") return helpText();
  if (command == "quit" && args.isEmpty()) {
    // Only the request is recorded here; dispatch stops nothing itself.
    quitRequested_ = true;
    return QStringLiteral("bye");
  }
  return QStringLiteral("? unknown command '%1'; type help").arg(command);
}

QString SimConsole::setRegister(const QStringList& args) {
  if (args.size() != 2) return usageError("set REG VALUE");
  // Both numbers span the whole 16-bit range, so any register, mapped or not, can be written with
  // any value.
  const auto reg = number(args[0], 0, 0xFFFF);
  if (!reg) return rangeError("REG", args[0], 0, 0xFFFF);
  const auto value = number(args[1], 0, 0xFFFF);
  if (!value) return rangeError("VALUE", args[1], 0, 0xFFFF);
  // Register 0 is the address the module answers at, as a write over the bus makes it.
  if (*reg == ModuleModel::SlaveAddress)
    bus_.module().setAddress(uint8_t(*value));
  else
    bus_.module().set(uint16_t(*reg), uint16_t(*value));
  return QStringLiteral("%1 = %2").arg(*reg).arg(*value);
}

QString SimConsole::getRegister(const QStringList& args) {
  if (args.size() != 1) return usageError("get REG");
  const auto reg = number(args[0], 0, 0xFFFF);
  if (!reg) return rangeError("REG", args[0], 0, 0xFFFF);
  return QStringLiteral("%1 = %2").arg(*reg).arg(bus_.module().get(uint16_t(*reg)));
}

QString SimConsole::input(const QStringList& args) {
  if (args.size() != 2) return usageError("input N on|off|toggle");
  const auto n = number(args[0], 1, kInputs);
  if (!n) return rangeError("N", args[0], 1, kInputs);
  // Input N sits at DigitalInputs + N - 1, so input 1 is DigitalInputs itself.
  const uint16_t reg = uint16_t(ModuleModel::DigitalInputs - 1 + *n);
  ModuleModel& module = bus_.module();
  const QString how = args[1].toLower();
  bool on = false;
  // toggle looks at the whole register, so any non-zero value counts as on and toggles to 0.
  if (how == "toggle")
    on = module.get(reg) == 0;
  else if (how == "on" || how == "off")
    on = how == "on";
  else
    return usageError("input N on|off|toggle");
  module.set(reg, on ? 1 : 0);
  // This is called after every command, whether or not the value changed, so the module itself
  // decides whether an end-position input moved and needs logging.
  module.logEndPositions();
  return QStringLiteral("input %1 %2 (register %3 = %4)")
      .arg(*n)
      .arg(on ? "on" : "off")
      .arg(reg)
      .arg(on ? 1 : 0);
}

QString SimConsole::error(const QStringList& args) {
  if (args.size() != 2 && args.size() != 3) return usageError("error N on|off [DETAIL]");
  const auto n = number(args[0], 1, kErrors);
  if (!n) return rangeError("N", args[0], 1, kErrors);
  const QString how = args[1].toLower();
  // DETAIL is allowed only with 'on', so 'error 3 off 7' is a usage error.
  if ((how != "on" && how != "off") || (how == "off" && args.size() == 3))
    return usageError("error N on|off [DETAIL]");
  std::optional<long> detail = 0;
  // The assignment inside the test stores the parsed DETAIL, or nullopt, which fails the test.
  // Without a third word, detail keeps 0.
  if (args.size() == 3 && !(detail = number(args[2], 0, 0xFF)))
    return rangeError("DETAIL", args[2], 0, 0xFF);
  const uint16_t reg = uint16_t(ModuleModel::Errors - 1 + *n);
  ModuleModel& module = bus_.module();
  // The module logs an error when it arises; its row in the errors table is the code.
  if (how == "on" && module.get(reg) == 0)
    module.logEvent(ModuleLog::Error, uint8_t(*n - 1), uint8_t(*detail));
  // The record is written only on a change from 0, so repeating 'error 2 on' logs code 1 once. The
  // register itself is written every time.
  module.set(reg, how == "on" ? 1 : 0);
  return QStringLiteral("error %1 %2 (register %3 = %4)")
      .arg(*n)
      .arg(how)
      .arg(reg)
      .arg(how == "on" ? 1 : 0);
}

QString SimConsole::output(const QStringList& args) {
  if (args.size() != 2) return usageError("output N on|off");
  const auto n = number(args[0], 1, kOutputs);
  if (!n) return rangeError("N", args[0], 1, kOutputs);
  const QString how = args[1].toLower();
  if (how != "on" && how != "off") return usageError("output N on|off");
  const uint16_t reg = uint16_t(ModuleModel::DigitalOutputs - 1 + *n);
  ModuleModel& module = bus_.module();
  // Only bit 0 is the output; whatever else a test put into the register stays.
  const uint16_t value = uint16_t((module.get(reg) & ~1u) | (how == "on" ? 1u : 0u));
  // Example: a register holding 0x0006 becomes 0x0007 with 'output 2 on', and 'off' gives 0x0006
  // back.
  module.set(reg, value);
  return QStringLiteral("output %1 %2 (register %3 = %4)").arg(*n).arg(how).arg(reg).arg(value);
}

QString SimConsole::debug(const QStringList& args) {
  if (args.size() != 2) return usageError("debug N VALUE");
  // N is bounded by the drift's value count, so every debug value the console writes has a
  // matching drift index, N - 1.
  const auto n = number(args[0], 1, DebugDrift::kValues);
  if (!n) return rangeError("N", args[0], 1, DebugDrift::kValues);
  const auto value = number(args[1], 0, 0xFFFF);
  if (!value) return rangeError("VALUE", args[1], 0, 0xFFFF);
  const uint16_t reg = uint16_t(ModuleModel::Debug - 1 + *n);
  bus_.module().set(reg, uint16_t(*value));
  // The drift's centre for value N follows the value just written.
  drift_.setCentre(int(*n - 1), uint16_t(*value));
  return QStringLiteral("debug %1 = %2 (register %3)").arg(*n).arg(*value).arg(reg);
}

QString SimConsole::state(const QStringList& args) {
  if (args.size() != 1) return usageError("state N");
  const auto value = number(args[0], 0, 0xFFFF);
  if (!value) return rangeError("N", args[0], 0, 0xFFFF);
  // The value goes straight into the register and may be any 16-bit number. Unlike 'alarm', this
  // does not tell the motion.
  bus_.module().set(ModuleModel::ControlState, uint16_t(*value));
  return QStringLiteral("control state %1 (register %2)")
      .arg(*value)
      .arg(ModuleModel::ControlState);
}

QString SimConsole::firmware(const QStringList& args) {
  if (args.isEmpty() || args.size() > 2) return usageError("firmware V [R]");
  const auto version = number(args[0], 0, 0xFFFF);
  if (!version) return rangeError("V", args[0], 0, 0xFFFF);
  // The revision defaults to 0, which versionText then leaves out of the reply.
  std::optional<long> revision = 0;
  if (args.size() == 2 && !(revision = number(args[1], 0, 0xFFFF)))
    return rangeError("R", args[1], 0, 0xFFFF);
  ModuleModel& module = bus_.module();
  module.installFirmware(uint16_t(*version), uint16_t(*revision));
  // The new module's debug values are what drifts from now on.
  if (drift_.running()) drift_.start(module, clock_.tick());
  // The reply reads the version back from the module rather than echoing the words typed.
  return QStringLiteral("firmware %1 plugged in: its register map and power-on values")
      .arg(versionText(module.firmwareVersion(), module.firmwareRevision()));
}

QString SimConsole::password(const QStringList& args) {
  if (args.size() > 1) return usageError("password [N]");
  ModuleModel& module = bus_.module();
  if (args.size() == 1) {
    const auto value = number(args[0], 0, 0xFFFF);
    if (!value) return rangeError("N", args[0], 0, 0xFFFF);
    // Without N nothing changes, and the present password is reported.
    module.setMotorPassword(uint16_t(*value));
  }
  return QStringLiteral("motor voltage password %1").arg(module.motorPassword());
}

QString SimConsole::cable(const QStringList& args) {
  const QString how = args.size() == 1 ? args[0].toLower() : QString();
  if (how != "on" && how != "off") return usageError("cable off|on");
  // Only the module is unplugged. It keeps its address, and the bus skips it for addressed
  // requests and broadcasts alike, while the bench modules still answer.
  bus_.setModulePlugged(how == "on");
  const int address = bus_.module().address();
  return how == "on" ? QStringLiteral("module cable in: answering at address %1").arg(address)
                     : QStringLiteral("module cable pulled: address %1 stays silent").arg(address);
}

QString SimConsole::echo(const QStringList& args) {
  const QString how = args.size() == 1 ? args[0].toLower() : QString();
  if (how != "on" && how != "off") return usageError("echo on|off");
  // Only a flag on the bus is set here; the transports read it and send the echo.
  bus_.setAdapterEcho(how == "on");
  return how == "on"
             ? QStringLiteral("adapter echo on: every request comes back ahead of its reply")
             : QStringLiteral("adapter echo off");
}

QString SimConsole::adapter(bool pullOut) {
  // adapter_ is a callback that pulls the port out (true) or puts it back (false). When it is
  // empty, there is no port to act on and both commands are refused.
  if (!adapter_) return QStringLiteral("? no adapter here: the module is not on a port");
  return adapter_(pullOut);
}

QString SimConsole::driftCommand(const QStringList& args) {
  const QString how = args.size() == 1 ? args[0].toLower() : QString();
  if (how == "on") {
    // 'drift on' while drift is already running does not restart it.
    if (!drift_.running()) drift_.start(bus_.module(), clock_.tick());
    return QStringLiteral("debug values drift slowly");
  }
  if (how == "off") {
    drift_.stop();
    return QStringLiteral("debug values stay put");
  }
  return usageError("drift on|off");
}

QString SimConsole::travel(const QStringList& args) {
  if (args.size() > 1) return usageError("travel [MS]");
  ModuleMotion& motion = bus_.module().motion();
  if (args.size() == 1) {
    // The limit is 600000 ms, which is ten minutes. Without MS, the present travel time is
    // reported unchanged.
    const auto ms = number(args[0], 0, 600'000);
    if (!ms) return rangeError("MS", args[0], 0, 600'000);
    motion.setTravelMs(uint32_t(*ms));
  }
  return QStringLiteral("travel time %1 ms").arg(motion.travelMs());
}

QString SimConsole::alarm(const QStringList& args) {
  const QString how = args.size() == 1 ? args[0].toLower() : QString();
  if (how != "on" && how != "off") return usageError("alarm on|off");
  ModuleModel& module = bus_.module();
  // This goes through the motion with the current tick, so the drive logic sees the alarm and not
  // just the register, unlike 'state 4', which only writes the register.
  module.motion().setAlarm(module, how == "on", clock_.tick());
  return how == "on" ? QStringLiteral("alarm: control state 4 (register 11)")
                     : QStringLiteral("alarm cleared: control state 0 (register 11)");
}

// Builds five lines: the module, its inputs, outputs and errors, its motor, its drive, and the
// bench modules. A sixth line comes from the bench wiring when one is attached. The method only
// reads, so it needs no update of its own.
QString SimConsole::status() const {
  const ModuleModel& m = bus_.module();
  const FaultPlan& plan = bus_.faults();
  QString out = QStringLiteral(
                    "module at %1: firmware %2, logic %3, input map %4, control state "
                    "%5, %6, faults %7, debug values %8, line %9\n")
                    .arg(m.address())
                    .arg(versionText(m.firmwareVersion(), m.firmwareRevision()))
                    .arg(m.get(ModuleModel::LogicNumber))
                    .arg(m.get(ModuleModel::InputMap))
                    .arg(m.get(ModuleModel::ControlState))
                    .arg(bus_.modulePlugged() ? "answering" : "cable pulled")
                    .arg(plan.empty() ? "none" : "active")
                    .arg(drift_.running() ? "drifting" : "steady")
                    .arg(lineText(m) + (bus_.adapterEcho() ? ", adapter echo" : ""));
  // Example: with only input 2 set, inputs 1-17 read as '01000000000000000'.
  out += QStringLiteral("inputs 1-17 %1  outputs 1-3 %2  errors 1-12 %3\n")
             .arg(bits(m, ModuleModel::DigitalInputs, kInputs, 0xFFFF))
             .arg(bits(m, ModuleModel::DigitalOutputs, kOutputs, 1))
             .arg(bits(m, ModuleModel::Errors, kErrors, 0xFFFF));
  out += QStringLiteral(
             "motor: voltage type %1 (register 119), change result %2 (register 269), "
             "password %3\n")
             .arg(m.get(ModuleModel::MotorVoltageType))
             .arg(m.get(ModuleModel::MotorChangeResult))
             .arg(m.motorPassword());
  const ModuleMotion& motion = m.motion();
  QString drive = QStringLiteral("at rest");
  // The alarm takes precedence over the motion phase. Moving is shown as pushing when the motion
  // register is PushCommand, and as pulling for any other register.
  if (motion.alarm())
    drive = QStringLiteral("alarm");
  else if (motion.phase() == ModuleMotion::Phase::Arrived)
    drive = QStringLiteral("arrived");
  else if (motion.phase() == ModuleMotion::Phase::Moving)
    drive = motion.motionRegister() == ModuleModel::PushCommand ? QStringLiteral("pushing")
                                                                : QStringLiteral("pulling");
  out += QStringLiteral("drive: %1, travel %2 ms, motor current %3 (register %4)\n")
             .arg(drive)
             .arg(motion.travelMs())
             .arg(m.get(ModuleMotion::currentRegister(m.firmwareVersion())))
             .arg(ModuleMotion::currentRegister(m.firmwareVersion()));
  // Words print as four lowercase hex digits with leading zeros: 5 prints as '0005', and 0x1A2B as
  // '1a2b'.
  const auto word = [](uint16_t w) { return QStringLiteral("%1").arg(w, 4, 16, QChar('0')); };
  out += QStringLiteral("bench: R16 at %1 out %2 in %3, D8R4 at %4 out %5 in %6")
             .arg(bus_.r16().address())
             .arg(word(bus_.r16().outputs()))
             .arg(word(bus_.r16().inputs()))
             .arg(bus_.d8r4().address())
             .arg(word(bus_.d8r4().outputs()))
             .arg(word(bus_.d8r4().inputs()));
  if (const SimBench* bench = bus_.bench()) out += '\n' + bench->describe();
  return out;
}
