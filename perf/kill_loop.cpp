// The unit survives the program's death: tarvix-cli test killed with SIGKILL at a random moment
// of the run (RUNS times), then tarvix-cli test --restore-pending; the unit must hold its own
// protection values and motor voltage type after each. Then the same with SIGTERM, which the
// run must answer itself.
//   usage: kill_loop [RUNS] [SEED]     (default 20 runs)
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "perf/KillLoop.h"

namespace {

bool report(const char* title, const KillLoopResult& r) {
  std::printf(
      "%s\n  runs %d, the unit held test values when the run ended %d, restored after "
      "%d, records of the runs ended %d\n",
      title, r.runs, r.killedChanged, r.restored, r.recordedInterrupted);
  for (const QString& p : r.problems) std::printf("  problem: %s\n", qPrintable(p));
  return r.problems.isEmpty() && r.restored == r.runs;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  KillLoopOptions o;
  if (argc > 1) o.runs = std::max(1, std::atoi(argv[1]));
  if (argc > 2) o.seed = uint32_t(std::strtoul(argv[2], nullptr, 10));
  bool ok = true;
  {
    QTemporaryDir dir;
    ok = report("SIGKILL at a random moment", runKillLoop(dir.path(), o)) && ok;
  }
  {
    QTemporaryDir dir;
    o.terminate = true;
    o.runs = std::max(1, o.runs / 4);
    ok = report("SIGTERM at a random moment", runKillLoop(dir.path(), o)) && ok;
  }
  return ok ? 0 : 1;
}
