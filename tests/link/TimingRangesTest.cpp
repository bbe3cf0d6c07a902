// The link's timings in mem.ini are range-checked: a value out of its range (or no number) is
// refused with the key named, its default is used instead and never reaches the line, and the
// refusal is told once per value, in the journal and in a box the window and tarvix-cli show.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "core/Clock.h"
#include "link/Exchange.h"
#include "link/LinkKeys.h"
#include "link/LinkSession.h"
#include "link/LinkSettings.h"
#include "support/Frames.h"
#include "support/ScriptedLine.h"

namespace {

QString refusal(const char* key, const char* value, const char* range, int used) {
  return QStringLiteral("Недопустимое значение %1=%2 в mem.ini (допустимо %3): используется %4")
      .arg(QLatin1String(key), QLatin1String(value), QString::fromUtf8(range))
      .arg(used);
}

TEST(TimingRanges, EachTimingKeyOutOfItsRangeGivesItsDefault) {
  struct Case {
    const char* key;
    const char* value;
    int used;
    const char* range;  // nullptr: taken
  } cases[] = {
      {"send", "0", 0, nullptr},
      {"send", "2000", 2000, nullptr},
      {"send", "2001", 50, "0..2000"},
      {"send", "-1", 50, "0..2000"},
      {"sleep", "100000", 70, "0..2000"},
      {"sleep", " 0x20 ", 32, nullptr},
      {"sleep", "abc", 70, "0..2000"},
      {"receive", "0", 0, nullptr},
      {"receive", "99999999999", 50, "0..2000"},
      {"drain", "0", 0, nullptr},
      {"drain", "2000", 2000, nullptr},
      {"drain", "2001", 300, "0..2000"},
      {"cto1", "-5", 10, "от 0"},
      {"cto1", "100000", 100000, nullptr},
      {"cto2", "1001", 0, "0..1000"},
      {"cto3", "60000", 60000, nullptr},
      {"cto3", "60001", 1000, "0..60000"},
      {"cto4", "1000", 1000, nullptr},
      {"cto5", "10001", 1000, "0..10000"},
      {"cto5", "", 1000, nullptr},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    SettingsStore mem(dir.filePath("mem.ini"));
    mem.writeString("connect", c.key, c.value);
    const LinkSettings settings(mem);
    const LinkSettings::Timing t = settings.timing();
    const PortTimeouts cto = settings.timeouts();
    const std::map<std::string, uint32_t> used = {{"send", t.send},
                                                  {"sleep", t.sleep},
                                                  {"receive", t.receive},
                                                  {"drain", settings.drainMs()},
                                                  {"cto1", cto.readInterval},
                                                  {"cto2", cto.readTotalPerByte},
                                                  {"cto3", cto.readTotalConstant},
                                                  {"cto4", cto.writeTotalPerByte},
                                                  {"cto5", cto.writeTotalConstant}};
    EXPECT_EQ(used.at(c.key), uint32_t(c.used));
    const QByteArray text = QByteArray(c.value).trimmed();
    EXPECT_EQ(settings.refusals(),
              c.range ? QStringList{refusal(c.key, text, c.range, c.used)} : QStringList());
  }
}

// Told when the port opens, once per value: the journal and a box; the line gets the default.
TEST(TimingRanges, RefusalIsToldOncePerValueAndTheDefaultReachesTheLine) {
  QTemporaryDir dir;
  {
    SettingsStore mem(dir.filePath("mem.ini"));
    mem.writeString("connect", "port", "COM1");
    mem.writeString("connect", "sleep", "100000");
    mem.writeString("connect", "cto1", "-5");
    mem.flush();
  }
  VirtualClock clock;
  ScriptedLine line(clock);
  RecordingPrompter prompter;
  LinkSession session(dir.path(), prompter, line, clock);
  const QStringList told = {refusal("sleep", "100000", "0..2000", 70),
                            refusal("cto1", "-5", "от 0", 10)};
  ASSERT_TRUE(session.openPort());
  ASSERT_EQ(prompter.boxes.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(prompter.boxes[size_t(i)].caption, "Настройки связи");
    EXPECT_EQ(prompter.boxes[size_t(i)].text, told[i]);
    EXPECT_FALSE(prompter.boxes[size_t(i)].held);  // the worker does not wait on it
  }
  EXPECT_EQ(line.timeouts().readInterval, 10u);

  // A read takes the default pause, not 100 s.
  line.script(withCrc({100, 3, 2, 0, 7}));
  ReadExchange x;
  const uint32_t start = clock.tick();
  ASSERT_TRUE(modbus::readModuleRegisters(session.client(), x, 16, 1));
  EXPECT_LE(clock.tick() - start, 120u + 70u + 10u);  // the quiet of a port just opened

  // Opened again: nothing new to tell. Another value is told.
  session.port().closePort();
  ASSERT_TRUE(session.openPort());
  EXPECT_EQ(prompter.boxes.size(), 2u);
  session.mem.writeString("connect", "sleep", "-70");
  session.port().closePort();
  ASSERT_TRUE(session.openPort());
  ASSERT_EQ(prompter.boxes.size(), 3u);
  EXPECT_EQ(prompter.boxes[2].text, refusal("sleep", "-70", "0..2000", 70));

  QFile journal(dir.filePath("tarvix.log"));
  ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
  const QString log = QString::fromUtf8(journal.readAll());
  for (const QString& text : told + QStringList{refusal("sleep", "-70", "0..2000", 70)})
    EXPECT_EQ(log.count(text), 1) << text.toStdString();
}

}  // namespace
