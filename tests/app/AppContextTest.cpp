/*
 * These tests start AppContext's worker thread over a ScriptedLine run by a VirtualClock. One
 * checks that a port failing to open shows its error and leaves the module offline; the other
 * checks that the port named in mem.ini is opened exactly once. Each test ends with stop().
 */
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "app/AppContext.h"
#include "link/CommThread.h"
#include "support/ScriptedLine.h"
#include "support/WaitUntil.h"

namespace {

struct WorkerFixture : ::testing::Test {
  QTemporaryDir dir;
  VirtualClock clock;
  RecordingPrompter prompter;
};

TEST_F(WorkerFixture, WorkerShowsOpenFailureAndEndsOnRequest) {
  auto line = std::make_unique<ScriptedLine>(clock);
  line->failOpen = true;
  AppContext core(dir.path(), prompter, std::move(line), clock);
  core.worker.start();
  // The worker runs on its own thread, so the test polls until it has written any link status.
  ASSERT_TRUE(waitUntil([&] { return !core.link.status.text(StatusLine::Link).isEmpty(); }));
  EXPECT_EQ(core.link.status.text(StatusLine::Link), "Ошибка открытия порта");
  EXPECT_FALSE(core.link.flags.moduleOnline);

  EXPECT_TRUE(core.worker.stop(10000));
  EXPECT_FALSE(core.link.flags.workerStopRequest);  // the worker's last act
  EXPECT_FALSE(core.link.port().isOpen());
}

TEST_F(WorkerFixture, WorkerOpensThePortNamedInMemIni) {
  {
    // The inner block flushes and destroys the store before AppContext reads mem.ini.
    SettingsStore mem(dir.filePath("mem.ini"));
    mem.writeString("connect", "port", "COM3");
    ASSERT_TRUE(mem.flush());
  }
  auto owned = std::make_unique<ScriptedLine>(clock);
  // The raw pointer stays valid after ownership moves into AppContext and lets the test read
  // openCount.
  ScriptedLine* line = owned.get();
  AppContext core(dir.path(), prompter, std::move(owned), clock);
  EXPECT_EQ(core.link.flags.maxFirmwareVersion, 205);
  core.worker.start();
  ASSERT_TRUE(waitUntil([&] { return core.link.port().isOpen(); }));
  EXPECT_TRUE(core.worker.stop(10000));
  EXPECT_EQ(line->openCount, 1);
}

}  // namespace
