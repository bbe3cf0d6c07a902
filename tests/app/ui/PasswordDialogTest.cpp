/*
 * Each test runs PasswordDialog as the user would. A ModalAnswerer callback receives each modal
 * widget shown and, when it is the dialog, types into "Edit1" and confirms with OK or Enter. The
 * test then checks the level that askAccessLevel returns. A MessageBoxAnswerer records the message
 * boxes shown meanwhile, so a right password can be checked to show none and each wrong one to
 * show an error box.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/ui/PasswordDialog.h"
#include "support/ModalAnswerer.h"
#include "support/NamedWidget.h"

namespace {

// Types `password` and confirms it the way the user did, once per showing of the dialog.
void typeAndConfirm(PasswordDialog& dialog, const QString& password, bool byEnter) {
  // setText replaces the whole text, so a wrong attempt never leaves characters behind for the
  // next one.
  named<QLineEdit>(dialog, "Edit1")->setText(password);
  if (byEnter) {
    // Return goes to the edit itself, so this covers confirming straight from the field rather
    // than through the button.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(named<QLineEdit>(dialog, "Edit1"), &enter);
  } else {
    named<QPushButton>(dialog, "ButtonOK")->click();
  }
}

}  // namespace

TEST(PasswordDialog, RightPasswordsGiveTheirLevel) {
  struct Case {
    QString password;
    bool byEnter;
    int level;
  };
  // "4898" gives level 1 and "8766" level 2; the second code is tried both by OK and by Enter.
  for (const Case& c : {Case{"4898", false, 1}, Case{"8766", false, 2}, Case{"8766", true, 2}}) {
    SCOPED_TRACE(c.password.toStdString() + (c.byEnter ? " by Enter" : " by OK"));
    PasswordDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Вход с паролем"));
    EXPECT_EQ(named<QLineEdit>(dialog, "Edit1")->echoMode(), QLineEdit::Password);
    // Two characters must echo as two asterisks, so this checks masking before the dialog is ever
    // shown.
    named<QLineEdit>(dialog, "Edit1")->setText("48");
    EXPECT_EQ(named<QLineEdit>(dialog, "Edit1")->displayText(), "**");
    MessageBoxAnswerer boxes;
    ModalAnswerer user([&](QWidget* modal) {
      // Error boxes are modal too, so only the dialog itself is answered.
      if (modal == &dialog) typeAndConfirm(dialog, c.password, c.byEnter);
    });
    EXPECT_EQ(dialog.askAccessLevel(), c.level);
    EXPECT_TRUE(boxes.seen().empty());
  }
}

TEST(PasswordDialog, WrongPasswordKeepsTheDialogOpenUntilARightOne) {
  PasswordDialog dialog;
  MessageBoxAnswerer boxes;
  bool openAfterError = false;
  bool editFocusedAfterError = false;
  int attempts = 0;
  ModalAnswerer user([&](QWidget* modal) {
    if (modal != &dialog) return;
    ++attempts;
    // A prefix, a longer text and a blank are all wrong: the whole text is compared.
    for (const char* wrong : {"489", "48981", ""}) typeAndConfirm(dialog, wrong, false);
    openAfterError = dialog.isVisible();
    editFocusedAfterError = dialog.focusWidget() == named<QLineEdit>(dialog, "Edit1");
    typeAndConfirm(dialog, "4898", false);
  });
  EXPECT_EQ(dialog.askAccessLevel(), 1);
  // One call means the wrong entries never closed and reopened the dialog.
  EXPECT_EQ(attempts, 1);
  EXPECT_TRUE(openAfterError);
  EXPECT_TRUE(editFocusedAfterError);
  ASSERT_EQ(boxes.seen().size(), 3u);
  for (const SeenBox& box : boxes.seen()) {
    EXPECT_EQ(box.title, QStringLiteral("ОШИБКА"));
    EXPECT_EQ(box.text, QStringLiteral("Неверный пароль"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
  }
}

TEST(PasswordDialog, CancelOrClosingGivesLevelZeroAndShowingStartsClean) {
  enum class Leave { Cancel, Close, Escape };
  for (Leave leave : {Leave::Cancel, Leave::Close, Leave::Escape}) {
    SCOPED_TRACE(static_cast<int>(leave));
    PasswordDialog dialog;
    // A level and a text left from an earlier showing must not carry over.
    {
      ModalAnswerer first([&](QWidget* modal) {
        if (modal == &dialog) typeAndConfirm(dialog, "8766", false);
      });
      ASSERT_EQ(dialog.askAccessLevel(), 2);
    }
    // With a level of 2 and the edit's text both left behind, a showing that failed to reset
    // either would leak them.
    named<QLineEdit>(dialog, "Edit1")->setText("8766");

    QString textOnShow = "unset";
    ModalAnswerer user([&](QWidget* modal) {
      // The guard lets only the first showing be answered and recorded.
      if (modal != &dialog || textOnShow != "unset") return;
      textOnShow = named<QLineEdit>(dialog, "Edit1")->text();
      if (leave == Leave::Cancel) {
        named<QPushButton>(dialog, "ButtonCancel")->click();
      } else if (leave == Leave::Close) {
        dialog.close();
      } else {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(named<QLineEdit>(dialog, "Edit1"), &escape);
      }
    });
    EXPECT_EQ(dialog.askAccessLevel(), 0);
    // The null QString shows that the edit was cleared when shown.
    EXPECT_EQ(textOnShow, QString());
  }
}
