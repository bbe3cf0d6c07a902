#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The motor voltage dialog: shows the present and the new voltage type and takes the password
// the module wants for the change. It only asks; the change itself is the worker's. Form TForm4
// (object name Form4).
class MotorVoltageDialog : public QDialog {
  Q_OBJECT
 public:
  explicit MotorVoltageDialog(QWidget* parent = nullptr);

  // Shows the dialog modally with the two type names; true when the user confirmed with ОК.
  bool ask(const QString& currentName, const QString& newName);
  bool confirmed() const { return confirmed_; }

  // The password as typed, cleared from the dialog so that only the caller holds it.
  QString takePassword();

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void confirm();
  void cancel();

 private:
  QLabel* currentTypeText_;
  QLabel* newTypeText_;
  QLineEdit* editPsw_;
  QPushButton* buttonOK_;
  QPushButton* buttonCancel_;
  bool confirmed_ = false;
};
