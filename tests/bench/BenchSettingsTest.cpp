// The bench settings checked as a whole before a run: a value the bench cannot run with refuses
// "Старт" with one message naming the key, its value and the range allowed; nothing goes on
// the bus, no record is written, and the run does not count.
#include <gtest/gtest.h>

#include <QDir>

#include "BenchSim.h"
#include "bench/BenchSettingsCheck.h"

namespace {

struct Setting {
  const char* section;
  const char* key;
  const char* value;
};

// Starts a run on the demo bench with `settings` written to tp.ini; the refusal, empty when
// the run started. A refused start leaves the bus, the unit and reports/ alone.
QString refusalOf(std::initializer_list<Setting> settings, int firmware = 205) {
  BenchSim sim(firmware, [&](SettingsStore& tp) {
    for (const Setting& s : settings)
      tp.writeString(QString::fromUtf8(s.section), QString::fromUtf8(s.key),
                     QString::fromUtf8(s.value));
  });
  EXPECT_TRUE(sim.online());
  sim.core->bench.state.settings.load(sim.core->bench.tp);  // as the test tab shows them
  const int requests = sim.line->requestCount();
  QString refusal;
  if (TestRunner::startTest(sim.ctx(), QStringLiteral("SN-1"), {}, &refusal)) {
    EXPECT_TRUE(refusal.isEmpty());
    return QString();
  }
  // The worker would now run a poll pass, not a test.
  EXPECT_FALSE(sim.core->link.flags.testRunning);
  EXPECT_EQ(sim.line->requestCount(), requests);
  EXPECT_FALSE(QDir(sim.dir.filePath("reports")).exists());
  EXPECT_TRUE(sim.boxes().isEmpty());
  return refusal;
}

TEST(BenchSettings, EachBadValueRefusesTheStartWithItsKeyValueAndRange) {
  const struct Case {
    Setting setting;
    const char* line;  // of the refusal, after "[section] key = «value»: "
  } cases[] = {
      {{"di", "number", "1000"}, "допустимо от 1 до 12"},
      {{"di", "number", "0"}, "допустимо от 1 до 12"},
      {{"di", "cycles", "-5"}, "допустимо от 1 до 10000"},
      {{"di", "cycles", "0"}, "допустимо от 1 до 10000"},
      {{"di", "time1", "-1"}, "допустимо от 1 до 3600000 мс"},
      {{"di", "time1", "1OOO"}, "не целое число; допустимо от 1 до 3600000 мс"},
      {{"di", "time0", "86400000"}, "допустимо от 0 до 3600000 мс"},
      {{"di", "time0", ""}, "не целое число; допустимо от 0 до 3600000 мс"},
      {{"do", "number", "-3"}, "допустимо от 1 до 8"},
      {{"do", "number", "9"}, "допустимо от 1 до 8"},
      {{"do", "cycles", "0"}, "допустимо от 1 до 10000"},
      {{"do", "time1", "0"}, "допустимо от 1 до 3600000 мс"},
      {{"do", "code1", "abc"}, "не целое десятичное число; допустимо от 0 до 65535"},
      {{"do", "code2", "0x102"}, "не целое десятичное число; допустимо от 0 до 65535"},
      {{"do", "code2", "65536"}, "допустимо от 0 до 65535"},
      {{"do", "code1", "-1"}, "допустимо от 0 до 65535"},
      {{"motion", "cycles", "0"}, "допустимо от 1 до 10000"},
      {{"motion", "time", "-100"}, "допустимо от 0 до 3600000 мс"},
      {{"motion", "time", "64000"},
       "с запасом 2000 мс время защиты теста перегрузки больше 65535 мс; допустимо от 0 до 63535 "
       "мс"},
      {{"motion", "bit_24", "99"}, "допустимо от 0 до 3"},
      {{"motion", "bit_220", "4"}, "допустимо от 0 до 3"},
      {{"motion", "align", "150"}, "допустимо от 0 до 100"},
      {{"motion", "final_do", "да"}, "не целое число; допустимо от 0 до 1"},
      {{"overload", "cycles", "0"}, "допустимо от 1 до 10000"},
      {{"overload", "rms", "250"}, "допустимо от 300 до 65535 мА"},
      {{"overload", "rms", "70000"}, "допустимо от 300 до 65535 мА"},
      {{"overload", "time", "63000"},
       "с [motion] time = 1000 мс и запасом 2000 мс время защиты больше 65535 мс; допустимо от 0 "
       "до 62535 мс"},
      {{"overload", "timeout", "-1"}, "допустимо от 0 до 3600000 мс"},
      {{"overload", "start_bit", "4"}, "допустимо от 0 до 3"},
      {{"short", "cycles", "0"}, "допустимо от 1 до 10000"},
      {{"short", "time", "-1"}, "допустимо от 0 до 3600000 мс"},
      {{"short", "start_bit", "16"}, "допустимо от 0 до 3"},
      {{"di_code1", "i5", "16"}, "допустимо от 0 до 15"},
      {{"di_code0", "i12", "-1"}, "допустимо от 0 до 15"},
      {{"current_wnd_1", "220В вперед мин", "500"},
       "больше максимума 320 ([current_wnd_1] 220В вперед макс); допустимо от 0 до 320 мА"},
      {{"current_wnd_0", "24В назад макс", "10001"}, "допустимо от 0 до 10000 мА"},
      {{"connect", "r16_addr", "0"}, "допустимо от 1 до 247"},
      {{"connect", "r16_addr", "100"},
       "совпадает с адресом модуля ([connect] adr в mem.ini); допустимо от 1 до 247, кроме 100 "
       "(модуль) и 17 (D8R4)"},
      {{"connect", "d8r4_addr", "16"},
       "совпадает с адресом R16 ([connect] r16_addr); допустимо от 1 до 247, кроме 100 (модуль) и "
       "16 (R16)"},
      {{"connect", "d8r4_addr", "256"}, "допустимо от 1 до 247"},
  };
  for (const Case& c : cases) {
    const Setting& s = c.setting;
    const QString expected = QStringLiteral(
                                 "Испытание не начато: неверные настройки стенда "
                                 "(tp.ini)\n[%1] %2 = «%3»: %4")
                                 .arg(QString::fromUtf8(s.section), QString::fromUtf8(s.key),
                                      QString::fromUtf8(s.value), QString::fromUtf8(c.line));
    SCOPED_TRACE(expected.toStdString());
    EXPECT_EQ(refusalOf({s}), expected);
  }
}

// Several bad settings: one message lists them all, in the order the run takes them.
TEST(BenchSettings, EveryBadSettingIsInTheOneMessage) {
  EXPECT_EQ(refusalOf({{"di", "number", "13"},
                       {"connect", "r16_addr", "100"},
                       {"short", "start_bit", "7"},
                       {"do", "time0", "пауза"}}),
            "Испытание не начато: неверные настройки стенда (tp.ini)\n"
            "[connect] r16_addr = «100»: совпадает с адресом модуля ([connect] adr в mem.ini); "
            "допустимо от 1 до 247, кроме 100 (модуль) и 17 (D8R4)\n"
            "[di] number = «13»: допустимо от 1 до 12\n"
            "[do] time0 = «пауза»: не целое число; допустимо от 0 до 3600000 мс\n"
            "[short] start_bit = «7»: допустимо от 0 до 3");
}

// Only what the run takes is checked: the settings of a step switched off, and the 24 V runs'
// windows and relay below firmware 200, which makes no 24 V runs.
TEST(BenchSettings, WhatTheRunDoesNotTakeDoesNotRefuseIt) {
  EXPECT_EQ(refusalOf({{"do", "do", "0"}, {"do", "number", "-3"}, {"do", "code1", "abc"}}), "");
  EXPECT_EQ(refusalOf({{"overload", "do", "0"}, {"overload", "rms", "0"}}), "");
  EXPECT_EQ(refusalOf({{"motion", "do", "0"},
                       {"motion", "final_do", "0"},
                       {"overload", "do", "0"},
                       {"short", "do", "0"},
                       {"motion", "bit_24", "9"},
                       {"motion", "time", "x"}}),
            "");
  EXPECT_EQ(
      refusalOf({{"current_wnd_0", "24В вперед мин", "9000"}, {"motion", "bit_24", "9"}}, 150), "");
  EXPECT_TRUE(
      refusalOf({{"current_wnd_0", "24В вперед мин", "9000"}}).contains("24В вперед мин = «9000»"));
}

// The firmware unknown (tarvix-cli checks before the port opens), the runs of every version are.
TEST(BenchSettings, UnknownFirmwareChecksTheRunsOfEveryVersion) {
  BenchSim sim(150);
  sim.core->bench.tp.writeString("motion", "bit_24", "9");
  sim.core->bench.state.settings.load(sim.core->bench.tp);
  const SettingsStore& tp = sim.core->bench.tp;
  const TestSettings& settings = sim.core->bench.state.settings;
  EXPECT_TRUE(BenchSettingsCheck(settings, tp, 100, 150).problems().isEmpty());
  EXPECT_EQ(BenchSettingsCheck(settings, tp, 100, std::nullopt).problems(),
            QStringList{"[motion] bit_24 = «9»: допустимо от 0 до 3"});
}

}  // namespace
