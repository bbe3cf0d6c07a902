#pragma once

#include <QDialog>
#include <array>
#include <utility>

#include "link/LinkSettingsValues.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Link parameters dialog, used two ways: the program's own link settings (address, line
// settings, port and timing, stored in mem.ini) and the module's link settings (address and
// line settings read from and written to the module). Form TConparDlg (object name ConparDlg).
class LinkSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit LinkSettingsDialog(QWidget* parent = nullptr);

  enum class Use { Program, Module };
  // Group caption, OK caption, and whether the port and timing controls are shown.
  void setUse(Use use);
  // ComboBoxStops with its label Label11.
  void setStopBitsShown(bool shown);

  // Shows the dialog modally; true only after a confirmed OKBtn click.
  bool execute();

  LinkSettingsValues values() const;
  // A port the list does not have is added and chosen, so that it survives the dialog; an
  // empty port chooses none.
  void setValues(const LinkSettingsValues& values);
  // The ports the system reports join COM1 to COM20, and every port present is shown in bold.
  void listSystemPorts(const QStringList& names);

 private slots:
  void confirm();
  void cancel();

 private:
  // GroupBox4: address, line settings, port, fast exchange and adapter echo.
  void buildLinkGroup();
  // GroupBox1: the exchange timing and the port's time-outs, shown for reference.
  void buildTimingGroup();
  // A message box with caption "Ошибка"; the dialog then closes as not accepted.
  void refuse(const QString& text);
  void selectPort(const QString& port);
  std::array<std::pair<QLineEdit*, QString LinkSettingsValues::*>, 9> edits() const;

  QGroupBox* linkGroup_;
  QLineEdit* editAdr_;
  QComboBox* speedBox_;
  QComboBox* parityBox_;
  QComboBox* comboBoxStops_;
  QLabel* stopBitsLabel_;
  QComboBox* portBox_;
  QLabel* portLabel_;
  QCheckBox* fastBox_;
  QCheckBox* echoBox_;
  QGroupBox* timingGroup_;
  QGroupBox* exchangeTimingGroup_;
  QGroupBox* portTimeoutsGroup_;
  QLineEdit* editSend_;
  QLineEdit* editSleep_;
  QLineEdit* editReceive_;
  QLineEdit* editDrain_;
  QLineEdit* readIntervalEdit_;
  QLineEdit* readTotalPerByteEdit_;
  QLineEdit* readTotalConstantEdit_;
  QLineEdit* writeTotalPerByteEdit_;
  QLineEdit* writeTotalConstantEdit_;
  QPushButton* okBtn_;
  QPushButton* cancelBtn_;
  bool accepted_ = false;
};
