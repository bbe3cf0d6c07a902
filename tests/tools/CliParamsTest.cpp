// tarvix-cli params-save and params-load against the simulated module.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "core/SettingsStore.h"
#include "sim/MemoryLine.h"
#include "sim/SimBus.h"
#include "support/ScriptedLine.h"
#include "tools/CliTool.h"

namespace {

class CliParams : public ::testing::Test {
 protected:
  // Works in the temporary directory and seeds mem.ini with address 7; its bytes are compared at
  // the end of tests to show that options given on the command line are never saved into it. The
  // write hook records every register of each write, first through first + count - 1, so a
  // multi-register write lists them all.
  void SetUp() override {
    previous_ = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // The options given on the command line must not end up here.
    QFile mem(dir.filePath("mem.ini"));
    ASSERT_TRUE(mem.open(QIODevice::WriteOnly));
    mem.write(kMemIni);
    bus.module().setWriteHook([this](uint16_t first, uint16_t count) {
      for (uint16_t i = 0; i < count; ++i) written.push_back(first + i);
    });
  }
  void TearDown() override { QDir::setCurrent(previous_); }

  // Clears the recorded writes too, so each check of written covers one run only.
  int run(const QStringList& args) {
    out.clear();
    err.clear();
    written.clear();
    QTextStream o(&out), e(&err);
    return CliTool(o, e, &line, &clock).run(args);
  }
  // Empty when the file cannot be opened, so a check on a missing file simply fails.
  QByteArray fileBytes(const char* name) const {
    QFile f(dir.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  static constexpr const char* kMemIni = "[connect]\r\nadr=7\r\n";
  QTemporaryDir dir;
  VirtualClock clock;
  SimBus bus;
  MemoryLine line{bus, clock};
  QString out, err;
  std::vector<int> written;

 private:
  QString previous_;
};

TEST_F(CliParams, LoadWritesOnlyTheChangedRegistersAndPrintsThem) {
  bus.module().installFirmware(205);
  bus.module().set(68, 3);
  bus.module().set(98, 40);
  bus.module().set(131, 0);
  const QStringList link = {"--port", "COM1", "--adr", "100"};
  ASSERT_EQ(run(link + QStringList{"params-save", "p.txt"}), CliTool::Ok) << err.toStdString();
  // A save only reads: the hook saw no writes.
  EXPECT_TRUE(written.empty());
  {
    // Key nK of a table section holds the table's first register plus K - 1: n1 of the inputs is
    // register 68, n2 of the timers 97 + 1 = 98. Changing that cell and the output alarm cell
    // gives two differences to load; the store is flushed and closed at the end of this scope,
    // before the load runs.
    SettingsStore file(dir.filePath("p.txt"));
    EXPECT_EQ(file.readInteger("version", "ver", 0), 205);
    EXPECT_EQ(file.readString("main_inps_v200", "n1", ""), "3");
    EXPECT_EQ(file.readString("main_timers_v201", "n2", ""), "40");
    file.writeString("main_timers_v201", "n2", "41");
    file.writeString("do_settings", "alarm", "1");
    ASSERT_TRUE(file.flush());
  }

  ASSERT_EQ(run(link + QStringList{"params-load", "p.txt"}), CliTool::Ok) << err.toStdString();
  // Only the two changed registers are written, each printed as register, old value and new value.
  EXPECT_EQ(out, "98 40 -> 41\n131 0 -> 1\n");
  EXPECT_EQ(written, std::vector<int>({98, 131}));
  EXPECT_EQ(bus.module().get(98), 41);
  EXPECT_EQ(bus.module().get(131), 1);
  EXPECT_TRUE(err.isEmpty());
  // The session journal still records the writes.
  EXPECT_TRUE(QString::fromUtf8(fileBytes("tarvix.log")).contains("рег. 98: 40 -> 41"));
  EXPECT_EQ(fileBytes("mem.ini"), kMemIni);

  // Nothing differs any more: nothing is written.
  ASSERT_EQ(run(link + QStringList{"params-load", "p.txt"}), CliTool::Ok);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(written.empty());
}

TEST_F(CliParams, FailuresExitWithOneAndUsageWithTwo) {
  bus.module().installFirmware(205);
  const QStringList link = {"--port", "COM1", "--adr", "100"};
  ASSERT_EQ(run(link + QStringList{"params-save", "p.txt"}), CliTool::Ok);

  bus.module().installFirmware(204);
  // The version check comes before any write.
  EXPECT_EQ(run(link + QStringList{"params-load", "p.txt"}), CliTool::Failure);
  EXPECT_EQ(err,
            "Ошибка: Версия файла параметров 205 не соответствует версии текущего "
            "подключенного блока 204\n");
  EXPECT_TRUE(written.empty());

  // A cell that is not a number fails the write of its table.
  bus.module().installFirmware(205);
  {
    SettingsStore file(dir.filePath("p.txt"));
    file.writeString("main_inps_v200", "n1", "abc");
    ASSERT_TRUE(file.flush());
  }
  // An unparsable cell fails the load with its reason, and nothing is written.
  EXPECT_EQ(run(link + QStringList{"params-load", "p.txt"}), CliTool::Failure);
  EXPECT_TRUE(err.startsWith("Ошибка: Некорректное значение параметра "));
  EXPECT_TRUE(written.empty());

  EXPECT_EQ(run(link + QStringList{"params-load", "missing.txt"}), CliTool::Failure);
  EXPECT_TRUE(err.startsWith("Ошибка: Не удалось открыть файл параметров"));

  // mem.ini's own address (7) answers nobody; no port is configured there either.
  EXPECT_EQ(run({"--port", "COM1", "params-load", "p.txt"}), CliTool::Failure);
  EXPECT_EQ(err, "Ошибка получения результата из модуля\n");
  EXPECT_EQ(run({"params-save", "q.txt"}), CliTool::Failure);
  EXPECT_EQ(err, "Ошибка открытия порта\n");
  EXPECT_FALSE(QFile::exists(dir.filePath("q.txt")));

  // A wrong number of file names is bad usage for both commands, the message starting with the
  // command's own name.
  for (const QStringList& args :
       {QStringList{"params-save"}, QStringList{"params-load", "a", "b"}}) {
    EXPECT_EQ(run(args), CliTool::Usage);
    EXPECT_TRUE(err.startsWith(args.first() + ": укажите один ФАЙЛ")) << err.toStdString();
  }
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(fileBytes("mem.ini"), kMemIni);
}

// params-load prints only the registers that read back as written; a register the module does
// not keep, or a block that cannot be read back, fails the run with the reason on standard error.
TEST_F(CliParams, LoadPrintsOnlyWhatReadsBackEqual) {
  const QStringList link = {"--port", "COM1", "--adr", "100"};
  struct Case {
    const char* what;
    std::function<void(SimBus&)> breakIt;
    QString error;
  };
  // In both cases register 68 is written and confirmed before register 98 fails, so the output
  // holds only the 68 line and standard error names the reason.
  const Case cases[] = {
      {"the module keeps its own value",
       [](SimBus& bus) {
         // After the write to 98 the module puts back 40, so the read-back finds 40 instead of 41.
         bus.module().setWriteHook([&bus](uint16_t first, uint16_t) {
           if (first == 98) bus.module().set(98, 40);
         });
       },
       "Ошибка: Значение не записано в модуль: Параметр 2 (записано 41, в модуле 40)\n"},
      {"the timers cannot be read back",
       [](SimBus& bus) {
         // Only once 98 has been written does a read hook appear, failing the next read of the
         // timers block at 97 with an exception.
         bus.module().setWriteHook([&bus](uint16_t first, uint16_t) {
           if (first != 98) return;
           bus.module().setReadHook([&bus](uint16_t read, uint16_t) {
             if (read == 97) bus.faults().failNext(FaultKind::Exception);
           });
         });
       },
       "Ошибка: Запись не подтверждена чтением: Ошибка модуля: код 4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus.module().installFirmware(205);
    bus.module().set(68, 3);
    bus.module().set(98, 40);
    // Clears the previous case's read hook so the save below reads every block.
    bus.module().setReadHook({});
    ASSERT_EQ(run(link + QStringList{"params-save", "p.txt"}), CliTool::Ok) << err.toStdString();
    {
      SettingsStore file(dir.filePath("p.txt"));
      file.writeString("main_inps_v200", "n1", "9");
      file.writeString("main_timers_v201", "n2", "41");
      ASSERT_TRUE(file.flush());
    }
    c.breakIt(bus);
    EXPECT_EQ(run(link + QStringList{"params-load", "p.txt"}), CliTool::Failure);
    EXPECT_EQ(out, "68 3 -> 9\n");
    EXPECT_EQ(err, c.error);
  }
}

// params-save writes nothing unless every block of the main tab was read whole in this save,
// whichever block fails and however.
TEST_F(CliParams, SaveRefusesWhenABlockIsNotReadWhole) {
  const QStringList link = {"--port", "COM1", "--adr", "100"};
  const struct {
    uint16_t block;
    FaultKind kind;
  } cases[] = {{68, FaultKind::Short}, {97, FaultKind::Exception}, {131, FaultKind::Drop}};
  // Foreign content in p.txt must survive the failed save byte for byte, so the file is neither
  // truncated nor partly written.
  const QByteArray before = "[mine]\r\nkeep=1\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    {
      QFile file(dir.filePath("p.txt"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(before);
    }
    bus.module().installFirmware(205);
    // The hook holds c by reference; it is cleared after the loop so it does not outlive the cases
    // it refers to.
    bus.module().setReadHook([&](uint16_t first, uint16_t) {
      if (first == c.block) bus.faults().failNext(c.kind);
    });
    EXPECT_EQ(run(link + QStringList{"params-save", "p.txt"}), CliTool::Failure);
    EXPECT_TRUE(
        err.startsWith("Ошибка: Параметры не сохранены в файл: чтение из модуля не удалось: "))
        << err.toStdString();
    EXPECT_EQ(out, "");
    EXPECT_EQ(fileBytes("p.txt"), before);
  }
  bus.module().setReadHook({});
}

}  // namespace

namespace {

TEST_F(CliParams, HelpAndJournalledPlainWrites) {
  // Help works alone and after an option, with either spelling, printing usage on standard output
  // and nothing on standard error.
  for (const QStringList& args : {QStringList{"--help"}, QStringList{"--port", "COM1", "-h"}}) {
    EXPECT_EQ(run(args), CliTool::Ok);
    EXPECT_TRUE(out.startsWith("Использование: tarvix-cli"));
    EXPECT_TRUE(err.isEmpty());
  }
  bus.module().installFirmware(205);
  const QStringList link = {"--port", "COM1", "--adr", "100"};
  ASSERT_EQ(run(link + QStringList{"write", "97", "321"}), CliTool::Ok) << err.toStdString();
  ASSERT_EQ(run(link + QStringList{"write-multi", "98", "7", "8"}), CliTool::Ok);
  // Plain writes are journalled with the device address, a multi-register write listing each
  // register with its value.
  const QString journal = QString::fromUtf8(fileBytes("tarvix.log"));
  EXPECT_TRUE(journal.contains("Запись в устройство 100: рег. 97: 321")) << journal.toStdString();
  EXPECT_TRUE(journal.contains("Запись в устройство 100: рег. 98: 7; рег. 99: 8"));
}

}  // namespace
