#pragma once

#include <QDialog>
#include <array>

class QCheckBox;
class QPushButton;
class SettingsStore;

// "Шаги испытания": which of the six steps the production test performs (tp.ini, default on).
// Form TFormSteps (object name FormSteps).
class TestStepsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TestStepsDialog(QWidget* parent = nullptr);

  // editTestSteps after the poll timer stopped: the boxes from tp.ini, the dialog, and on
  // "ОК" the boxes written back and the file flushed. True when written.
  bool edit(SettingsStore& tp);

 private slots:
  void confirm();
  void cancel();

 private:
  std::array<QCheckBox*, 6> boxes_{};
  QPushButton* ok_;
  QPushButton* cancel_;
  bool accepted_ = false;
};
