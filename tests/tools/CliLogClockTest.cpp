// tarvix-cli's log and clock commands against the simulated module.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/Clock.h"
#include "core/SettingsStore.h"
#include "operation/DateFields.h"
#include "sim/MemoryLine.h"
#include "sim/SimBus.h"
#include "support/CliFixture.h"
#include "tools/CliTool.h"

namespace {

class CliLogClock : public CliFixture {
 protected:
  void SetUp() override {
    CliFixture::SetUp();
    SettingsStore mem("mem.ini");
    mem.writeString("connect", "port", "COM1");
    mem.writeString("err_names", "n1", "Перегрев");
    // The [log_cmd] section is appended as raw lines after the flush, since its entries are bare
    // texts without keys; entry n is the text of command code n, counted from 1, as the reset
    // (code 3) and the code 2 rows below show.
    ASSERT_TRUE(mem.flush());
    QFile ini("mem.ini");
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("[log_cmd]\r\nВкатить/Включить\r\nВыкатить/Отключить\r\nСброс\r\n");
  }
  ModuleModel& module() { return bus.module(); }
};

TEST_F(CliLogClock, LogPrintsTheTablesColumns) {
  // The largest 32-bit second count still prints as a date, the first row's, with the error name
  // from [err_names] and its detail 10 as 0A.
  module().setClockSeconds(4294967295u);
  module().logEvent(2, 0, 10);  // error row 0, detail 10
  module().setClockSeconds(1709294400);
  module().logEvent(1, 3, 0);  // reset
  module().logEvent(1, 1, 0);
  module().logEvent(3, 1, 0);  // no [log_sw] text
  // Entry 3 is damaged: the listing skips it, keeps the other entries' numbers, names it on
  // standard error and still exits with Ok.
  module().log().damage(module(), 2);
  EXPECT_EQ(run({"log"}), CliTool::Ok);
  EXPECT_EQ(out,
            "1;07.02.2106;06:28:15;ОШИБКА;Перегрев;0A\n"
            "2;01.03.2024;12:00:00;КОМАНДА;Сброс;\n"
            "4;01.03.2024;12:00:00;КОНЦЕВИКИ;???????;\n");
  EXPECT_EQ(err, "Запись 3 повреждена\n");

  // Two more code 2 events; a count of 1 prints one record, numbered 1, and a count of 0 is raised
  // to 1.
  module().logEvent(1, 2, 0);
  module().logEvent(1, 2, 0);
  EXPECT_EQ(run({"log", "1"}), CliTool::Ok);
  EXPECT_EQ(out, "1;01.03.2024;12:00:00;КОМАНДА;Выкатить/Отключить;\n");
  EXPECT_EQ(run({"log", "0"}), CliTool::Ok);  // as the page: at least one
  EXPECT_EQ(out, "1;01.03.2024;12:00:00;КОМАНДА;Выкатить/Отключить;\n");
  // After the counted reads a plain log finds no records: empty output, the message on standard
  // error, still Ok.
  EXPECT_EQ(run({"log"}), CliTool::Ok);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "В журнале нет ни одной записи\n");
}

TEST_F(CliLogClock, ClockShowsAndSets) {
  module().setClockSeconds(0);
  EXPECT_EQ(run({"clock"}), CliTool::Ok);
  EXPECT_EQ(out, "01.01.1970 00:00:00\n");
  // Day 30 of the second month is not refused: it rolls over into the next month, as the expected
  // seconds equal the 12:00 reading set in the log test.
  EXPECT_EQ(run({"clock", "set", "2024", "2", "30", "12", "0", "0"}), CliTool::Ok);
  EXPECT_EQ(out, "");
  EXPECT_EQ(module().clockSeconds(), 1709294400u);
  EXPECT_EQ(run({"clock"}), CliTool::Ok);
  EXPECT_EQ(out, "01.03.2024 12:00:00\n");

  // The computer's local time, as the page's table takes it.
  const auto localSeconds = [] {
    const QDateTime now = QDateTime::currentDateTime();
    return dateFieldsToSeconds({uint16_t(now.date().year()), uint8_t(now.date().month()),
                                uint8_t(now.date().day()), uint8_t(now.time().hour()),
                                uint8_t(now.time().minute()), uint8_t(now.time().second())});
  };
  // Setting without fields takes the computer's local time at the moment of the run, so the
  // module's clock must fall between the readings taken just before and just after it.
  const uint32_t before = localSeconds();
  EXPECT_EQ(run({"clock", "set"}), CliTool::Ok);
  const uint32_t after = localSeconds();
  EXPECT_GE(module().clockSeconds(), before);
  EXPECT_LE(module().clockSeconds(), after);
}

TEST_F(CliLogClock, RefusalsAndFailures) {
  struct Case {
    QStringList args;
    int exit;
    const char* error;
  } refused[] = {
      {{"clock", "set", "1999", "1", "1", "0", "0", "0"},
       CliTool::Failure,
       "Число в ячейке: Год не может быть меньше 2000\n"},
      {{"clock", "set", "2024", "1", "1", "0", "60", "0"},
       CliTool::Failure,
       "Число в ячейке: Минуты не может быть больше 59\n"},
      {{"clock", "set", "2024", "x", "1", "0", "0", "0"},
       CliTool::Failure,
       "Ошибка преобразования числа в ячейке: Месяц\n"},
      {{"clock", "set", "2024", "1"}, CliTool::Usage, nullptr},
      {{"clock", "now"}, CliTool::Usage, nullptr},
      {{"log", "x"}, CliTool::Usage, nullptr},
      {{"log", "1", "2"}, CliTool::Usage, nullptr},
  };
  // Each command here is turned down before any request goes out, whether by a field's range, an
  // unreadable number or a wrong argument count; cases without an error text expect the one-line
  // usage message.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    EXPECT_EQ(run(c.args), c.exit);
    if (c.error)
      EXPECT_EQ(err, c.error);
    else
      EXPECT_TRUE(saidUsageInOneLine()) << err.toStdString();
  }
  EXPECT_EQ(line.requestCount(), 0);  // nothing reached the module

  // With the module unplugged the reads fail on the missing reply and the set fails on the missing
  // write acknowledgement, each with its own text.
  bus.setModulePlugged(false);
  EXPECT_EQ(run({"clock"}), CliTool::Failure);
  EXPECT_EQ(err, "Ошибка получения результата из модуля\n");
  EXPECT_EQ(run({"log"}), CliTool::Failure);
  EXPECT_EQ(err, "Ошибка получения результата из модуля\n");
  EXPECT_EQ(run({"clock", "set", "2024", "1", "1", "0", "0", "0"}), CliTool::Failure);
  EXPECT_EQ(err, "Ошибка подтверждения записи из модуля\n");
}

}  // namespace
