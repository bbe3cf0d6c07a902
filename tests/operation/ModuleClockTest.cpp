// The module clock: the calendar conversions, the checks of new values, the write, the live
// display and the table that follows the computer's clock.
#include <gtest/gtest.h>

#include <QFile>

#include "operation/ModuleClock.h"
#include "operation/OperationSession.h"
#include "support/SimSession.h"

namespace {

// Builds a DateFields in year-to-second order; the casts narrow without any check, so callers pass
// values already in range.
DateFields fields(int y, int mo, int d, int h, int mi, int s) {
  return {uint16_t(y), uint8_t(mo), uint8_t(d), uint8_t(h), uint8_t(mi), uint8_t(s)};
}

// Each instant is checked in both directions, so a pair of conversions that only agree with each
// other still fails. 0 is the epoch, 4294967295 is the last second a 32-bit count reaches, and
// 2000, 2024 and 2100 test the century leap-year rule.
TEST(DateFields, KnownInstants) {
  struct Case {
    uint32_t seconds;
    DateFields f;
  } cases[] = {{0, fields(1970, 1, 1, 0, 0, 0)},
               {4294967295u, fields(2106, 2, 7, 6, 28, 15)},
               {951782400, fields(2000, 2, 29, 0, 0, 0)},
               {1709208000, fields(2024, 2, 29, 12, 0, 0)},
               {4107542399u, fields(2100, 2, 28, 23, 59, 59)},  // 2100 is no leap year
               {4107542400u, fields(2100, 3, 1, 0, 0, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(secondsToDateFields(c.seconds), c.f);
    EXPECT_EQ(dateFieldsToSeconds(c.f), c.seconds);
  }
  // Date and time texts are zero-padded, day first with dots and hour first with colons.
  EXPECT_EQ(formatDate(fields(2106, 2, 7, 6, 28, 15)), "07.02.2106");
  EXPECT_EQ(formatTime(fields(2106, 2, 7, 6, 28, 15)), "06:28:15");
}

// Against Qt's calendar over the whole unsigned 32-bit range, both ways.
TEST(DateFields, AgreeWithQtOverTheWholeRange) {
  // The step 999983 is 60 × 16666 + 23, so each sample moves 23 seconds further into the minute.
  // Samples therefore land on changing seconds, minutes and hours over 4296 points up to
  // 4294926985. The counter is 64-bit so that the loop can end once it passes UINT32_MAX.
  for (uint64_t s = 0; s <= UINT32_MAX; s += 999'983) {
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(qint64(s), Qt::UTC);
    const DateFields f = secondsToDateFields(uint32_t(s));
    // ASSERT stops at the first disagreement instead of printing thousands of failures.
    ASSERT_EQ(f, fields(utc.date().year(), utc.date().month(), utc.date().day(), utc.time().hour(),
                        utc.time().minute(), utc.time().second()))
        << s;
    ASSERT_EQ(dateFieldsToSeconds(f), s);
  }
}

// A day beyond the month's length counts on into the next month.
TEST(DateFields, DayBeyondTheMonthCountsOn) {
  // February 2024 has 29 days, so day 30 is one day on, which is 1 March. In 2023, with 28 days,
  // day 31 is three days on, which is 3 March.
  EXPECT_EQ(dateFieldsToSeconds(fields(2024, 2, 30, 12, 0, 0)),
            dateFieldsToSeconds(fields(2024, 3, 1, 12, 0, 0)));
  EXPECT_EQ(dateFieldsToSeconds(fields(2023, 2, 31, 0, 0, 0)),
            dateFieldsToSeconds(fields(2023, 3, 3, 0, 0, 0)));
  // The fit check accepts exactly the last second the unsigned 32-bit count can hold and refuses
  // the one after it.
  EXPECT_TRUE(dateFieldsFit(fields(2106, 2, 7, 6, 28, 15)));
  EXPECT_FALSE(dateFieldsFit(fields(2106, 2, 7, 6, 28, 16)));
}

// Each row gives the six table texts and the expected refusal, empty when accepted. All six texts
// are converted first, then the minimums are checked in row order, then the maximums, then the
// 32-bit end. So year 1999 with month "x" reports the month, and year 3001 with day 0 reports the
// day.
TEST(ModuleClockRefusal, FirstBadRowInCheckOrder) {
  struct Case {
    QStringList values;
    const char* refusal;
  } cases[] = {
      {{"2024", "2", "30", "12", "0", "0"}, ""},
      {{" 2024 ", "0x2", "01", "23", "59", "59"}, ""},
      {{"1999", "1", "1", "0", "0", "0"}, "Число в ячейке: Год не может быть меньше 2000"},
      {{"2024", "1", "1", "0", "60", "0"}, "Число в ячейке: Минуты не может быть больше 59"},
      {{"3001", "1", "1", "0", "0", "0"}, "Число в ячейке: Год не может быть больше 3000"},
      {{"2024", "1", "0", "0", "0", "0"}, "Число в ячейке: Число не может быть меньше 1"},
      {{"2024", "13", "1", "24", "0", "0"}, "Число в ячейке: Месяц не может быть больше 12"},
      {{"2024", "1", "1", "0", "0", "-1"}, "Число в ячейке: Секунды не может быть меньше 0"},
      // every conversion before any limit, every minimum before any maximum
      {{"1999", "x", "1", "0", "0", "0"}, "Ошибка преобразования числа в ячейке: Месяц"},
      {{"3001", "1", "0", "0", "0", "0"}, "Число в ячейке: Число не может быть меньше 1"},
      {{"2024", "1", "1", "", "0", "0"}, "Ошибка преобразования числа в ячейке: Часы"},
      {{"2024", "1", "1", "1.5", "0", "0"}, "Ошибка преобразования числа в ячейке: Часы"},
      // past the end of the module's clock
      {{"2106", "2", "7", "6", "28", "16"},
       "Часы модуля не могут показывать время позже 07.02.2106 06:28:15"},
      {{"2106", "2", "7", "6", "28", "15"}, ""},
  };
  // The accepted rows show that surrounding spaces are trimmed, "0x2" is read as hexadecimal and
  // 30 February passes because the day carries on into March.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.join(' ').toStdString());
    DateFields f;
    EXPECT_EQ(ModuleClock::clockRefusal(c.values, &f), c.refusal);
  }
}

// Runs an OperationSession over the simulated bus. panel and panelTicks record each progress-line
// change together with the test clock's tick, so the pauses between panel states can be measured.
class ModuleClockTest : public ::testing::Test, public SimSession<OperationSession> {
 protected:
  void SetUp() override {
    // Switched off so the passes below do not overwrite the table with the computer's time; the
    // last test switches it on itself.
    clockState().updateFromPc = false;
    QObject::connect(&core->link.progress, &ProgressLine::changed,
                     [this](bool visible, const QString& text) {
                       // A hidden panel is recorded as "(hidden)" whatever text it carried.
                       panel << (visible ? text : QStringLiteral("(hidden)"));
                       panelTicks.push_back(clock.tick());
                     });
    bus.module().setWriteHook([this](uint16_t first, uint16_t count) {
      // Counts each write whose span [first, first + count) overlaps registers 4 and 5, where the
      // clock seconds are kept. A single write covering both registers counts once.
      if (first <= 5 && first + count > 4) ++clockWrites;
    });
    ASSERT_TRUE(online());
  }
  ModuleClockState& clockState() { return core->operation.state.clock; }
  // The check and the write happen inside the pass, where the worker runs the queued SetClock
  // command.
  void requestWrite(const QStringList& values) {
    clockState().setNewValues(values);
    core->link.commands.ask(WorkerCommands::SetClock);
    cycle->pollPass();
  }
  // Returns empty text when the log file is missing, so the contains() checks below simply fail.
  QString journal() {
    QFile f(dir.filePath("tarvix.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QStringList panel;
  std::vector<uint32_t> panelTicks;
  int clockWrites = 0;
};

// 30 February 2024 is written as 1 March 2024 12:00:00, and both clock registers go in a single
// write.
TEST_F(ModuleClockTest, WritesTheCheckedValuesInOneFrame) {
  requestWrite({"2024", "2", "30", "12", "0", "0"});
  EXPECT_EQ(bus.module().clockSeconds(), dateFieldsToSeconds(fields(2024, 3, 1, 12, 0, 0)));
  EXPECT_EQ(clockWrites, 1);
  EXPECT_EQ(panel, QStringList({"Запись времени в модуль...", "УСПЕШНО!!!", "(hidden)"}));
  // The success text stays up for exactly kPanelPauseMs before the panel hides.
  EXPECT_EQ(panelTicks[2] - panelTicks[1], ModuleClock::kPanelPauseMs);
  EXPECT_TRUE(prompter.boxes.empty());
  EXPECT_FALSE(core->link.commands.pending(WorkerCommands::SetClock));
  EXPECT_TRUE(journal().contains("Время модуля установлено: 01.03.2024 12:00:00"));
}

TEST_F(ModuleClockTest, RefusedValuesWriteNothing) {
  requestWrite({"1999", "1", "1", "0", "0", "0"});
  requestWrite({"2024", "1", "1", "0", "60", "0"});
  EXPECT_EQ(clockWrites, 0);
  EXPECT_TRUE(panel.isEmpty());
  ASSERT_EQ(prompter.boxes.size(), 2u);
  EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
  EXPECT_EQ(prompter.boxes[0].text, "Число в ячейке: Год не может быть меньше 2000");
  EXPECT_EQ(prompter.boxes[1].text, "Число в ячейке: Минуты не может быть больше 59");
  // A refused command is dropped rather than left pending, so the next pass does not raise the box
  // again.
  EXPECT_FALSE(core->link.commands.pending(WorkerCommands::SetClock));  // not tried again
}

TEST_F(ModuleClockTest, FailedWriteShowsOnlyThePanel) {
  const uint32_t before = bus.module().clockSeconds();
  // Replaces the counting hook. Once the module has taken the write, every later exchange is
  // dropped, so the program sees a failure although the clock changed.
  bus.module().setWriteHook([&](uint16_t, uint16_t) { bus.faults().failAlways(FaultKind::Drop); });
  clockState().setNewValues({"2030", "6", "15", "8", "30", "0"});
  // Runs the write directly instead of going through a command and a pass.
  ModuleClock(core->operation.context()).writeModuleClock();
  bus.faults().clear();
  // After a failure the panel is hidden twice: first after kWriteFailurePauseMs, then again after
  // kPanelPauseMs.
  EXPECT_EQ(panel,
            QStringList({"Запись времени в модуль...", "Ошибка!!!", "(hidden)", "(hidden)"}));
  EXPECT_EQ(panelTicks[2] - panelTicks[1], kWriteFailurePauseMs);
  EXPECT_EQ(panelTicks[3] - panelTicks[2], ModuleClock::kPanelPauseMs);
  EXPECT_TRUE(prompter.boxes.empty());
  EXPECT_NE(bus.module().clockSeconds(), before);  // the module took it; the reply was lost
  // The journal line names the time that was to be set, followed by further text after the colon.
  EXPECT_TRUE(journal().contains("Время модуля не установлено (15.06.2030 08:30:00): "));
}

// The display follows the module once per pass while the log and time page is shown.
TEST_F(ModuleClockTest, DisplayFollowsTheModuleOnItsPage) {
  // Until a pass runs with the page active, each of the six cells shows "----".
  EXPECT_EQ(clockState().displayTexts(), QStringList(6, "----"));
  bus.module().setClockSeconds(0);
  cycle->pollPass();
  EXPECT_EQ(clockState().displayTexts(), QStringList(6, "----"));  // another page
  core->parameters.state.activePage = ParameterState::Page::LogTime;
  cycle->pollPass();
  EXPECT_EQ(clockState().displayTexts(), QStringList({"1970", "01", "01", "00", "00", "00"}));
  // The module's clock now runs on the test clock. 4294967290 plus the 5 seconds of the 5000-tick
  // advance is 4294967295, shown as 07.02.2106 06:28:15.
  bus.module().log().setClock(&clock);
  bus.module().setClockSeconds(4294967290u);
  clock.advance(5'000);
  cycle->pollPass();
  EXPECT_EQ(clockState().displayTexts(), QStringList({"2106", "02", "07", "06", "28", "15"}));
}

// With "Обновлять" ticked the table takes the computer's time at the start of every pass with
// the module on line.
TEST_F(ModuleClockTest, TableFollowsTheComputerWhileTicked) {
  // The source is read on every call, so changing now later changes what the next pass copies.
  QDateTime now(QDate(2031, 7, 4), QTime(9, 5, 3));
  clockState().setLocalTimeSource([&] { return now; });
  clockState().setNewValues({"2024", "1", "1", "0", "0", "0"});
  // With the box unticked, the pass leaves the typed values alone.
  cycle->pollPass();
  EXPECT_EQ(clockState().newValues(), QStringList({"2024", "1", "1", "0", "0", "0"}));
  clockState().updateFromPc = true;
  cycle->pollPass();
  // The computer's time is copied with two-digit month, day, hour, minute and second.
  EXPECT_EQ(clockState().newValues(), QStringList({"2031", "07", "04", "09", "05", "03"}));

  bus.setModulePlugged(false);
  cycle->pollPass();  // this pass finds the module gone
  ASSERT_FALSE(core->link.flags.moduleOnline);
  // Time moves on one second while the module is off line, and the pass without the module must
  // not copy it.
  now = now.addSecs(1);
  cycle->pollPass();
  EXPECT_EQ(clockState().newValues(), QStringList({"2031", "07", "04", "09", "05", "03"}));
  bus.setModulePlugged(true);
  ASSERT_TRUE(online());
  cycle->pollPass();
  // Back on line, the next pass copies the later second.
  EXPECT_EQ(clockState().newValues(), QStringList({"2031", "07", "04", "09", "05", "04"}));
}

}  // namespace
