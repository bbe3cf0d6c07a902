// Soak of the poll pass and the table reads on a hostile line: the simulated module (20 ms to
// turn a request round) over the in-memory line at 9600 baud, on virtual time, with a share of
// its replies late by 0..1000 ms, sent twice (the copy 0..1000 ms after), cut to half the
// registers, emptied (byte count 0), or all faults of the simulator at once; with the fixed pause
// and in fast exchange. Counts the values that reached a table or the control block and differ
// from what the module held then, per 100 000 exchanges; then what a module that has gone
// silent costs: one read given up after its five attempts, and one poll pass.
//   usage: soak_late_replies [EXCHANGES] [SEED] [SHARE]
//          (default 100000 exchanges per run, seed 1, 5 % of the replies faulty)
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "perf/BusSoak.h"

namespace {

struct Run {
  const char* name;
  std::vector<FaultKind> kinds;
};

void printRun(const char* timing, const Run& run, const BusSoakResult& r) {
  const double per = r.exchanges > 0 ? 100000.0 / r.exchanges : 0.0;
  int faults = 0;
  for (int k = 0; k < kFaultKindCount; ++k) faults += r.injected[k];
  std::printf(
      "  %-6s %-28s %7d exch %6d faults %6.2f %% failed %8.1f wrong/1e5 (%d)  %5.1f ms/exch\n",
      timing, run.name, r.exchanges, faults,
      100.0 * (r.exchanges - r.acceptedReplies) / std::max(1, r.exchanges), r.wrongValues * per,
      r.wrongValues, double(r.virtualMs) / std::max(1, r.exchanges));
  for (const QString& e : r.examples.mid(0, 2)) std::printf("           e.g. %s\n", qPrintable(e));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  BusSoakOptions o;
  if (argc > 1) o.exchanges = std::max(1, std::atoi(argv[1]));
  if (argc > 2) o.seed = uint32_t(std::strtoul(argv[2], nullptr, 10));
  if (argc > 3) o.faultShare = std::atof(argv[3]);
  o.turnaroundMs = 20;  // a real module's turnaround; 2 ms would hide the faults that matter
  o.lateMinMs = 0;
  o.lateMaxMs = 1000;
  o.twiceMinMs = 0;
  o.twiceMaxMs = 1000;

  const Run runs[] = {
      {"late 0..1000 ms", {FaultKind::Late}},
      {"twice, copy 0..1000 ms after", {FaultKind::Twice}},
      {"short (half the registers)", {FaultKind::Short}},
      {"empty (byte count 0)", {FaultKind::Empty}},
      {"every kind", BusSoakOptions::allFaultKinds()},
  };
  std::printf(
      "%d exchanges a run at %d baud, module turnaround %u ms, %.1f %% of the module's replies "
      "faulty, seed %u\n",
      o.exchanges, o.baud, o.turnaroundMs, 100.0 * o.faultShare, o.seed);
  const double t0 = double(std::clock()) / CLOCKS_PER_SEC;
  int wrong = 0;
  for (const bool fast : {false, true}) {
    o.fastExchange = fast;
    for (const Run& run : runs) {
      o.kinds = run.kinds;
      const BusSoakResult r = runBusSoak(o);
      wrong += r.wrongValues;
      printRun(fast ? "fast" : "fixed", run, r);
    }
  }
  std::printf("a module gone silent (5 attempts a read):\n");
  for (const bool fast : {false, true}) {
    o.fastExchange = fast;
    const SilentModuleCost c = measureSilentModule(o);
    std::printf("  %-6s one read given up after %u ms, one poll pass %u ms\n",
                fast ? "fast" : "fixed", c.failedReadMs, c.passMs);
  }
  std::printf("%.1f s of CPU time; wrong values in all runs: %d\n",
              double(std::clock()) / CLOCKS_PER_SEC - t0, wrong);
  std::printf(
      "Modbus RTU frames carry no transaction number: a late or repeated reply of the length\n"
      "the next request expects, arriving before that request's own reply, cannot be told\n"
      "from it. The figures above are the exposure that remains.\n");
  return 0;
}
