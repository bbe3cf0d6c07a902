// The unit survives the program's death: tarvix-cli test against tarvix-sim, ended while the
// unit holds the overload step's test values, by SIGKILL (the next start restores it) and by
// SIGTERM (the run restores it itself).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "perf/KillLoop.h"

namespace {

TEST(KillLoop, TheUnitGetsItsOwnValuesBackAfterTheProgramDies) {
  for (bool terminate : {false, true}) {
    SCOPED_TRACE(terminate ? "SIGTERM" : "SIGKILL");
    QTemporaryDir dir;
    KillLoopOptions o;
    o.runs = 2;
    o.randomMoment = false;  // when the test values are in the unit
    o.terminate = terminate;
    const KillLoopResult r = runKillLoop(dir.path(), o);
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    EXPECT_EQ(r.runs, 2);
    EXPECT_EQ(r.killedChanged, 2);
    EXPECT_EQ(r.restored, 2);
    EXPECT_EQ(r.recordedInterrupted, 2);
  }
}

}  // namespace
