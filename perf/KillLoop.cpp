/*
 * Repeats the production test of tarvix-cli against a simulated bench and ends each run part way
 * through, to check that the next start puts the unit back. runKillLoop writes the bench and
 * connection settings, starts the simulator, and records registers kFirst..kLast as the unit's own
 * values. Each run then starts the test, waits for a random moment or for the first change of
 * register kFirst, and kills or terminates the process. It then runs the restore and compares the
 * registers with the recorded values. At the end, the interrupted records are counted in the
 * reports listing.
 */
#include "perf/KillLoop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <random>
#include <vector>

#include "core/SettingsStore.h"
#include "sim/SimProcess.h"

namespace {

// The registers a run changes: the protection values of firmware 205 and the motor voltage type.
constexpr int kFirst = 97;
constexpr int kLast = 119;

// exit stays -1 when the process timed out or did not end normally, so callers treat both cases
// like a failing exit code.
struct Cli {
  int exit = -1;
  QString out, err;
};

Cli runCli(const QString& dir, const QStringList& args) {
  QProcess p;
  p.setWorkingDirectory(dir);
  p.start(QStringLiteral(TARVIX_CLI_PATH), args);
  Cli r;
  // The wait is up to 120 s. On a timeout the process is killed and reaped, and the result comes
  // back with exit -1 and no output.
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

int moduleRegister(SimProcess& sim, int reg) {
  // The value is the text after "= ", so "97 = 200" gives 200. A reply without "= " yields an
  // empty section, and that reads as 0.
  const QString reply = sim.command(QStringLiteral("get %1").arg(reg));  // "97 = 200"
  return reply.section(QStringLiteral("= "), 1).toInt();
}

std::vector<int> unitValues(SimProcess& sim) {
  std::vector<int> values;
  // Holds 23 values in register order, so two snapshots compare element by element.
  for (int r = kFirst; r <= kLast; ++r) values.push_back(moduleRegister(sim, r));
  return values;
}

// A bench that changes the unit at once: the overload test alone, whose runs at 220 V change the
// motor voltage type of the 24 V unit and replace its protection values.
void writeSettings(const QString& dir, const QString& port) {
  // The old file is removed first because QFile::copy does not overwrite, and the owner
  // permissions let the store write to the copy.
  QFile::remove(dir + QStringLiteral("/tp.ini"));
  QFile::copy(QStringLiteral(TARVIX_DEMO_TP), dir + QStringLiteral("/tp.ini"));
  QFile(dir + QStringLiteral("/tp.ini")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  SettingsStore tp(dir + QStringLiteral("/tp.ini"));
  for (const char* section : {"di", "do", "motion", "short"}) tp.writeInteger(section, "do", 0);
  tp.writeInteger("motion", "final_do", 0);
  tp.flush();
  SettingsStore mem(dir + QStringLiteral("/mem.ini"));
  mem.writeString("connect", "port", port);
  mem.writeInteger("connect", "speed", 4);
  mem.writeInteger("connect", "fast", 1);
  mem.flush();
}

}  // namespace

KillLoopResult runKillLoop(const QString& dir, const KillLoopOptions& o) {
  KillLoopResult result;
  // The first call has no port, because the bench file must exist before the simulator starts from
  // it, and the port path is only known once it has started.
  writeSettings(dir, QString());
  SimProcess sim({QStringLiteral("--bench"), dir + QStringLiteral("/tp.ini"),
                  QStringLiteral("--baud"), QStringLiteral("115200"), QStringLiteral("--speed"),
                  QStringLiteral("4"), QStringLiteral("--travel-ms"), QStringLiteral("200")});
  if (!sim.started()) {
    result.problems << QStringLiteral("tarvix-sim did not start");
    return result;
  }
  writeSettings(dir, sim.path());
  // Each run is compared against this snapshot, taken before any run.
  const std::vector<int> own = unitValues(sim);
  // The generator is seeded, so the same seed gives the same sequence of kill moments.
  std::mt19937 random(o.seed);
  for (int run = 1; run <= o.runs; ++run) {
    QProcess test;
    test.setWorkingDirectory(dir);
    test.start(QStringLiteral(TARVIX_CLI_PATH), {QStringLiteral("test"), QStringLiteral("--serial"),
                                                 QStringLiteral("K-%1").arg(run)});
    if (!test.waitForStarted(5000)) {
      result.problems << QStringLiteral("run %1: tarvix-cli did not start").arg(run);
      // A run whose CLI never starts is not counted in result.runs, and no restore is tried for
      // it.
      continue;
    }
    const int moment = std::uniform_int_distribution<int>(0, o.latestKillMs)(random);
    QElapsedTimer timer;
    timer.start();
    bool due = false;
    // This polls the bench: by elapsed time with 5 ms waits, or by reading register kFirst with 1
    // ms waits. It gives up after 120 s, and a test that finishes on its own is never signalled.
    while (!due && test.state() == QProcess::Running) {
      due = o.randomMoment ? timer.elapsed() >= moment : moduleRegister(sim, kFirst) != own[0];
      if (!due) test.waitForFinished(o.randomMoment ? 5 : 1);
      if (timer.elapsed() > 120000) break;
    }
    if (test.state() == QProcess::Running) {
      // This is checked before the signal, so killedChanged counts runs that died with the unit
      // actually changed.
      if (unitValues(sim) != own) ++result.killedChanged;
      if (o.terminate)
        test.terminate();
      else
        test.kill();
    }
    // The wait lets the killed process be gone before the restore starts.
    test.waitForFinished(60000);
    const Cli restore = runCli(dir, {QStringLiteral("test"), QStringLiteral("--restore-pending")});
    if (restore.exit != 0)
      result.problems << QStringLiteral("run %1: --restore-pending exit %2: %3")
                             .arg(run)
                             .arg(restore.exit)
                             .arg(restore.err.trimmed());
    const std::vector<int> now = unitValues(sim);
    if (now == own)
      ++result.restored;
    else
      result.problems
          << QStringLiteral("run %1: the unit holds other values after the restore").arg(run);
    ++result.runs;
    // The bench back at rest for the next run, whatever the kill left switched on.
    sim.command(QStringLiteral("set 8 0"));
    sim.command(QStringLiteral("set 9 0"));
  }
  const Cli reports = runCli(dir, {QStringLiteral("reports")});
  // Both interrupted markers named in the header contain this text, so each record line is counted
  // once.
  for (const QString& line : reports.out.split('\n'))
    if (line.contains(QStringLiteral(";ПРЕРВАН"))) ++result.recordedInterrupted;
  return result;
}
