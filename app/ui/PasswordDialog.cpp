/*
 * Asks for the password modally and turns it into an access level. askAccessLevel runs exec and
 * returns what the dialog left. showEvent resets the level to 0 and empties the field on every
 * showing. confirm either stores the level and accepts, or reports a wrong password and keeps the
 * dialog open. Because the reset happens on show, the same dialog can be asked again, and a cancel
 * after an earlier success still yields 0.
 */
#include "app/ui/PasswordDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/Variant.h"
#include "core/ui/DialogButtons.h"
#include "core/ui/FormNames.h"
#include "core/ui/MessageBoxes.h"

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Вход с паролем"));
  setModal(true);

  auto* label = new QLabel(QStringLiteral("Пароль"), this);
  passwordEdit_ = new QLineEdit(this);
  passwordEdit_->setEchoMode(QLineEdit::Password);
  // Each typed character shows as "*", not as the style's dot.
  passwordEdit_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  label->setBuddy(passwordEdit_);

  const DialogButtons buttons =
      makeDialogButtons(this, QStringLiteral("ОК"), "ButtonOK", "ButtonCancel");
  buttonOK_ = buttons.ok;
  buttonCancel_ = buttons.cancel;

  auto* layout = new QGridLayout(this);
  layout->addWidget(label, 0, 0);
  layout->addWidget(passwordEdit_, 0, 1);
  layout->addLayout(buttons.row, 1, 0, 1, 2);
  // The fixed size follows the layout's hint but is never narrower than 300 pixels.
  setFixedSize(sizeHint().expandedTo(QSize(300, 0)));

  connect(buttonOK_, &QPushButton::clicked, this, &PasswordDialog::confirm);
  // Cancel, Escape and closing the window all reject, which leaves the level at 0.
  connect(buttonCancel_, &QPushButton::clicked, this, &QDialog::reject);

  nameForm({{this, "Form3"}, {passwordEdit_, "Edit1"}});
}

int PasswordDialog::askAccessLevel() {
  exec();
  return accessLevel_;
}

void PasswordDialog::showEvent(QShowEvent* event) {
  accessLevel_ = 0;
  passwordEdit_->clear();
  QDialog::showEvent(event);
  // Focus is set after the base show, so typing can start at once without a click.
  passwordEdit_->setFocus();
}

void PasswordDialog::confirm() {
  const int level = accessLevelForPassword(passwordEdit_->text());
  // Only a negative level counts as a wrong password; any level from 0 up is taken as
  // accessLevelForPassword gives it.
  if (level < 0) {
    showMessageBox(this, QMessageBox::Critical, QStringLiteral("ОШИБКА"),
                   QStringLiteral("Неверный пароль"));
    passwordEdit_->clear();  // typed anew, not after what was wrong
    passwordEdit_->setFocus();
    return;
  }
  accessLevel_ = level;
  accept();
}
