#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The unit survives the program's death: tarvix-cli runs the production test against
// tarvix-sim (its bench wired, on a pseudo-terminal) and is ended in the middle of the run; the
// next start must find the run left unfinished and put the unit's own protection values and
// motor voltage type back (tarvix-cli test --restore-pending), or find the unit as it came.
struct KillLoopOptions {
  int runs = 20;
  uint32_t seed = 1;
  // Random kills: a moment drawn evenly from 0..latestKillMs after the start. Else the kill
  // comes when the unit first holds the overload step's test values.
  bool randomMoment = true;
  int latestKillMs = 6000;
  bool terminate = false;  // SIGTERM (the run must end itself) instead of SIGKILL
};

struct KillLoopResult {
  int runs = 0;
  int killedChanged = 0;  // the unit held other values than its own when the run died
  int restored = 0;       // runs after which the unit had its own values again
  int recordedInterrupted = 0;  // records of runs ended by the kill (ПРЕРВАН or ПРЕРВАН ОПЕРАТОРОМ)
  QStringList problems;
};

KillLoopResult runKillLoop(const QString& workingDirectory, const KillLoopOptions& options);
