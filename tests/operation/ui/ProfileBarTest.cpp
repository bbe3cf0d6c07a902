// The profile buttons: captions from prof.ini, loading a profile's parameter file, and the
// dialog "Профиль" behind the popup item.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include "app/AppContext.h"
#include "operation/ui/ProfileBar.h"
#include "operation/ui/ProfileButtonDialog.h"
#include "params/Identification.h"
#include "support/ModalAnswerer.h"
#include "support/NamedWidget.h"
#include "support/ScriptedLine.h"

namespace {

class ProfileBarTest : public ::testing::Test {
 protected:
  ProfileBarTest() { restart(); }

  // A new core and bar reading prof.ini from disk, as after a restart of the program.
  void restart() {
    // The bar is dropped before the core is replaced, so no bar outlives the core whose parameter
    // context and prof store it was built from.
    bar.reset();
    // The core reads and writes prof.ini inside the temporary directory, and every message box
    // goes to `prompter`.
    core = std::make_unique<AppContext>(dir.path(), prompter);
    bar = std::make_unique<ProfileBar>(core->parameters.context(), core->prof);
  }
  // The module of this version as identified, with its tables built.
  void identified(int version) {
    // The layout is derived from the version, with the current layout passed in for versions that
    // have no layout of their own. The tables are then rebuilt, and the link's firmware version is
    // set so that loading a profile checks the file's version against it.
    ParameterTables::Firmware f = core->parameters.state.tables.firmware();
    f.version = version;
    f.layout = FirmwareLayout::forVersion(version, f.layout);
    core->parameters.state.tables.setFirmware(f);
    Identification(core->parameters.context()).buildTables();
    core->link.flags.firmwareVersion = version;
  }
  // Returns the full path, so the result can be stored directly as a profile path.
  QString write(const char* name, const QByteArray& content) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return f.fileName();
  }
  QByteArray profIni() {
    QFile f(dir.filePath("prof.ini"));
    // A missing prof.ini reads as an empty array, so a before/after comparison also covers the
    // file never being created.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void rightClick(int n) {
    QToolButton* button = bar->profileButton(n);
    // Only a right-button release is sent, at a point inside the button. The bar is expected to
    // record the button as the last one clicked and to open its popup on that release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5),
                        button->mapToGlobal(QPointF(5, 5)), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &release);
  }
  QString lastBox() const {
    // Gives "caption|text" of the most recent box, for example "Ошибка|Не указан путь к файлу
    // данного профиля", or an empty string when no box was shown.
    return prompter.boxes.empty()
               ? QString()
               : prompter.boxes.back().caption + QLatin1Char('|') + prompter.boxes.back().text;
  }
  // A profile that loads successfully leaves a pending MainWrite for the worker, and a refused
  // load leaves none.
  bool writeRequested() const { return core->link.commands.pending(WorkerCommands::MainWrite); }

  // What the dialog showed when it opened.
  struct Shown {
    QString title, name, file;
  };
  // Opens the dialog of button n through the popup and lets `answer` end it.
  Shown configure(int n, const std::function<void(ProfileButtonDialog*)>& answer) {
    // `done` makes `answer` run only for the first ProfileButtonDialog and ignores every other
    // modal. The title, name and file are captured before `answer` can edit them.
    Shown shown;
    bool done = false;
    ModalAnswerer answerer([&](QWidget* modal) {
      auto* form = qobject_cast<ProfileButtonDialog*>(modal);
      if (!form || done) return;
      done = true;
      shown = {form->windowTitle(), form->values().name, form->values().file};
      answer(form);
    });
    rightClick(n);
    EXPECT_EQ(bar->lastProfileButton(), bar->profileButton(n));
    EXPECT_TRUE(bar->popupMenu()->isVisible());
    // The popup is hidden before the action is triggered, so the dialog opens for the button
    // recorded by the right click without the menu staying open. The trigger returns only after
    // the answerer has ended the modal dialog.
    bar->popupMenu()->hide();
    bar->configureAction()->trigger();
    EXPECT_TRUE(done);
    return shown;
  }

  QTemporaryDir dir;
  RecordingPrompter prompter;
  std::unique_ptr<AppContext> core;
  std::unique_ptr<ProfileBar> bar;
};

TEST_F(ProfileBarTest, FreshProfIni) {
  EXPECT_EQ(bar->toolBar()->objectName(), "ToolBar3");
  EXPECT_EQ(bar->popupMenu()->objectName(), "PopupMenu1");
  EXPECT_EQ(bar->configureAction()->text(), "Настройка кнопки загрузки профиля");
  for (int n = 1; n <= 4; ++n) {
    QToolButton* button = bar->profileButton(n);
    // Buttons 1 to 4 are named ToolButton17 to ToolButton20.
    EXPECT_EQ(button->objectName(), QStringLiteral("ToolButton%1").arg(16 + n));
    EXPECT_EQ(button->text(), QStringLiteral("Профиль %1").arg(n));
    // 70 pixels, or wider where the caption needs it: never cut, all alike.
    EXPECT_GE(button->width(), 70);
    EXPECT_GE(button->width(), button->sizeHint().width());
    EXPECT_EQ(button->width(), bar->profileButton(1)->width());
  }

  // A button with no path in prof.ini only reports the missing path and asks for no write.
  bar->profileButton(2)->click();
  EXPECT_EQ(lastBox(), "Ошибка|Не указан путь к файлу данного профиля");
  EXPECT_FALSE(writeRequested());

  const Shown shown = configure(
      2, [](ProfileButtonDialog* form) { named<QPushButton>(*form, "ButtonCancel")->click(); });
  EXPECT_EQ(shown.title, "Профиль 2");
  // The dialog offers the caption the button shows: "ОК" without typing renames nothing.
  EXPECT_EQ(shown.name, "Профиль 2");
  EXPECT_EQ(shown.file, "");
  // Cancelling the dialog must not create prof.ini at all.
  EXPECT_FALSE(QFile::exists(dir.filePath("prof.ini")));
  EXPECT_EQ(bar->profileButton(2)->text(), "Профиль 2");
  configure(2, [](ProfileButtonDialog* form) { named<QPushButton>(*form, "ButtonOK")->click(); });
  EXPECT_EQ(bar->profileButton(2)->text(), "Профиль 2");
}

TEST_F(ProfileBarTest, RenamingChangesTheCaptionAtOnceAndAfterARestart) {
  const QString chosen = write("set-a.txt", "[version]\r\nver=0\r\n");
  // The name is typed, the file picked through "...", then "ОК".
  int step = 0;
  QString offeredFile;
  // A three-step state machine drives the dialogs in turn: the form (name typed, "..." clicked),
  // the file dialog (file chosen), then the form again (OK).
  ModalAnswerer answerer([&](QWidget* modal) {
    auto* form = qobject_cast<ProfileButtonDialog*>(modal);
    auto* files = qobject_cast<QFileDialog*>(modal);
    if (form && step == 0) {
      step = 1;
      named<QLineEdit>(*form, "EditName")->setText("Ввод 6 кВ");
      // The click is queued so that the file dialog opens after this callback returns, not nested
      // inside it.
      QMetaObject::invokeMethod(named<QPushButton>(*form, "ButtonFile"), &QPushButton::click,
                                Qt::QueuedConnection);
    } else if (files && step == 1) {
      step = 2;
      EXPECT_EQ(files->objectName(), "OpenDialog1");
      offeredFile = files->selectedFiles().value(0);
      files->selectFile(chosen);
      QMetaObject::invokeMethod(
          files, [files] { static_cast<QDialog*>(files)->accept(); }, Qt::QueuedConnection);
    } else if (form && step == 2 && named<QLineEdit>(*form, "EditFile")->text() == chosen) {
      step = 3;
      named<QPushButton>(*form, "ButtonOK")->click();
    }
  });
  // The earlier path lets the test check that the file dialog opens on it.
  core->prof.writeString("prof3", "path", dir.filePath("old.txt"));
  // Picking a file must not change the process's current directory.
  const QString workingDirectory = QDir::currentPath();
  rightClick(3);
  bar->popupMenu()->hide();
  bar->configureClicked();
  EXPECT_EQ(step, 3);
  EXPECT_EQ(offeredFile, dir.filePath("old.txt"));  // the dialog starts at the file set before
  EXPECT_EQ(bar->profileButton(3)->text(), "Ввод 6 кВ");
  EXPECT_EQ(QDir::currentPath(), workingDirectory);

  // The restart rereads prof.ini from disk, so both the caption and the path must have been saved.
  restart();
  EXPECT_EQ(bar->profileButton(3)->text(), "Ввод 6 кВ");
  EXPECT_EQ(core->prof.readString("prof3", "path", ""), chosen);

  // "Отмена" after an edit changes nothing, on screen or on disk.
  const QByteArray before = profIni();
  configure(3, [](ProfileButtonDialog* form) {
    named<QLineEdit>(*form, "EditName")->setText("другое");
    named<QLineEdit>(*form, "EditFile")->setText("/elsewhere.txt");
    named<QPushButton>(*form, "ButtonCancel")->click();
  });
  EXPECT_EQ(bar->profileButton(3)->text(), "Ввод 6 кВ");
  EXPECT_EQ(profIni(), before);
  // So does closing the window.
  configure(3, [](ProfileButtonDialog* form) {
    named<QLineEdit>(*form, "EditName")->setText("другое");
    form->close();
  });
  EXPECT_EQ(profIni(), before);
}

TEST_F(ProfileBarTest, LoadingAProfile) {
  // The module is identified as version 201, and each profile file's version is checked against
  // it.
  identified(201);
  core->prof.writeString("prof1", "path", dir.filePath("deleted.txt"));
  // A path that points to a directory gets the same "not found" box as a deleted file.
  core->prof.writeString("prof2", "path", dir.path());
  core->prof.writeString("prof3", "path",
                         write("200.txt", "[version]\r\nver=200\r\n[main_inps_v200]\r\nn1=12\r\n"));
  core->prof.writeString("prof4", "path",
                         write("201.txt", "[version]\r\nver=201\r\n[main_inps_v200]\r\nn1=12\r\n"));

  for (int n : {1, 2}) {
    bar->profileButton(n)->click();
    EXPECT_EQ(lastBox(), "Ошибка|Файл данного профиля не найден по указаному пути") << n;
  }
  bar->profileButton(3)->click();
  EXPECT_EQ(lastBox(),
            "Ошибка|Версия файла параметров 200 не соответствует версии текущего "
            "подключенного блока 201");
  EXPECT_NE(core->parameters.state.tables.cellText(ParameterTables::Inps, 0), "12");
  EXPECT_FALSE(writeRequested());

  // The boxes are cleared so that the check on the next line covers only this click.
  prompter.boxes.clear();
  bar->profileButton(4)->click();
  EXPECT_TRUE(prompter.boxes.empty());
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::Inps, 0), "12");
  // The file gives no timers section, so timer row 0 reads "---".
  EXPECT_EQ(core->parameters.state.tables.cellText(ParameterTables::Timers, 0), "---");
  EXPECT_TRUE(writeRequested());
}

}  // namespace
