#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Профиль": the name and the parameter file of one profile button. Form TFormProfile (object
// name FormProfile).
class ProfileButtonDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ProfileButtonDialog(QWidget* parent = nullptr);

  // True when the dialog last ended with "ОК"; "Отмена" and closing the window clear it.
  bool resultOk() const { return resultOk_; }

  // One profile button as prof.ini keeps it.
  struct Values {
    QString name;  // the button's caption
    QString file;  // the parameter file it loads
  };
  Values values() const;
  void setValues(const Values& values);

 public slots:
  void reject() override;

 private slots:
  void chooseFile();
  void confirm();
  void cancel();

 private:
  QLineEdit* editName_;
  QLineEdit* editFile_;
  QPushButton* buttonFile_;
  QPushButton* buttonOK_;
  QPushButton* buttonCancel_;
  bool resultOk_ = false;
};
