// What reading back a parameter write costs on the line: a write of the whole main tab with
// every value changed, and tarvix-cli params-load of a file in which every value differs, on
// the simulated module at 9600 baud with a module turnaround of 20 ms (line time emulated, on
// virtual time, so the figures are exact and repeatable). For each: the exchanges and the
// milliseconds of the write as it is now, of the read-backs in it, and without them (the same
// writes, as the write was before it read anything back). Both with the fixed pause of the
// default settings and in fast exchange.
//   usage: bench_param_write [TURNAROUND_MS (20)] [BAUD (9600)]
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "core/Clock.h"
#include "core/Prompter.h"
#include "core/SettingsStore.h"
#include "params/Identification.h"
#include "params/ParameterFile.h"
#include "params/ParameterSession.h"
#include "params/TableTransfer.h"
#include "sim/MemoryLine.h"
#include "sim/SimBus.h"

namespace {

// The memory line, noting when each request leaves and whether it reads or writes.
class TimedLine : public MemoryLine {
 public:
  TimedLine(SimBus& bus, Clock& clock) : MemoryLine(bus, clock), clock_(clock) {}
  IoResult write(const uint8_t* data, int size, uint32_t waitMs) override {
    if (size > 1) requests.push_back({clock_.tickMicros(), data[1] == 3});
    return MemoryLine::write(data, size, waitMs);
  }
  struct Request {
    uint64_t startUs;
    bool read;
  };
  std::vector<Request> requests;

 private:
  Clock& clock_;
};

class QuietPrompter : public Prompter {
 public:
  void showMessage(const QString&, const QString& text, Icon) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
  }
  bool confirm(const QString&, const QString&) override { return false; }
};

struct Figures {
  int exchanges = 0;
  double ms = 0;
  int readBacks = 0;  // reads after the first write
  double readBackMs = 0;
  int writes = 0;
};

// Each request's share of the time runs until the next request leaves, the last one's until
// the operation ended.
Figures figures(const std::vector<TimedLine::Request>& requests, uint64_t startUs, uint64_t endUs) {
  Figures f;
  f.exchanges = int(requests.size());
  f.ms = double(endUs - startUs) / 1000.0;
  bool written = false;
  for (size_t i = 0; i < requests.size(); ++i) {
    const uint64_t until = i + 1 < requests.size() ? requests[i + 1].startUs : endUs;
    if (!requests[i].read) {
      written = true;
      ++f.writes;
    } else if (written) {
      ++f.readBacks;
      f.readBackMs += double(until - requests[i].startUs) / 1000.0;
    }
  }
  return f;
}

void print(const char* mode, const char* operation, const Figures& f) {
  std::printf(
      "%-12s %-34s %4d writes  exchanges %3d -> %3d (+%d)  ms %8.1f -> %8.1f (+%.1f, %+.0f%%)\n",
      mode, operation, f.writes, f.exchanges - f.readBacks, f.exchanges, f.readBacks,
      f.ms - f.readBackMs, f.ms, f.readBackMs, 100.0 * f.readBackMs / (f.ms - f.readBackMs));
}

// The parameter session on the simulated module, on virtual time, with the line's pace and the
// module's turnaround given.
struct Bench {
  Bench(bool fast, uint32_t turnaroundMs, int baud) {
    SettingsStore mem(dir.filePath("mem.ini"));
    mem.writeString("connect", "port", "COM1");
    mem.writeInteger("connect", "fast", fast ? 1 : 0);
    mem.flush();
    auto owned = std::make_unique<TimedLine>(bus, clock);
    line = owned.get();
    line->setEmulatedBaud(baud);
    line->setTurnaroundMs(turnaroundMs);
    core = std::make_unique<ParameterSession>(dir.path(), prompter, std::move(owned), clock);
  }
  QTemporaryDir dir;
  VirtualClock clock;
  SimBus bus;
  QuietPrompter prompter;
  TimedLine* line = nullptr;
  std::unique_ptr<ParameterSession> core;
};

// The main tab of an online module written: every cell and both output-logic choices changed,
// or one timer alone.
bool mainTabWrite(bool fast, bool everyValue, uint32_t turnaroundMs, int baud, Figures* out) {
  Bench bench(fast, turnaroundMs, baud);
  ParameterSession& core = *bench.core;
  TimedLine& line = *bench.line;
  VirtualClock& clock = bench.clock;
  for (int pass = 0; pass < 3 && !core.link.flags.moduleOnline; ++pass)
    core.link.cycle().pollPass();
  TableTransfer transfer(core.parameters.context());
  if (!core.link.flags.moduleOnline || !transfer.readWholeMainTables()) return false;
  ParameterTables& tables = core.parameters.state.tables;
  const auto change = [&](ParameterTables::Id id, int row) {
    tables.setCellText(id, row, QString::number((tables.bufferValue(id, row) + 1) % 1000));
  };
  if (everyValue) {
    for (ParameterTables::Id id : kParameterFileTables)
      for (int row = 0; row < tables.rowCount(id); ++row) change(id, row);
    tables.updateChoices([](ParameterTables::Choices& c) {
      c.alarmOn = c.alarmRead == 0;
      c.direct = c.powerRead == 0;
    });
  } else {
    change(ParameterTables::Timers, 0);
  }
  line.requests.clear();
  const uint64_t start = clock.tickMicros();
  const bool ok = transfer.writeMainTableBlocks();
  *out = figures(line.requests, start, clock.tickMicros());
  return ok;
}

// Bumps every value of the file's tables and flips both output-logic choices.
bool changeEveryValue(const QString& path) {
  SettingsStore file(path);
  for (const QString& section : file.sectionNames()) {
    if (!section.startsWith(QLatin1String("main_"))) continue;
    const int rows = int(file.readSectionValues(section).size());
    for (int row = 1; row <= rows; ++row) {
      const QString key = QStringLiteral("n%1").arg(row);
      file.writeInteger(section, key, (file.readInteger(section, key, 0) + 1) % 1000);
    }
  }
  file.writeInteger("do_settings", "alarm", file.readInteger("do_settings", "alarm", 0) ? 0 : 1);
  file.writeInteger("do_settings", "power", file.readInteger("do_settings", "power", 0) ? 0 : 1);
  return file.flush();
}

// tarvix-cli params-load of a file in which every value differs from the module's, step for
// step as the command runs it: identification, a whole read of the main tab, the file, the
// writes of what differs (with their read-backs).
bool paramsLoad(bool fast, uint32_t turnaroundMs, int baud, Figures* out) {
  Bench bench(fast, turnaroundMs, baud);
  ParameterSession& core = *bench.core;
  TimedLine& line = *bench.line;
  VirtualClock& clock = bench.clock;
  const ParameterContext& ctx = core.parameters.context();
  const QString file = bench.dir.filePath("f.txt");
  if (!core.link.openPort() || !Identification(ctx).identify() || !saveParameterFile(ctx, file) ||
      !changeEveryValue(file))
    return false;
  line.requests.clear();
  const uint64_t start = clock.tickMicros();
  TableTransfer transfer(ctx);
  core.link.flags.moduleOnline = true;
  const bool ok = Identification(ctx).identify() && transfer.readWholeMainTables() &&
                  loadParameterFile(ctx, file) && transfer.writeMainTableBlocks();
  *out = figures(line.requests, start, clock.tickMicros());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const uint32_t turnaround = argc > 1 ? uint32_t(std::atoi(argv[1])) : 20;
  const int baud = argc > 2 ? std::atoi(argv[2]) : 9600;
  std::printf("simulated module, firmware 205, %d baud, turnaround %u ms, virtual time\n", baud,
              turnaround);
  std::printf("figures: without read-back -> with it (+ the read-backs)\n");
  bool ok = true;
  for (bool fast : {false, true}) {
    const char* mode = fast ? "fast" : "fixed pause";
    Figures f;
    ok = mainTabWrite(fast, true, turnaround, baud, &f) && ok;
    print(mode, "main tab write, every value changed", f);
    ok = mainTabWrite(fast, false, turnaround, baud, &f) && ok;
    print(mode, "main tab write, one timer changed", f);
    ok = paramsLoad(fast, turnaround, baud, &f) && ok;
    print(mode, "params-load, every value differs", f);
  }
  return ok ? 0 : 1;
}
