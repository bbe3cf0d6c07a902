/*
 * Modal dialog for the poll period text and the drive type index. setValues fills the controls and
 * values() reads them back as ProgramSettingsValues, with the period as raw text. okClicked checks
 * the period with linkentry::pollPeriodRefusal and only then sets accepted_ and accepts; showEvent
 * clears accepted_ each time the dialog appears, so isAccepted answers for the current showing
 * alone.
 */
#include "link/ui/ProgramSettingsDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "core/SettingsStore.h"
#include "core/ui/DialogButtons.h"
#include "core/ui/FormNames.h"
#include "core/ui/MessageBoxes.h"
#include "link/LinkEntryCheck.h"

ProgramSettingsDialog::ProgramSettingsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Настройки программы"));
  setModal(true);

  periodEdit_ = new QLineEdit(this);
  auto* periodLabel = new QLabel(QStringLiteral("Период опроса, мсек"), this);
  periodLabel->setBuddy(periodEdit_);
  comboBoxType_ = new QComboBox(this);
  // The item's index, not its text, is what values() returns as the drive type, so the order of
  // driveTypeItems is the stored meaning.
  comboBoxType_->addItems(ProgramSettingsValues::driveTypeItems());
  auto* typeLabel = new QLabel(QStringLiteral("Тип привода"), this);
  typeLabel->setBuddy(comboBoxType_);

  const DialogButtons buttons = makeDialogButtons(this, QStringLiteral("ОК"), "Button1", "Button2");
  okButton_ = buttons.ok;
  cancelButton_ = buttons.cancel;

  auto* layout = new QGridLayout(this);
  layout->addWidget(periodLabel, 0, 0);
  layout->addWidget(periodEdit_, 0, 1);
  layout->addWidget(typeLabel, 1, 0);
  layout->addWidget(comboBoxType_, 1, 1);
  layout->addLayout(buttons.row, 2, 0, 1, 2);
  // The dialog keeps the size its contents need and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(okButton_, &QPushButton::clicked, this, &ProgramSettingsDialog::okClicked);
  connect(cancelButton_, &QPushButton::clicked, this, &ProgramSettingsDialog::cancelClicked);

  nameForm({{this, "Form2"}, {periodEdit_, "Edit1"}, {comboBoxType_, "ComboBoxType"}});
}

void ProgramSettingsDialog::showEvent(QShowEvent* event) {
  resetAnswer();
  QDialog::showEvent(event);
}

void ProgramSettingsDialog::resetAnswer() { accepted_ = false; }

ProgramSettingsValues ProgramSettingsDialog::values() const {
  // The period is returned unchecked; it is only validated when OK is pressed.
  return {periodEdit_->text(), comboBoxType_->currentIndex()};
}

void ProgramSettingsDialog::setValues(const ProgramSettingsValues& values) {
  periodEdit_->setText(values.period);
  comboBoxType_->setCurrentIndex(values.driveType);
}

void ProgramSettingsDialog::okClicked() {
  // An empty refusal means the period is acceptable.
  const QString refusal = linkentry::pollPeriodRefusal(periodEdit_->text());
  if (!refusal.isEmpty()) {
    // The window stays open so the value can be corrected.
    showMessageBox(this, QMessageBox::Critical, QStringLiteral("Ошибка"), refusal);
    periodEdit_->setFocus();
    return;
  }
  accepted_ = true;
  accept();
}

// accepted_ stays false, so isAccepted reports a cancel.
void ProgramSettingsDialog::cancelClicked() { reject(); }
