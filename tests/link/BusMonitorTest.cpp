// The traffic monitor's model: frames of a scripted exchange sequence with every failure kind,
// the counters, the bound, the filter, pause and saving.
#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QFile>

#include "link/BusMonitor.h"
#include "link/Exchange.h"
#include "link/FrameRecorder.h"
#include "link/LinkFixture.h"
#include "support/Frames.h"

namespace {

// Fixture that feeds the monitor the way the application does: the client reports each exchange to
// the recorder, and handOver moves whatever the recorder holds into the monitor model.
class BusMonitorTest : public LinkFixture {
 protected:
  // The recorder stamps frames from the fixture's clock. The time base pairs a wall time of 10:00
  // with 1000: the drop test below shows a trace stamped 1025 as 10:00:00.025.
  BusMonitorTest() : recorder(clock) {
    client.setFrameObserver(&recorder);
    recorder.setTimeBase({QDateTime(QDate(2024, 3, 1), QTime(10, 0)).toMSecsSinceEpoch(), 1000});
    // These names give the Address column its form, for example "100 (модуль)" and "16 (R16)".
    monitor.setAddressNames({{100, "модуль"}, {16, "R16"}, {17, "D8R4"}});
  }
  // What the window's thread does on each announcement.
  void handOver() {
    // take() empties the recorder's pending batch. The dropped count travels with it so the
    // monitor can report lost frames, as the drop test's "lost" counter shows.
    FrameRecorder::Batch batch = recorder.take();
    monitor.append(std::move(batch.frames), batch.dropped);
  }
  // Reads `count` registers from `first`. The client's error text goes to `error` when one is
  // given.
  bool read(uint8_t slave, uint16_t first, uint16_t count, QString* error = nullptr) {
    ReadExchange x;
    x.slaveAddress = slave;
    x.firstRegister = first;
    x.registerCount = count;
    const bool ok = modbus::readRegisters(client, x);
    if (error) *error = x.error;
    return ok;
  }
  // Writes one register of slave 100 by function 6. Its expected echo repeats the register and the
  // value.
  bool write(uint16_t reg, uint16_t value, QString* error = nullptr) {
    WriteExchange x;
    x.slaveAddress = 100;
    x.firstRegister = reg;
    x.registerCount = 1;
    x.values[0] = value;
    const bool ok = modbus::writeRegister(client, x);
    if (error) *error = x.error;
    return ok;
  }
  // Reads the model through data(), as a view would, so the text follows the monitor's formatting
  // and filters.
  QString cell(int row, int column) const {
    return monitor.data(monitor.index(row, column)).toString();
  }
  // Collects only the rows the model currently shows, one per row, not every frame stored.
  QStringList column(int c) const {
    QStringList texts;
    for (int row = 0; row < monitor.rowCount(); ++row) texts << cell(row, c);
    return texts;
  }

  FrameRecorder recorder;
  BusMonitor monitor;
};

// One exchange of each outcome; every row carries the client's own text.
TEST_F(BusMonitorTest, ScriptedSequenceWithEveryFailureKind) {
  // `frames` is how many rows the step should add, checked against the running row count below.
  struct Step {
    const char* name;
    ExchangeOutcome outcome;
    std::function<bool(QString*)> run;
    int frames;  // rows it adds: the request, and the reply when bytes came back
  };
  // The frame is 7 data bytes plus 2 CRC bytes, so index 7 is the first CRC byte. XOR with 0x55
  // corrupts only the checksum and leaves the rest of the reply well formed.
  QByteArray badCrc = withCrc({100, 3, 4, 0, 1, 0, 2});
  badCrc[7] = char(badCrc[7] ^ 0x55);
  const std::vector<Step> steps = {
      {"good read", ExchangeOutcome::Ok,
       [&](QString* e) {
         // Byte count 4 carries two registers, 0x1234 and 7, matching the two requested.
         line.script(withCrc({100, 3, 4, 0x12, 0x34, 0, 7}));
         return read(100, 16, 2, e);
       },
       2},
      {"silence", ExchangeOutcome::NoReply,
       [&](QString* e) {
         // No reply at all, so only the request row is added.
         line.silence();
         return read(100, 16, 2, e);
       },
       1},
      {"bad CRC", ExchangeOutcome::BadCrc,
       [&](QString* e) {
         line.script(badCrc);
         return read(100, 16, 2, e);
       },
       2},
      {"wrong address", ExchangeOutcome::WrongAddress,
       [&](QString* e) {
         // A valid frame, but from slave 101 instead of 100.
         line.script(withCrc({101, 3, 4, 0, 1, 0, 2}));
         return read(100, 16, 2, e);
       },
       2},
      {"exception", ExchangeOutcome::Exception,
       [&](QString* e) {
         // 0x83 is function 3 with the exception bit set; 0x0B is the exception code.
         line.script(withCrc({100, 0x83, 0x0B}));
         return read(100, 16, 2, e);
       },
       2},
      {"too many registers", ExchangeOutcome::WrongLength,
       [&](QString* e) {
         // Byte count 6 carries three registers for a two-register read.
         line.script(withCrc({100, 3, 6, 0, 1, 0, 2, 0, 3}));
         return read(100, 16, 2, e);
       },
       2},
      {"echo differs", ExchangeOutcome::EchoDiffers,
       [&](QString* e) {
         // The echo carries 6 while 5 was written.
         line.script(withCrc({100, 6, 0, 96, 0, 6}));
         return write(96, 5, e);
       },
       2},
      {"good write", ExchangeOutcome::Ok,
       [&](QString* e) {
         line.script(withCrc({100, 6, 0, 96, 0, 5}));
         return write(96, 5, e);
       },
       2},
      {"bench read", ExchangeOutcome::Ok,
       [&](QString* e) {
         line.script(withCrc({17, 3, 2, 0, 9}));
         return read(17, 51, 1, e);
       },
       2},
      {"request stuck", ExchangeOutcome::SendFailed,
       [&](QString* e) {
         // The request never finishes leaving, so no reply row follows it. Normal mode is restored
         // before the next step.
         line.writeMode = ScriptedLine::WriteMode::NeverFinishes;
         const bool ok = read(100, 16, 2, e);
         line.writeMode = ScriptedLine::WriteMode::Normal;
         return ok;
       },
       1},
      {"port gone", ExchangeOutcome::PortLost,
       [&](QString* e) {
         // The send cannot start, which the client reports as a lost port. The port is reopened
         // afterwards so the exchanges that follow have a line.
         line.writeMode = ScriptedLine::WriteMode::CannotStart;
         const bool ok = read(100, 16, 2, e);
         line.writeMode = ScriptedLine::WriteMode::Normal;
         port.openPort("COM1");
         return ok;
       },
       1},
  };
  // `row` is the first row of the current step. Both the request row and the reply row of a step
  // must carry the same outcome and the same text.
  int row = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    QString error;
    const bool ok = s.run(&error);
    EXPECT_EQ(ok, s.outcome == ExchangeOutcome::Ok);
    handOver();
    ASSERT_EQ(monitor.rowCount(), row + s.frames);
    for (int r = row; r < row + s.frames; ++r) {
      EXPECT_EQ(cell(r, BusMonitor::Result), ok ? QString("OK") : error);
      EXPECT_EQ(monitor.frameAt(r).outcome, s.outcome);
    }
    row += s.frames;
  }
  // Exchanges retried as every caller retries: two silent attempts, then an answer.
  line.silence();
  line.silence();
  line.script(withCrc({16, 3, 2, 0, 1}));
  ReadExchange x;
  ASSERT_TRUE(modbus::readRegistersAt(client, x, 16, 50, 1));
  handOver();
  EXPECT_EQ(column(BusMonitor::Attempt).mid(row), QStringList({"1", "2", "3", "3"}));
  EXPECT_EQ(column(BusMonitor::Address).mid(row),
            QStringList({"16 (R16)", "16 (R16)", "16 (R16)", "16 (R16)"}));

  const BusMonitor::Counters& c = monitor.counters();
  // 11 steps plus 3 attempts make 14 requests, the figure countersText starts with. The 4
  // successes are the good read, the good write, the bench read and the retried read. The 3
  // NoReply failures are the silence step and the two silent attempts.
  EXPECT_EQ(c.requests, steps.size() + 3);
  EXPECT_EQ(c.successes, 4u);
  EXPECT_EQ(c.retries, 2u);
  EXPECT_EQ(c.failures[size_t(ExchangeOutcome::NoReply)], 3u);
  for (ExchangeOutcome k :
       {ExchangeOutcome::PortLost, ExchangeOutcome::SendFailed, ExchangeOutcome::WrongAddress,
        ExchangeOutcome::Exception, ExchangeOutcome::BadCrc, ExchangeOutcome::WrongLength,
        ExchangeOutcome::EchoDiffers})
    EXPECT_EQ(c.failures[size_t(k)], 1u) << outcomeName(k).toStdString();
  // A silent read waits the pause (70) and the reply time (50): the longest of all.
  EXPECT_EQ(c.worstMs, 120u);
  // Most exchanges end well before 120 ms, so the mean lies strictly between 0 and the worst.
  EXPECT_GT(c.meanMs(), 0.0);
  EXPECT_LT(c.meanMs(), 120.0);
  EXPECT_TRUE(monitor.countersText().startsWith("Запросов: 14, успешно: 4, повторов: 2;"));
}

// The columns of a request and its reply, an exception and a write, as the user reads them.
TEST_F(BusMonitorTest, RowsShowTheFramesFields) {
  line.script(withCrc({100, 3, 4, 0x12, 0x34, 0, 7}));
  ASSERT_TRUE(read(100, 16, 2));
  line.script(withCrc({100, 0x83, 0x02}));
  EXPECT_FALSE(read(100, 20, 3));
  WriteExchange w;
  w.slaveAddress = 16;
  w.firstRegister = 50;
  w.registerCount = 2;
  w.values[0] = 258;
  w.values[1] = 7;
  line.script(withCrc({16, 16, 0, 50, 0, 2}));
  ASSERT_TRUE(modbus::writeRegisters(client, w));
  handOver();
  ASSERT_EQ(monitor.rowCount(), 6);
  // Joins the columns from Direction to the last with ';'. The time is checked separately below.
  const QStringList lines = [&] {
    QStringList l;
    for (int r = 0; r < 6; ++r) {
      QStringList cells;
      for (int c = BusMonitor::Direction; c < BusMonitor::kColumnCount; ++c) cells << cell(r, c);
      l << cells.join(';');
    }
    return l;
  }();
  EXPECT_EQ(lines.join('\n').toStdString(),
            "TX;100 (модуль);3;16;2;;64 03 00 10 00 02 CC 3B;OK;1\n"
            "RX;100 (модуль);3;16;2;4660 7;64 03 04 12 34 00 07 CA 41;OK;1\n"
            "TX;100 (модуль);3;20;3;;64 03 00 14 00 03 4C 3A;Ошибка модуля: код 2;1\n"
            "RX;100 (модуль);0x83;20;3;код 2;64 83 02 D0 EE;Ошибка модуля: код 2;1\n"
            "TX;16 (R16);16;50;2;258 7;10 10 00 32 00 02 04 01 02 00 07 C0 A0;OK;1\n"
            "RX;16 (R16);16;50;2;;10 10 00 32 00 02 E3 46;OK;1");
  // The port was just opened: the first request waited for the line to fall quiet (120 ms).
  EXPECT_EQ(monitor.frameAt(0).timeText(), "10:00:00.120");
  // The Time column shows the same text as the frame's own timeText.
  EXPECT_EQ(cell(0, BusMonitor::Time), "10:00:00.120");
}

// `n` serves as the timestamp, so the order of frames can be checked. Odd `n` fails, and
// exchangeMs cycles 0..99, so the worst time is 99. Byte 0 is overwritten with the slave address.
BusFrame syntheticFrame(int n, uint8_t slave, bool failed) {
  BusFrame f;
  f.timeMs = n;
  f.slave = slave;
  f.bytes = QByteArray::fromHex("640300100002C63A");
  f.bytes[0] = char(slave);
  f.outcome = failed ? ExchangeOutcome::NoReply : ExchangeOutcome::Ok;
  f.exchangeMs = uint16_t(n % 100);
  return f;
}

// The bound holds however the frames arrive, the filter with it, and the view is told right.
TEST_F(BusMonitorTest, KeepsTheLastFramesAndTheFilterFollows) {
  // Fatal mode makes any inconsistent change notification stop the test.
  QAbstractItemModelTester tester(&monitor, QAbstractItemModelTester::FailureReportingMode::Fatal);
  monitor.setFailuresOnly(true);
  int n = 0;
  // The batches total 40,011 frames. The bound (20,000, as the unfiltered row count below shows)
  // is first crossed inside the 1003 batch, and a single batch of exactly 20,000 replaces the
  // whole table.
  for (int batch : {15000, 4000, 1003, 1, 20000, 7}) {
    std::deque<BusFrame> frames;
    for (int i = 0; i < batch; ++i, ++n)
      frames.push_back(syntheticFrame(n, n % 3 ? 100 : 16, n % 2));
    monitor.append(std::move(frames));
    EXPECT_EQ(monitor.frameCount(), std::min<size_t>(n, BusMonitor::kMaxFrames));
  }
  EXPECT_EQ(monitor.counters().requests, uint64_t(n));  // counters count what left the table
  EXPECT_EQ(monitor.counters().worstMs, 99u);
  // Failures only: every odd frame of the last 20,000.
  EXPECT_EQ(monitor.rowCount(), int(BusMonitor::kMaxFrames / 2));
  // Kept frames run from 20,011 to 40,010. 20,011 is odd, so it is the first failure shown; the
  // last shown is 40,009, since 40,010 is even.
  EXPECT_EQ(monitor.frameAt(0).timeMs, n - 20000);  // odd: the oldest kept is shown
  EXPECT_EQ(monitor.frameAt(monitor.rowCount() - 1).timeMs, n - 2);

  monitor.setAddressFilter(16);  // and failures only
  for (int r = 0; r < monitor.rowCount(); ++r) {
    const BusFrame& f = monitor.frameAt(r);
    ASSERT_TRUE(f.slave == 16 && f.failed()) << r;
  }
  // About a third of the 20,000 kept frames are slave 16 (6,666), and half of those are odd
  // (3,333).
  EXPECT_EQ(monitor.rowCount(), 3333);
  monitor.setFailuresOnly(false);
  EXPECT_EQ(monitor.rowCount(), 6666);
  monitor.setAddressFilter(std::nullopt);
  EXPECT_EQ(monitor.rowCount(), 20000);
  // No frame here came from 17. It is listed as one of the named addresses.
  EXPECT_EQ(monitor.addresses(), QList<uint8_t>({16, 17, 100}));

  // clear empties the table and also resets the counters.
  monitor.clear();
  EXPECT_EQ(monitor.rowCount(), 0);
  EXPECT_EQ(monitor.frameCount(), 0u);
  EXPECT_EQ(monitor.counters().requests, 0u);
}

// A window thread that stalls costs it the oldest frames, never the client a wait.
TEST_F(BusMonitorTest, RecorderDropsTheOldestWhenNobodyTakes) {
  // A read of one register at 16 from slave 100, with its CRC.
  const uint8_t request[] = {100, 3, 0, 16, 0, 1, 0x8D, 0xF6};
  int announced = 0;
  // Counts the recorder's announcements.
  QObject::connect(&recorder, &FrameRecorder::framesPending, [&] { ++announced; });
  // Records 25 more traces than the recorder may hold, and none are taken in between.
  for (int i = 0; i < int(FrameRecorder::kMaxPending) + 25; ++i) {
    ExchangeTrace t;
    t.request = request;
    t.requestLength = 8;
    t.startedAt = t.endedAt = 1000 + uint32_t(i);
    recorder.exchanged(t);
  }
  // After the first announcement, later traces add to the same batch without announcing again
  // until it is taken.
  EXPECT_EQ(announced, 1);  // once per batch
  handOver();
  EXPECT_EQ(monitor.frameCount(), FrameRecorder::kMaxPending);
  EXPECT_EQ(monitor.counters().lost, 25u);
  // The 25 oldest traces were dropped, so the first kept one is i = 25, stamped 1025.
  EXPECT_EQ(monitor.frameAt(0).timeText(), "10:00:00.025");
  EXPECT_TRUE(monitor.countersText().endsWith(", потеряно кадров: 25"));
}

// While paused, the table keeps its rows but the counters still count; the silent read's one row
// is counted as skipped. After resuming, a good read adds its two rows.
TEST_F(BusMonitorTest, PauseHoldsTheTableWhileCountersRun) {
  line.script(withCrc({100, 3, 2, 0, 1}));
  read(100, 16, 1);
  handOver();
  monitor.setPaused(true);
  line.silence();
  read(100, 16, 1);
  handOver();
  EXPECT_EQ(monitor.rowCount(), 2);
  EXPECT_EQ(monitor.counters().requests, 2u);
  EXPECT_EQ(monitor.skippedWhilePaused(), 1u);
  monitor.setPaused(false);
  line.script(withCrc({100, 3, 2, 0, 1}));
  read(100, 16, 1);
  handOver();
  EXPECT_EQ(monitor.rowCount(), 4);
}

// Only the failures are shown, so the file holds a header, a counters line and the one TX row of
// the silent read of register 17.
TEST_F(BusMonitorTest, SavesTheShownRowsAndSaysWhyItCannot) {
  line.script(withCrc({100, 3, 2, 0, 1}));
  read(100, 16, 1);
  line.silence();
  read(100, 17, 1);
  handOver();
  monitor.setFailuresOnly(true);
  const QString path = dir.filePath("trace.txt");
  QString error;
  ASSERT_TRUE(monitor.save(path, &error)) << error.toStdString();
  QFile file(path);
  // A text file: CRLF line ends on Windows, read back as plain line ends.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith("# время;"));
  EXPECT_TRUE(lines[1].startsWith("# Запросов: 2, успешно: 1"));
  EXPECT_TRUE(
      lines[2].endsWith(";TX;100;3;17;1;;64 03 00 11 00 01 DD FA;"
                        "Ошибка получения результата из модуля;1"))
      << lines[2].toStdString();

  // The directory does not exist, so saving fails and the reason is left in `error`.
  EXPECT_FALSE(monitor.save(dir.filePath("no/such/dir/trace.txt"), &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
