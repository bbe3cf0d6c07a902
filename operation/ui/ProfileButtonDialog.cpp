/*
 * A modal, fixed-size dialog for editing one profile button's caption and parameter file path. The
 * caller fills the fields with setValues, runs the dialog, then checks resultOk and reads values.
 * Only the OK button goes through confirm, which sets the result flag before accepting. Every
 * other way out ends in the overridden reject, which clears the flag. The "..." button opens a
 * file picker that starts at the current path and, when a file is chosen, writes it back into the
 * file field.
 */
#include "operation/ui/ProfileButtonDialog.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/ui/DialogButtons.h"
#include "core/ui/FormNames.h"
#include "core/ui/RussianInterface.h"

ProfileButtonDialog::ProfileButtonDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Профиль"));
  // A fixed dialog frame with the system menu only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setModal(true);

  auto* nameLabel = new QLabel(QStringLiteral("Имя профиля"), this);
  editName_ = new QLineEdit(this);
  nameLabel->setBuddy(editName_);

  auto* fileLabel = new QLabel(QStringLiteral("Файл профиля"), this);
  editFile_ = new QLineEdit(this);
  editFile_->setMinimumWidth(300);
  fileLabel->setBuddy(editFile_);
  buttonFile_ = new QPushButton(QStringLiteral("..."), this);
  // Without this, the "..." button could become the default button when it has focus, and Enter
  // would open the file picker instead of confirming.
  buttonFile_->setAutoDefault(false);

  const DialogButtons buttons =
      makeDialogButtons(this, QStringLiteral("ОК"), "ButtonOK", "ButtonCancel");
  buttonOK_ = buttons.ok;
  buttonCancel_ = buttons.cancel;

  auto* layout = new QGridLayout(this);
  layout->addWidget(nameLabel, 0, 0);
  layout->addWidget(editName_, 0, 1, 1, 2);
  layout->addWidget(fileLabel, 1, 0);
  layout->addWidget(editFile_, 1, 1);
  layout->addWidget(buttonFile_, 1, 2);
  layout->addLayout(buttons.row, 2, 0, 1, 3);
  // The dialog keeps the size its layout asks for, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(buttonFile_, &QPushButton::clicked, this, &ProfileButtonDialog::chooseFile);
  connect(buttonOK_, &QPushButton::clicked, this, &ProfileButtonDialog::confirm);
  connect(buttonCancel_, &QPushButton::clicked, this, &ProfileButtonDialog::cancel);

  nameForm({{this, "FormProfile"},
            {editName_, "EditName"},
            {editFile_, "EditFile"},
            {buttonFile_, "ButtonFile"}});
}

ProfileButtonDialog::Values ProfileButtonDialog::values() const {
  return {editName_->text(), editFile_->text()};
}

void ProfileButtonDialog::setValues(const Values& values) {
  editName_->setText(values.name);
  editFile_->setText(values.file);
}

void ProfileButtonDialog::chooseFile() {
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  // Not the platform's dialog: the same everywhere, and tests can answer it offscreen.
  prepareFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("Текстовые файлы (*.txt)"));
  // A full path also opens the dialog in that file's folder.
  if (!editFile_->text().isEmpty()) dialog.selectFile(editFile_->text());
  // Cancelling the picker, or accepting with nothing selected, leaves the file field as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  editFile_->setText(dialog.selectedFiles().constFirst());
}

void ProfileButtonDialog::confirm() {
  // Set before accept(), so resultOk() already reads true when exec() returns.
  resultOk_ = true;
  accept();
}

void ProfileButtonDialog::cancel() { reject(); }

// Escape and the window's close button end the dialog as "Отмена" does.
void ProfileButtonDialog::reject() {
  // Cancel goes through here too, via cancel(). A dialog that is shown again therefore never keeps
  // an earlier OK.
  resultOk_ = false;
  QDialog::reject();
}
