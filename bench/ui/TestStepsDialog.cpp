/*
 * Dialog with one checkbox per test step; each caption comes from TestRunner's step table and each
 * object name from kBoxNames at the same index. edit() loads every box from tp, runs the dialog
 * modally and, only after "ОК" sets accepted_, writes each box back as 1 or 0 under its step's
 * section and key and flushes the store. Cancel, Escape and the window's close button leave tp
 * untouched.
 */
#include "bench/ui/TestStepsDialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "bench/TestRunner.h"
#include "core/SettingsStore.h"
#include "core/ui/DialogButtons.h"
#include "core/ui/FormNames.h"
#include "core/ui/MessageBoxes.h"

namespace {
// The names follow the step order: box i shows TestRunner::step(i).
const char* const kBoxNames[TestRunner::kSteps] = {"CheckBoxDoDI",           "CheckBoxDoDO",
                                                   "CheckBoxDoGeneral",      "CheckBoxDoOverload",
                                                   "CheckBoxDoShortCircuit", "CheckBoxDoFinal"};
}  // namespace

TestStepsDialog::TestStepsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Шаги испытания"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < TestRunner::kSteps; ++i) {
    boxes_[size_t(i)] = new QCheckBox(QString::fromUtf8(TestRunner::step(i).caption), this);
    boxes_[size_t(i)]->setObjectName(QLatin1String(kBoxNames[i]));
    layout->addWidget(boxes_[size_t(i)]);
  }
  const DialogButtons buttons =
      makeDialogButtons(this, QStringLiteral("ОК"), "ButtonOK", "ButtonCancel");
  ok_ = buttons.ok;
  cancel_ = buttons.cancel;
  layout->addLayout(buttons.row);
  // The dialog keeps the fixed size its boxes need and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(ok_, &QPushButton::clicked, this, &TestStepsDialog::confirm);
  connect(cancel_, &QPushButton::clicked, this, &TestStepsDialog::cancel);

  nameForm({{this, "FormSteps"}});
}

void TestStepsDialog::confirm() {
  // accepted_ is set before accept() so that edit() sees it once exec() returns.
  accepted_ = true;
  accept();
}

void TestStepsDialog::cancel() {
  accepted_ = false;
  reject();
}

bool TestStepsDialog::edit(SettingsStore& tp) {
  for (int i = 0; i < TestRunner::kSteps; ++i)
    boxes_[size_t(i)]->setChecked(TestRunner::enabled(tp, i));
  // Closing with the window's button (or Escape) changes nothing, whatever an earlier
  // closing left.
  accepted_ = false;
  exec();
  // A rejected dialog writes nothing, so the boxes' changes are lost.
  if (!accepted_) return false;
  for (int i = 0; i < TestRunner::kSteps; ++i) {
    const TestRunner::Step& s = TestRunner::step(i);
    tp.writeInteger(QLatin1String(s.section), QLatin1String(s.key),
                    boxes_[size_t(i)]->isChecked() ? 1 : 0);
  }
  // A failed flush is reported here, but true is still returned because the values went into the
  // store.
  if (!tp.flush())
    showMessageBox(this, QMessageBox::Critical, QStringLiteral("Ошибка"), tp.saveFailureText());
  return true;
}
