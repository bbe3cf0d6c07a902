// The real QSerialPort over a pseudo-terminal to tarvix-sim, driven through tarvix-cli's code.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/SettingsStore.h"
#include "sim/SimProcess.h"
#include "tools/CliTool.h"

namespace {

struct CliRun {
  int exit;
  QString out, err;
};

class PtyEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());  // tarvix-cli reads mem.ini from the working directory
  }
  void TearDown() override { QDir::setCurrent(previous_); }

  CliRun cli(const SimProcess& sim, QStringList args) {
    args.prepend(sim.path());
    args.prepend("--port");
    QString out, err;
    QTextStream o(&out), e(&err);
    const int exit = CliTool(o, e).run(args);
    return {exit, out.trimmed(), err.trimmed()};
  }

 private:
  QTemporaryDir dir_;
  QString previous_;
};

TEST_F(PtyEndToEnd, IdentifyReadAndWriteThroughTheRealPort) {
  SimProcess sim({"--firmware", "204", "--revision", "13", "--baud", "115200"});
  ASSERT_TRUE(sim.started());

  CliRun r = cli(sim, {"identify"});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "204.13");

  r = cli(sim, {"read", "768", "2", "--repeat", "2"});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "204 13\n204 13");

  EXPECT_EQ(cli(sim, {"write", "97", "321"}).exit, 0);
  EXPECT_EQ(cli(sim, {"write-multi", "98", "7", "8"}).exit, 0);
  r = cli(sim, {"read", "97", "3"});
  EXPECT_EQ(r.out, "321 7 8");
}

// QSerialPort writes from its own buffer: with no send time the whole frame must still go.
TEST_F(PtyEndToEnd, ZeroSendTimeStillSendsTheFrame) {
  SimProcess sim({"--baud", "115200"});
  ASSERT_TRUE(sim.started());
  SettingsStore mem("mem.ini");
  mem.writeInteger("connect", "send", 0);
  ASSERT_TRUE(mem.flush());
  const CliRun r = cli(sim, {"identify"});
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "205");
}

TEST_F(PtyEndToEnd, CorruptedRepliesAreReportedInTheUsersWords) {
  SimProcess sim({"--fault", "crc", "--baud", "115200"});
  ASSERT_TRUE(sim.started());
  const CliRun r = cli(sim, {"read", "16", "17"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, "Ошибочный CRC в ответе от модуля");
  EXPECT_TRUE(r.out.isEmpty());
}

// Through the real port, with a module that takes 20 ms to answer at 9600 baud and sends its
// replies twice, 60 ms apart: the copy of the version's reply (768) is never printed as the
// revision, and the copy of the block 68..76 never stands in params-save for the block 97..109
// read next, in both timings. (In fast exchange identify is done before the copy of the
// version comes; a copy that lands ahead of a reply of the same length is what RTU cannot
// tell, and the soak measures.)
TEST_F(PtyEndToEnd, RepeatedRepliesNeverAnswerTheNextRequest) {
  SimProcess sim({"--revision", "7", "--turnaround", "20", "--twice-ms", "60"});
  ASSERT_TRUE(sim.started());
  for (int r = 68; r <= 76; ++r) sim.command(QStringLiteral("set %1 %2").arg(r).arg(1000 + r));
  for (int r = 97; r <= 109; ++r) sim.command(QStringLiteral("set %1 %2").arg(r).arg(2000 + r));
  for (const int fast : {0, 1}) {
    SCOPED_TRACE(fast ? "fast" : "fixed pause");
    SettingsStore mem("mem.ini");
    mem.writeInteger("connect", "fast", fast);
    ASSERT_TRUE(mem.flush());
    if (!fast) {
      EXPECT_EQ(sim.command("fault twice@768"),
                "fault twice on every module reply to register 768");
      const CliRun r = cli(sim, {"identify"});
      EXPECT_EQ(r.exit, 0) << r.err.toStdString();
      EXPECT_EQ(r.out, "205.7");
    }
    sim.command("fault twice@68-76");
    CliRun r = cli(sim, {"params-save", "set.txt"});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(sim.command("fault clear"), "faults cleared");
    r = cli(sim, {"params-diff", "set.txt"});
    EXPECT_EQ(r.exit, 0) << r.out.toStdString();
  }
}

TEST_F(PtyEndToEnd, AbsentPortFailsToOpen) {
  QString out, err;
  QTextStream o(&out), e(&err);
  EXPECT_EQ(CliTool(o, e).run({"--port", "/dev/tarvix-no-such-port", "identify"}), 1);
  EXPECT_EQ(err.trimmed(), "Ошибка открытия порта");
}

}  // namespace
