// Parameter files: the main tab's tables saved to an INI text file and loaded back, with the
// firmware-version check, on the simulated module.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "params/Identification.h"
#include "params/ParameterFile.h"
#include "params/ParameterSession.h"
#include "params/TableTransfer.h"
#include "support/SimSession.h"

namespace {

// Tests that save the Inps, Timers and Actu tables of a simulated module to an INI text file and
// load them back. Each test first calls connectModule. It installs a firmware version on the
// simulated bus, has the session identify the module again and reads the main tables, so section
// names and row counts follow that version. The helpers read and write files in the fixture's
// directory and flatten the three tables into one list of cell texts, so a test can compare whole
// table states before and after a load. Failures are checked through the message boxes that the
// prompter collects.
constexpr ParameterTables::Id kFileTables[] = {ParameterTables::Inps, ParameterTables::Timers,
                                               ParameterTables::Actu};

// bus, core, prompter and dir used below are not declared here; they come from the SimSession
// base.
class ParameterFileTest : public ::testing::Test, public SimSession<ParameterSession> {
 protected:
  // The module with this firmware identified and its main tab read, as after the reload prompt.
  void connectModule(int version) {
    bus.module().installFirmware(uint16_t(version));
    // Marks the link offline so that online() identifies the module again and picks up the
    // firmware just installed. Some tests call connectModule twice with different versions.
    core->link.flags.moduleOnline = false;
    ASSERT_TRUE(online());
    ASSERT_EQ(core->link.flags.firmwareVersion, version);
    // Reads the main tables so that cells and buffers hold the module's values before a file is
    // saved or loaded.
    ASSERT_TRUE(TableTransfer(core->parameters.context()).readMainTables());
  }
  QString path(const char* name = "params.txt") const { return dir.filePath(name); }
  QByteArray bytes(const char* name = "params.txt") const {
    QFile f(path(name));
    // A missing or unreadable file gives an empty array, which fails every startsWith or equality
    // check below against non-empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void put(const QByteArray& content, const char* name = "params.txt") {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // Every value cell of the three tables, in order.
  QStringList cells() const {
    // Walks kFileTables in order and then each row, the same order as fillCells, so entry i of
    // cells() is the cell fillCells numbered base + i.
    QStringList out;
    for (ParameterTables::Id id : kFileTables)
      for (int row = 0; row < core->parameters.state.tables.rowCount(id); ++row)
        out << core->parameters.state.tables.cellText(id, row);
    return out;
  }
  void fillCells(int base) {
    // Numbers every cell one after another from base. With base 10, Inps row 0 gets "10", which is
    // why the saved file starts with n1=10.
    int n = base;
    for (ParameterTables::Id id : kFileTables)
      for (int row = 0; row < core->parameters.state.tables.rowCount(id); ++row)
        core->parameters.state.tables.setCellText(id, row, QString::number(n++));
  }
  void setChoices(bool alarmOn, bool direct) {
    // alarmOn is saved as the alarm key and direct as the power key: setChoices(true, false) shows
    // up in the file as alarm=1 and power=0.
    core->parameters.state.tables.updateChoices([&](ParameterTables::Choices& c) {
      c.alarmOn = alarmOn;
      c.direct = direct;
    });
  }
  QString lastBox() const {
    // Joins the caption and text with '|' so the last box compares as one string; empty when no
    // box was shown.
    return prompter.boxes.empty()
               ? QString()
               : prompter.boxes.back().caption + QLatin1Char('|') + prompter.boxes.back().text;
  }
};

TEST_F(ParameterFileTest, RoundTripRedrawsTheTables) {
  connectModule(205);
  fillCells(10);
  // A negative value and a text padded with spaces check that cells go to the file as text and
  // come back exactly as typed.
  core->parameters.state.tables.setCellText(ParameterTables::Timers, 1, QStringLiteral("-1"));
  core->parameters.state.tables.setCellText(ParameterTables::Actu, 0,
                                            QStringLiteral(" 0x10 "));  // kept as typed
  setChoices(true, false);
  const QStringList saved = cells();
  // The file gets the shown cell texts, not the buffers read from the module, so the edits above
  // reach it without any bus traffic.
  ASSERT_TRUE(writeParameterFile(core->parameters.context(), path(),
                                 shownParameterValues(core->parameters.context())));
  EXPECT_TRUE(prompter.boxes.empty());
  // Lines end in CRLF, a blank line follows each section, and keys run n1, n2, ... one per row; at
  // version 205 the inps section carries the _v200 suffix.
  EXPECT_TRUE(bytes().startsWith("[version]\r\nver=205\r\n\r\n[main_inps_v200]\r\nn1=10\r\n"));
  EXPECT_TRUE(bytes().endsWith("[do_settings]\r\nalarm=1\r\npower=0\r\n\r\n"));

  // Overwrites every cell and flips both choices, so the load has something to restore.
  fillCells(500);
  setChoices(false, true);
  std::vector<int> redrawn;
  // Records the table ids for which valuesChanged fires; the load is expected to emit one for each
  // file table, in kFileTables order.
  QObject::connect(&core->parameters.state.tables, &ParameterTables::valuesChanged,
                   [&](int id) { redrawn.push_back(id); });
  ASSERT_TRUE(loadParameterFile(core->parameters.context(), path()));
  EXPECT_EQ(cells(), saved);
  EXPECT_TRUE(core->parameters.state.tables.choices().alarmOn);
  EXPECT_FALSE(core->parameters.state.tables.choices().direct);
  EXPECT_EQ(redrawn, std::vector<int>(
                         {ParameterTables::Inps, ParameterTables::Timers, ParameterTables::Actu}));
  // Loading writes nothing to the module: the buffers still hold what was read.
  EXPECT_EQ(core->parameters.state.tables.bufferValue(ParameterTables::Inps, 0),
            bus.module().get(68));
  EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(ParameterFileTest, SectionsInOrderWithOneKeyPerRow) {
  // keys holds, for each expected section, how many keys it has: one ver key, one per table row,
  // and two in do_settings. At version 102 there is no do_settings section, and the timers and
  // actu tables have 10 and 5 rows.
  struct Case {
    int version;
    QStringList sections;
    std::vector<int> keys;
  } cases[] = {
      {201,
       {"version", "main_inps_v200", "main_timers_v201", "main_actu_v102", "do_settings"},
       {1, 9, 13, 5, 2}},
      {104,
       {"version", "main_inps_v0", "main_timers_v104", "main_actu", "do_settings"},
       {1, 9, 13, 6, 2}},
      {102, {"version", "main_inps_v0", "main_timers_v102", "main_actu_v102"}, {1, 9, 10, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    connectModule(c.version);
    // Each version saves to its own file, so no section left by one run can appear in the next.
    const QString file = path(QByteArray::number(c.version).append(".txt").constData());
    ASSERT_TRUE(saveParameterFile(core->parameters.context(), file));
    // Parses the saved file with the INI store, so the checks are on sections and keys rather than
    // on raw bytes.
    const SettingsStore saved(file);
    EXPECT_EQ(saved.sectionNames(), c.sections);
    for (int i = 0; i < c.sections.size(); ++i)
      EXPECT_EQ(saved.readSectionValues(c.sections[i]).size(), c.keys[i])
          << c.sections[i].toStdString();
    // The -1 default makes the check fail if the ver key is missing.
    EXPECT_EQ(saved.readInteger("version", "ver", -1), c.version);
  }
}

TEST_F(ParameterFileTest, Version102LeavesTheOutputLogicAlone) {
  connectModule(102);
  // The choices are set opposite to the file's do_settings values; staying true shows that version
  // 102 ignores that section.
  setChoices(true, true);
  put("[version]\r\nver=102\r\n[main_inps_v0]\r\nn1=7\r\n[do_settings]\r\nalarm=0\r\npower=0\r\n");
  ASSERT_TRUE(loadParameterFile(core->parameters.context(), path()));
  EXPECT_TRUE(core->parameters.state.tables.choices().alarmOn);
  EXPECT_TRUE(core->parameters.state.tables.choices().direct);
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::Inps, 0), "7");
  // Rows the file lacks show "---", which the next write refuses as not a number.
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::Inps, 1), "---");
  // Timers row 0 also shows "---" because the file has no timers section at all.
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::Timers, 0), "---");
}

TEST_F(ParameterFileTest, OtherVersionIsRefusedAndTheTablesStay) {
  connectModule(204);
  // Saved at 204, then reconnected at 205, so the file's ver key no longer matches the module.
  ASSERT_TRUE(saveParameterFile(core->parameters.context(), path()));
  connectModule(205);
  fillCells(30);
  setChoices(true, true);
  const QStringList before = cells();
  // The refused load is expected to switch the poll timer back on; pollTimerChanged(true) records
  // it.
  bool timerRestarted = false;
  QObject::connect(&core->link.status, &StatusLine::pollTimerChanged,
                   [&](bool on) { timerRestarted = on; });

  EXPECT_FALSE(loadParameterFile(core->parameters.context(), path()));
  EXPECT_EQ(lastBox(),
            "Ошибка|Версия файла параметров 204 не соответствует версии текущего "
            "подключенного блока 205");
  EXPECT_TRUE(timerRestarted);
  // The version is refused before any cell changes, so the tables equal their state before the
  // call.
  EXPECT_EQ(cells(), before);
  EXPECT_TRUE(core->parameters.state.tables.choices().alarmOn);
  EXPECT_TRUE(core->parameters.state.tables.choices().direct);
}

TEST_F(ParameterFileTest, SavingIntoAnExistingFileKeepsItsOtherSections) {
  // Existing content with a comment line and an unrelated section; each save has to merge into it
  // rather than replace the file.
  put("; engineer's notes\r\n[site]\r\nplace=Подстанция 5\r\n");
  connectModule(201);
  ASSERT_TRUE(saveParameterFile(core->parameters.context(), path()));
  connectModule(104);
  // A second save at 104 updates ver in place and adds its own sections after the 201 ones, which
  // stay.
  ASSERT_TRUE(saveParameterFile(core->parameters.context(), path()));
  const SettingsStore saved(path());
  EXPECT_EQ(saved.sectionNames(),
            QStringList({"site", "version", "main_inps_v200", "main_timers_v201", "main_actu_v102",
                         "do_settings", "main_inps_v0", "main_timers_v104", "main_actu"}));
  EXPECT_EQ(saved.readInteger("version", "ver", 0), 104);
  EXPECT_EQ(saved.readSectionValues("main_timers_v201").size(), 13);
  EXPECT_EQ(saved.readString("site", "place", ""), "Подстанция 5");
  // The comment and the original section come first, byte for byte, and then a blank line
  // separates the sections added by the saves.
  EXPECT_TRUE(
      bytes().startsWith("; engineer's notes\r\n[site]\r\nplace=Подстанция 5\r\n\r\n"
                         "[version]\r\nver=104\r\n\r\n"));
}

TEST_F(ParameterFileTest, BeforeIdentificationOnlyVersionZeroPasses) {
  // As at start-up: the tables are built without a layout.
  Identification(core->parameters.context()).buildTables();
  // Version 0 and nine Inps rows are the state before any module is identified.
  ASSERT_EQ(core->link.flags.firmwareVersion, 0);
  ASSERT_EQ(core->parameters.state.tables.rowCount(ParameterTables::Inps), 9);

  // A file for 201 checked against version 0 is refused like any other mismatch.
  put("[version]\r\nver=201\r\n[main_inps_v200]\r\nn1=5\r\n");
  EXPECT_FALSE(loadParameterFile(core->parameters.context(), path()));
  EXPECT_EQ(lastBox(),
            "Ошибка|Версия файла параметров 201 не соответствует версии текущего "
            "подключенного блока 0");

  // A file with ver=0 loads, and so does one with no version section at all.
  for (const QByteArray& content : {QByteArray("[version]\r\nver=0\r\n[main_inps_v0]\r\nn1=5\r\n"),
                                    QByteArray("[main_inps_v200]\r\nn1=5\r\n")}) {
    put(content);
    core->parameters.state.tables.setCellText(ParameterTables::Inps, 0, "1");
    EXPECT_TRUE(loadParameterFile(core->parameters.context(), path()));
    // Every cell ends as "---", including row 0 set to "1" just before; the n1=5 in either file is
    // not taken while the tables have no layout.
    EXPECT_EQ(cells(), QStringList(9, "---"));
  }

  // Without section names there are no blocks to read: nothing is saved. A file written from
  // the cells holds the version alone.
  prompter.boxes.clear();
  // The save reads from the module first, so with no identified module it fails with that read
  // error in its message and creates no file.
  EXPECT_FALSE(saveParameterFile(core->parameters.context(), path("empty.txt")));
  EXPECT_EQ(lastBox(),
            "Ошибка|Параметры не сохранены в файл: чтение из модуля не удалось: Модуль не опознан");
  EXPECT_FALSE(QFile::exists(path("empty.txt")));
  ASSERT_TRUE(writeParameterFile(core->parameters.context(), path("empty.txt"),
                                 shownParameterValues(core->parameters.context())));
  // Only the version section with ver=0 is written, since no table has a section name yet.
  EXPECT_EQ(bytes("empty.txt"), "[version]\r\nver=0\r\n\r\n");
}

TEST_F(ParameterFileTest, UnreadableOrUnwritableFilesAreReported) {
  connectModule(205);
  fillCells(40);
  const QStringList before = cells();
  // A directory named like a file gives a path that exists but cannot be opened as a file.
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.txt"));
  // A missing file and a directory both fail to open: one error box names the path, and the tables
  // stay untouched.
  for (const char* name : {"missing.txt", "folder.txt"}) {
    SCOPED_TRACE(name);
    prompter.boxes.clear();
    EXPECT_FALSE(loadParameterFile(core->parameters.context(), path(name)));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].caption, "Ошибка");
    EXPECT_TRUE(
        prompter.boxes[0].text.startsWith("Не удалось открыть файл параметров " + path(name)));
    EXPECT_EQ(cells(), before);
  }

  // Saving onto a directory and into a folder that does not exist each fail with exactly one box
  // that names the target.
  for (const QString& target : {path("folder.txt"), path("no/such/folder/params.txt")}) {
    prompter.boxes.clear();
    EXPECT_FALSE(saveParameterFile(core->parameters.context(), target));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(
        prompter.boxes[0].text.startsWith("Не удалось сохранить файл параметров " + target));
  }
  // The failed save leaves the directory in place.
  EXPECT_TRUE(QFileInfo(path("folder.txt")).isDir());
}

TEST_F(ParameterFileTest, ExistingFileThatCannotBeReadIsNotOverwritten) {
  connectModule(205);
  put("[mine]\r\nkeep=1\r\n");
  // Write-only permissions make the file unreadable to an ordinary user, so the save cannot read
  // the sections it would keep.
  QFile::setPermissions(path(), QFileDevice::WriteOwner);
  // Skips when the process can read the file anyway, for example as root, since the case cannot be
  // produced then.
  if (QFile file(path()); file.open(QIODevice::ReadOnly))
    GTEST_SKIP() << "running with rights that ignore modes";
  EXPECT_FALSE(saveParameterFile(core->parameters.context(), path()));
  EXPECT_TRUE(lastBox().startsWith("Ошибка|Не удалось прочитать файл параметров"));
  // Gives read permission back so that bytes() can show the content survived unchanged.
  QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(bytes(), "[mine]\r\nkeep=1\r\n");
}

}  // namespace
