/*
 * Drives the motor-voltage dialog offscreen through askMotorVoltageChange, answering it with
 * ModalAnswerer callbacks that read what it shows and then click or close it. The fixture builds a
 * fresh AppContext per case from a temporary mem.ini, while one parent window keeps the dialog it
 * owns across cases and calls. The cases check the title, the current and next voltage names
 * chosen by motorVoltageType and the optional [motor] names, and that OK queues the MotorVoltage
 * worker command with the typed password. They also check that closing, Cancel or Escape after an
 * earlier OK leaves the dialog reset and queues and stores nothing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/AppContext.h"
#include "params/MotorVoltage.h"
#include "params/ui/MotorVoltageAction.h"
#include "params/ui/MotorVoltageDialog.h"
#include "support/ModalAnswerer.h"
#include "support/NamedWidget.h"
#include "support/ScriptedLine.h"

namespace {

class MotorVoltageDialogTest : public ::testing::Test {
 protected:
  // Each call rewrites mem.ini, truncating any longer file from an earlier case, then builds a new
  // AppContext on the directory, so each case gets a fresh core while the window, and the dialog
  // it owns, lives on.
  void makeCore(const QByteArray& memIni = {}) {
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("mem.ini"));  // replaces the one of an earlier case
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // An empty memIni leaves a zero-byte file; the cases show the names are then "24V" and "220V".
    file.write(memIni);
    file.close();
    core = std::make_unique<AppContext>(dir.path(), prompter);
  }
  // Type 0 is the 24 V motor and any other value is the 220 V one: type 5, for example, shows
  // "220V" as current and "24V" as next.
  void setType(int type) {
    core->parameters.state.tables.updateChoices(
        [type](ParameterTables::Choices& c) { c.motorVoltageType = type; });
  }
  // Nothing in these tests serves the queued command, so each test withdraws it itself once it has
  // been checked.
  bool requested() const { return core->link.commands.pending(WorkerCommands::MotorVoltage); }

  QTemporaryDir dir;
  RecordingPrompter prompter;
  std::unique_ptr<AppContext> core;
  QWidget window;  // stands in for the main window that owns the dialog
};

// What the user saw when the dialog came up.
struct Seen {
  QString title, current, next, password;
  // confirmedOnShow starts true and the title empty, so if the dialog never appears the checks on
  // them fail instead of passing on defaults.
  bool unmasked = false, passwordFocused = false, confirmedOnShow = true;
};

// Called as the dialog appears, before the answerer types or clicks, so it records what showing
// the dialog set up.
Seen look(MotorVoltageDialog& dialog) {
  return {dialog.windowTitle(),
          named<QLabel>(dialog, "StaticText1")->text(),
          named<QLabel>(dialog, "StaticText2")->text(),
          named<QLineEdit>(dialog, "EditPsw")->text(),
          named<QLineEdit>(dialog, "EditPsw")->echoMode() == QLineEdit::Normal,
          dialog.focusWidget() == named<QLineEdit>(dialog, "EditPsw"),
          dialog.confirmed()};
}

TEST_F(MotorVoltageDialogTest, NamesFollowTheCurrentTypeAndOkRaisesTheRequest) {
  struct Case {
    QByteArray memIni;
    int type;
    QString current, next;
  };
  // With a [motor] section, n1 names the 24 V motor and n2 the 220 V one, so type 1 shows n2 as
  // current and n1 as next.
  const Case cases[] = {
      {{}, 0, "24V", "220V"},
      {{}, 1, "220V", "24V"},
      {"[motor]\nn1=24 В пост.\nn2=220 В перем.\n", 1, "220 В перем.", "24 В пост."},
      {{}, 5, "220V", "24V"},  // any non-zero type is the 220 V motor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    makeCore(c.memIni);
    setType(c.type);
    Seen seen;
    ModalAnswerer user([&](QWidget* modal) {
      auto* dialog = qobject_cast<MotorVoltageDialog*>(modal);
      // Other modal windows are left alone.
      if (!dialog) return;
      seen = look(*dialog);
      named<QLineEdit>(*dialog, "EditPsw")->setText("5249");
      named<QPushButton>(*dialog, "ButtonOK")->click();
    });
    // Returns once the answerer has clicked OK, so the checks below see the finished exchange.
    askMotorVoltageChange(&window, core->parameters.context());
    EXPECT_EQ(seen.title, "Изменение типа напряжения мотора");
    EXPECT_EQ(seen.current, c.current);
    EXPECT_EQ(seen.next, c.next);
    EXPECT_TRUE(seen.unmasked);
    EXPECT_TRUE(seen.passwordFocused);
    EXPECT_TRUE(requested());
    EXPECT_EQ(core->parameters.state.takeMotorPassword(), "5249");
    core->link.commands.withdraw(WorkerCommands::MotorVoltage);
  }
}

TEST_F(MotorVoltageDialogTest, LeavingWithoutOkAfterAnEarlierChangeRequestsNothing) {
  enum class Leave { Close, Cancel, Escape };
  for (Leave leave : {Leave::Close, Leave::Cancel, Leave::Escape}) {
    SCOPED_TRACE(int(leave));
    makeCore();
    {
      // Scoped so this answerer, which clicks OK, is gone before the second dialog opens and
      // cannot answer it as well.
      ModalAnswerer user([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<MotorVoltageDialog*>(modal)) {
          named<QLineEdit>(*dialog, "EditPsw")->setText("5249");
          named<QPushButton>(*dialog, "ButtonOK")->click();
        }
      });
      askMotorVoltageChange(&window, core->parameters.context());
    }
    ASSERT_TRUE(requested());
    // The worker served it and took the password.
    core->link.commands.withdraw(WorkerCommands::MotorVoltage);
    // Emptying the stored password here lets the last check show that leaving stored nothing,
    // neither "1111" nor the old "5249".
    core->parameters.state.takeMotorPassword();

    Seen seen;
    ModalAnswerer user([&](QWidget* modal) {
      auto* dialog = qobject_cast<MotorVoltageDialog*>(modal);
      if (!dialog) return;
      seen = look(*dialog);
      named<QLineEdit>(*dialog, "EditPsw")->setText("1111");
      if (leave == Leave::Close) {
        dialog->close();
      } else if (leave == Leave::Cancel) {
        named<QPushButton>(*dialog, "ButtonCancel")->click();
      } else {
        // The key goes to the focused password field, which leaves Escape unhandled, so it reaches
        // the dialog and rejects it as a real keypress would.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(named<QLineEdit>(*dialog, "EditPsw"), &escape);
      }
    });
    askMotorVoltageChange(&window, core->parameters.context());
    EXPECT_FALSE(seen.confirmedOnShow);  // the earlier OK does not carry over
    // The earlier "5249" is gone by the time the dialog shows again.
    EXPECT_EQ(seen.password, QString());
    EXPECT_FALSE(requested());
    EXPECT_EQ(core->parameters.state.takeMotorPassword(), QString());
    // One dialog for the window's whole life, as its other dialogs.
    EXPECT_EQ(window.findChildren<MotorVoltageDialog*>().size(), 1);
  }
}

}  // namespace
