/*
 * Runs the core's poll cycle against a simulated module over an in-memory line on a virtual clock,
 * with random reply faults, and counts each register value that reaches a table or the control
 * block without matching what the module holds. Soak builds the whole setup in its constructor: a
 * temporary mem.ini, the line, the AppContext, the fault plan, and direct connections from the
 * tables and control state to the checks. The module's read hook gives each live register a fresh
 * value on every read, so a stale or misrouted reply shows as a mismatch. AcceptedReads ties each
 * table update to the requested block that produced it.
 */
#include "perf/BusSoak.h"

#include <QTemporaryDir>
#include <algorithm>
#include <bitset>
#include <cmath>
#include <memory>

#include "app/AppContext.h"
#include "core/Prompter.h"
#include "link/Exchange.h"
#include "link/LinkSettings.h"
#include "registers/ModuleRegisters.h"
#include "sim/MemoryLine.h"
#include "sim/SimBus.h"

namespace {

// Declines every confirmation and drops every message, so no dialog can hold up a run.
class QuietPrompter : public Prompter {
 public:
  void showMessage(const QString&, const QString&, Icon) override {}
  bool confirm(const QString&, const QString&) override { return false; }
};

// The last read reply the client took, as the caller is about to store it: the block its
// request asked for, since the caller shows that whole block as read, whatever the reply held.
class AcceptedReads : public ExchangeObserver, public FrameObserver {
 public:
  // Only the block's start is taken here; its length comes from the request seen in exchanged,
  // since the caller marks the whole requested block as read.
  void registersRead(uint8_t, uint16_t first, const uint16_t*, int) override {
    ++accepted;
    pending = true;
    this->first = first;
  }
  void registersWritten(uint8_t, uint16_t, const uint16_t*, int, const ModbusResult&) override {}
  void exchanged(const ExchangeTrace& trace) override {
    // Only successful function-3 requests count; bytes 4 and 5 hold the register count high byte
    // first, so 0x00 0x0A gives 10.
    if (trace.outcome == ExchangeOutcome::Ok && trace.requestLength >= 6 && trace.request[1] == 3)
      count = trace.request[4] << 8 | trace.request[5];
  }

  // The block the last accepted reply stands for, once.
  bool take(uint16_t* firstOut, int* countOut) {
    // Each accepted reply is used once, so a later table change with no new read (a blanking) is
    // not checked against it.
    if (!pending) return false;
    pending = false;
    *firstOut = first;
    *countOut = count;
    return true;
  }

  int accepted = 0;

 private:
  bool pending = false;
  uint16_t first = 0;
  int count = 0;
};

// A value no nearby read of any register repeats.
uint16_t freshValue(uint32_t generation, uint16_t reg) {
  // Mixes the generation and the register number into 16 bits; the same pair always gives the same
  // value.
  uint32_t h = generation * 0x9E3779B1u ^ (uint32_t(reg) + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return uint16_t(h);
}

constexpr uint16_t kControlFirst = modulemap::PushCommand;
constexpr int kControlCount = modulemap::kControlBlockSize;

class Soak {
 public:
  explicit Soak(const BusSoakOptions& o) : options_(o) {
    {
      // The settings are written and flushed in their own scope, so the file is complete on disk
      // before the AppContext is created on the same folder.
      SettingsStore mem(dir_.filePath("mem.ini"));
      mem.writeString("connect", "port", "COM1");
      mem.writeInteger("connect", "fast", o.fastExchange ? 1 : 0);
      if (o.drainMs >= 0) mem.writeInteger("connect", "drain", o.drainMs);
      mem.flush();
    }
    auto line = std::make_unique<MemoryLine>(bus_, clock_);
    // The raw pointer is kept before ownership moves into AppContext; it sets the baud and
    // turnaround and later supplies the request count.
    line_ = line.get();
    line_->setEmulatedBaud(o.baud);
    line_->setTurnaroundMs(o.turnaroundMs);
    core_ = std::make_unique<AppContext>(dir_.path(), prompter_, std::move(line), clock_);
    // One object watches both exchange results and raw frames, taking the block start from one and
    // the count from the other.
    core_->link.client().setObserver(&accepted_);
    core_->link.client().setFrameObserver(&accepted_);
    injectFaults();

    ParameterTables& tables = core_->parameters.state.tables;
    // Direct connections run the checks inside the emitting call, while the reply that caused the
    // change is still the pending one in accepted_.
    QObject::connect(
        &tables, &ParameterTables::structureChanged, &tables, [this] { markLive(); },
        Qt::DirectConnection);
    QObject::connect(
        &tables, &ParameterTables::valuesChanged, &tables, [this](int id) { checkTable(id); },
        Qt::DirectConnection);
    ControlState& control = core_->operation.state.control;
    QObject::connect(
        &control, &ControlState::changed, &control, [this] { checkControl(); },
        Qt::DirectConnection);
    QObject::connect(
        &core_->link.status, &StatusLine::textChanged, &core_->link.status,
        [this](int panel, const QString& text) {
          // Every link-panel text other than the online text counts as a shown failure, keyed by
          // that text.
          if (panel == StatusLine::Link && text != QStringLiteral("МОДУЛЬ НА СВЯЗИ"))
            ++result_.failuresShown[text];
        },
        Qt::DirectConnection);
    // The control block is live from the start; table registers join when structureChanged fires
    // and markLive adds them.
    for (int i = 0; i < kControlCount; ++i) live_.set(kControlFirst + i);
    // Runs before the module answers a read of first..first+count-1; the r <= 0xFFFF bound stops
    // at the last register when a block would run past it. Only live registers change, each
    // getting a value tied to this read's generation.
    bus_.module().setReadHook([this](uint16_t first, uint16_t count) {
      ++generation_;
      for (uint32_t r = first; r < uint32_t(first) + count && r <= 0xFFFF; ++r)
        if (live_.test(r)) bus_.module().set(uint16_t(r), freshValue(generation_, uint16_t(r)));
    });
  }

  BusSoakResult run() {
    // Cycles through four active pages so that each page's polling gets its turn.
    const ParameterState::Page pages[] = {ParameterState::Page::Firm, ParameterState::Page::Service,
                                          ParameterState::Page::LogTime,
                                          ParameterState::Page::Main};
    PollCycle& cycle = core_->link.cycle();
    const uint32_t start = clock_.tick();
    // The loop stops on requests sent, not on passes; each pass runs whole before the check, so
    // the total can exceed options_.exchanges.
    for (int pass = 0; line_->requestCount() < options_.exchanges; ++pass) {
      core_->parameters.state.activePage = pages[pass % 4];
      // The table reads the window asks for, in turn.
      core_->link.commands.ask(pass % 2 ? WorkerCommands::ServiceRead : WorkerCommands::MainRead);
      cycle.pollPass();
      ++result_.passes;
      if (!core_->link.flags.moduleOnline) ++result_.offlinePasses;
    }
    result_.virtualMs = clock_.tick() - start;
    result_.exchanges = line_->requestCount();
    result_.acceptedReplies = accepted_.accepted;
    for (int k = 0; k < kFaultKindCount; ++k)
      result_.injected[k] = bus_.faults().injected(FaultKind(k));
    const LinkSettings::Timing t = LinkSettings(core_->link.mem).timing();
    result_.quietWindowMs = int(LinkSettings(core_->link.mem).drainMs());
    // Worst case: turnaround plus the longest lateness plus one character, minus the time the
    // exchange waits before giving up; with the default options this is 5 + 233 + 2 - t.sleep -
    // t.receive.
    result_.latestArrivalAfterGiveUpMs =
        int(options_.turnaroundMs + options_.lateMaxMs + charMs(options_.baud)) -
        int(t.sleep + t.receive);
    return result_;
  }

  SilentModuleCost silentModule() {
    // Faults are cleared so that only the missing module costs time.
    bus_.faults().clear();
    SilentModuleCost cost;
    PollCycle& cycle = core_->link.cycle();
    // Up to three passes to bring the module online, so that the costs measured are those of
    // losing a module that was online.
    for (int i = 0; i < 3 && !core_->link.flags.moduleOnline; ++i) cycle.pollPass();
    bus_.setModulePlugged(false);
    uint32_t start = clock_.tick();
    ReadExchange x;
    // One read, timed on its own, while the module is unplugged.
    modbus::readModuleRegisters(core_->link.client(), x, 16, 17);
    cost.failedReadMs = clock_.tick() - start;
    cycle.pollPass();  // the pass that finds the module gone
    start = clock_.tick();
    // The pass after the one that finds the module gone is the one measured: the cost of polling a
    // module already known to be gone.
    cycle.pollPass();
    cost.passMs = clock_.tick() - start;
    return cost;
  }

  static uint32_t charMs(int baud) {
    // Milliseconds for one 10-bit character, rounded up: 10,000,000 / baud gives microseconds, so
    // 9600 baud gives 1041 us and then 2 ms. A zero or negative baud gives 0.
    return baud > 0 ? uint32_t((10'000'000 / baud + 999) / 1000) : 0;
  }

 private:
  void injectFaults() {
    FaultPlan& plan = bus_.faults();
    plan.setSeed(options_.seed);
    plan.setLateRangeMs(options_.lateMinMs, options_.lateMaxMs);
    plan.setTwiceRangeMs(options_.twiceMinMs, options_.twiceMaxMs);
    // One rule per kind; together they hit faultShare of the replies.
    const double kinds = double(std::max<size_t>(1, options_.kinds.size()));
    const double each = 1.0 - std::pow(1.0 - options_.faultShare, 1.0 / kinds);
    for (FaultKind kind : options_.kinds) plan.failRandomly(kind, each);
  }

  void markLive() {
    const ParameterTables& tables = core_->parameters.state.tables;
    for (int id = 0; id < ParameterTables::Count; ++id) {
      const ParameterTables::Table t = tables.table(ParameterTables::Id(id));
      // Every register of every table becomes live; registers are only ever added, never cleared.
      for (int i = 0; i < t.count; ++i) live_.set(uint16_t(t.start + i));
    }
  }

  void wrong(const QString& what, uint16_t reg, uint16_t held, uint16_t shown) {
    ++result_.wrongValues;
    // Every wrong value is counted, but only the first five are described.
    if (result_.examples.size() < 5)
      result_.examples << QStringLiteral("%1, register %2: shows %3, the module holds %4")
                              .arg(what)
                              .arg(reg)
                              .arg(shown)
                              .arg(held);
  }

  void checkTable(int id) {
    uint16_t first = 0;
    int count = 0;
    if (!accepted_.take(&first, &count)) return;  // a blanking, not a read
    const ParameterTables& tables = core_->parameters.state.tables;
    const ParameterTables::Table t = tables.table(ParameterTables::Id(id));
    for (int i = 0; i < count; ++i) {
      // Row index of each register of the read block within this table; for example, block
      // 100..109 against a table starting at 105 checks rows 0..4 and skips registers 100..104.
      const int row = first + i - t.start;
      // Also bounded by kBufferSize, the number of rows the table's buffer holds.
      if (row < 0 || row >= t.count || row >= ParameterTables::kBufferSize) continue;
      const uint16_t reg = uint16_t(t.start + row);
      const uint16_t held = bus_.module().get(reg);
      ++result_.valuesChecked;
      const QString name =
          QString::fromLatin1(ParameterTables::objectName(ParameterTables::Id(id)));
      // A wrong raw value is reported once, and the text check for that row is skipped.
      if (t.buffer[row] != held) {
        wrong(name, reg, held, t.buffer[row]);
        continue;
      }
      // Digital output cells show only the output bit of the register, so their text is compared
      // against the masked value.
      const uint16_t shown =
          id == ParameterTables::DigOutputs ? held & modulemap::kOutputBit : held;
      // Rows past the end of the value texts are checked in the buffer only.
      if (row < t.values.size() && t.values[row] != QString::number(shown))
        wrong(name + QStringLiteral(" (cell text)"), reg, held, t.values[row].toUShort());
    }
  }

  void checkControl() {
    uint16_t first = 0;
    int count = 0;
    // Only a reply for a block that starts at the control block's first register is checked
    // against it.
    if (!accepted_.take(&first, &count) || first != kControlFirst) return;  // a failed read
    const auto block = core_->operation.state.control.block();
    // Checking never goes past the control block's size, even if the request asked for more.
    for (int i = 0; i < std::min(count, kControlCount); ++i) {
      const uint16_t reg = uint16_t(kControlFirst + i);
      ++result_.valuesChecked;
      if (block[size_t(i)] != bus_.module().get(reg))
        wrong(QStringLiteral("control block"), reg, bus_.module().get(reg), block[size_t(i)]);
    }
  }

  BusSoakOptions options_;
  QTemporaryDir dir_;
  VirtualClock clock_;
  SimBus bus_;
  QuietPrompter prompter_;
  MemoryLine* line_ = nullptr;
  std::unique_ptr<AppContext> core_;
  AcceptedReads accepted_;
  std::bitset<65536> live_;
  uint32_t generation_ = 0;
  BusSoakResult result_;
};

}  // namespace

// Each call builds a fresh Soak, so separate runs share no state.
BusSoakResult runBusSoak(const BusSoakOptions& options) { return Soak(options).run(); }

SilentModuleCost measureSilentModule(const BusSoakOptions& options) {
  return Soak(options).silentModule();
}

// All kinds in enum order, from 0 to kFaultKindCount - 1.
std::vector<FaultKind> BusSoakOptions::allFaultKinds() {
  std::vector<FaultKind> all;
  for (int k = 0; k < kFaultKindCount; ++k) all.push_back(FaultKind(k));
  return all;
}

uint32_t lateInsideQuietWindowMs(int baud, uint32_t turnaroundMs, uint32_t drainMs) {
  // The first byte of a reply comes turnaround + lateness + one character after the request
  // left; the exchange gives up sleep + receive after that (70 + 50 ms by default), and the
  // next one waits for the line to have been quiet for the drain.
  constexpr uint32_t kSleepAndReceive = 70 + 50;
  // At 9600 baud, a turnaround of 5 and a drain of 300, this gives 120 + 300 - 5 - 2 = 413 ms.
  return kSleepAndReceive + drainMs - turnaroundMs - Soak::charMs(baud);
}
