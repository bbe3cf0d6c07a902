// One Modbus exchange over a pseudo-terminal to tarvix-sim, which paces every byte of its
// replies at the line's rate and bits a character: wall time, expected time, software overhead
// and the client's CPU time per exchange; with the fixed pause and in fast exchange ("Быстрый
// обмен"), with a module that answers at once and one that takes 20 ms.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "core/StatusLine.h"
#include "link/Exchange.h"
#include "link/LineTiming.h"
#include "link/LinkSettings.h"
#include "link/ModbusRtuClient.h"
#include "link/QtSerialLine.h"
#include "link/SerialPortLink.h"
#include "sim/SimProcess.h"

namespace {

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double wallMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Stats {
  double median, min, max;
};
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

constexpr int kFirst = 16;
constexpr int kCount = 17;

struct Setup {
  int baud, speedIndex, sleepMs;
  bool fast;
  int turnaroundMs;
};

bool run(const Setup& s, int exchanges) {
  const int baud = s.baud, sleepMs = s.sleepMs, kTurnaroundMs = s.turnaroundMs;
  SimProcess sim({"--baud", QString::number(baud), "--turnaround", QString::number(kTurnaroundMs),
                  "--speed", QString::number(s.speedIndex)});
  if (!sim.started()) {
    std::fprintf(stderr, "tarvix-sim did not start (%s)\n", qPrintable(SimProcess::executable()));
    return false;
  }
  QTemporaryDir dir;
  SettingsStore mem(dir.filePath("mem.ini"));
  mem.writeString("connect", "port", sim.path());
  mem.writeInteger("connect", "speed", s.speedIndex);
  mem.writeInteger("connect", "fast", s.fast ? 1 : 0);
  mem.writeInteger("connect", "sleep", sleepMs);
  // A generous reply budget: the figure wanted is how long an exchange takes, not whether it fits.
  mem.writeInteger("connect", "receive", 500);

  StatusLine status;
  QtSerialLine line(SteadyClock::instance());
  SerialPortLink port(line, mem, status);
  ModbusRtuClient client(port, mem, SteadyClock::instance());
  if (!port.openPort(sim.path())) {
    std::fprintf(stderr, "cannot open %s\n", qPrintable(sim.path()));
    return false;
  }

  // tarvix-sim paces every byte at the bits a character takes on the line the client set up
  // (8N2 here: 11 bits).
  const LineSettings lineSettings = LinkSettings(mem).lineSettings();
  const double charMs =
      linetime::bitsPerCharacter(lineSettings) * 1000.0 / double(*lineSettings.baudRate);
  const double lineMs = (8 + 5 + 2 * kCount) * charMs;
  const double interval = LinkSettings(mem).timeouts().readInterval;
  // Fast: the reply is taken when complete, and each request first waits the frame gap after
  // the last one.
  const double gapMs = linetime::frameGapMicros(lineSettings) / 1000.0;
  const double expected = s.fast ? lineMs + kTurnaroundMs + gapMs
                                 : std::max<double>(sleepMs, lineMs + kTurnaroundMs) + interval;

  std::vector<double> wall, overhead, cpu;
  int failures = 0, early = 0;
  ReadExchange x;
  x.slaveAddress = 100;
  x.firstRegister = kFirst;
  x.registerCount = kCount;
  modbus::readRegisters(client,
                        x);  // warm-up; the first exchange on a fresh port waits for a quiet line
  for (int i = 0; i < exchanges; ++i) {
    const double c0 = cpuMs(), w0 = wallMs();
    const bool ok = modbus::readRegisters(client, x);
    const double w = wallMs() - w0, c = cpuMs() - c0;
    if (!ok) {
      ++failures;
      continue;
    }
    if (!s.fast && w < sleepMs) ++early;
    wall.push_back(w);
    overhead.push_back(w - expected);
    cpu.push_back(c);
  }
  port.closePort();
  if (wall.empty()) {
    std::fprintf(stderr, "every exchange failed: %s\n", qPrintable(x.error));
    return false;
  }
  const Stats sw = stats(wall), so = stats(overhead), sc = stats(cpu);
  if (s.fast)
    std::printf(
        "fast, baud %6d turnaround %2d ms: %d exchanges, %d failed; expected %.2f ms (line %.2f + "
        "turnaround %d + frame gap %.2f)\n",
        baud, kTurnaroundMs, exchanges, failures, expected, lineMs, kTurnaroundMs, gapMs);
  else
    std::printf(
        "baud %6d sleep %3d ms: %d exchanges, %d failed; expected %.2f ms (line %.2f + turnaround "
        "%d + interval %.0f%s)\n",
        baud, sleepMs, exchanges, failures, expected, lineMs, kTurnaroundMs, interval,
        sleepMs > lineMs + kTurnaroundMs ? ", pause dominates" : "");
  std::printf("  wall      median %8.3f  min %8.3f  max %8.3f ms\n", sw.median, sw.min, sw.max);
  std::printf("  overhead  median %8.3f  min %8.3f  max %8.3f ms\n", so.median, so.min, so.max);
  std::printf("  cpu       median %8.3f  min %8.3f  max %8.3f ms  (%.2f %% of wall)\n", sc.median,
              sc.min, sc.max, 100.0 * sc.median / sw.median);
  if (s.fast)
    std::printf("  wall vs line time + turnaround + gap: %.3f vs %.3f ms, %+.3f ms\n", sw.median,
                expected, so.median);
  else
    std::printf("  exchanges ended before the pause was over: %d\n", early);
  return true;
}

// A read of a register the module does not have, fast, with its retries (readModuleRegisters,
// as tarvix-cli read): the module answers each try with an exception reply, after which the next
// try leaves without waiting for a quiet line, so the read costs five times the line time of the
// request and the 5-byte reply and the frame gap.
bool runMissing(int baud, int speedIndex, int reads) {
  SimProcess sim({"--baud", QString::number(baud), "--turnaround", "0", "--speed",
                  QString::number(speedIndex)});
  if (!sim.started()) return false;
  QTemporaryDir dir;
  SettingsStore mem(dir.filePath("mem.ini"));
  mem.writeString("connect", "port", sim.path());
  mem.writeInteger("connect", "speed", speedIndex);
  mem.writeInteger("connect", "fast", 1);
  StatusLine status;
  QtSerialLine line(SteadyClock::instance());
  SerialPortLink port(line, mem, status);
  ModbusRtuClient client(port, mem, SteadyClock::instance());
  if (!port.openPort(sim.path())) return false;
  const LineSettings lineSettings = LinkSettings(mem).lineSettings();
  const double charMs =
      linetime::bitsPerCharacter(lineSettings) * 1000.0 / double(*lineSettings.baudRate);
  const double expected =
      modbus::kAttempts * ((8 + 5) * charMs + linetime::frameGapMicros(lineSettings) / 1000.0);
  constexpr uint16_t kMissing = 6;
  ReadExchange x;
  modbus::readModuleRegisters(client, x, 16, 1);  // warm-up
  std::vector<double> wall;
  int refused = 0;
  for (int i = 0; i < reads; ++i) {
    const double w0 = wallMs();
    const bool ok = modbus::readModuleRegisters(client, x, kMissing, 1);
    wall.push_back(wallMs() - w0);
    if (!ok && x.errorCode == 2) ++refused;
  }
  port.closePort();
  const Stats sw = stats(wall);
  std::printf(
      "fast, baud %6d, read of a missing register (5 tries): %d reads, %d refused with "
      "code 2\n  wall      median %8.3f  min %8.3f  max %8.3f ms; 5 x (line time + gap) %.3f ms, "
      "%+.3f ms\n",
      baud, reads, refused, sw.median, sw.min, sw.max, expected, sw.median - expected);
  return refused == reads;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
  bool ok = true;
  for (int sleepMs : {0, 70}) {
    ok = run({9600, 0, sleepMs, false, 5}, n) && ok;
    ok = run({115200, 4, sleepMs, false, 5}, n) && ok;
  }
  for (int turnaroundMs : {0, 20}) {
    ok = run({9600, 0, 70, true, turnaroundMs}, n) && ok;
    ok = run({115200, 4, 70, true, turnaroundMs}, n) && ok;
  }
  ok = runMissing(9600, 0, n) && ok;
  ok = runMissing(115200, 4, n) && ok;
  return ok ? 0 : 1;
}
