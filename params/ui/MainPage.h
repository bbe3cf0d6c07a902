#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QRadioButton;
class QTableWidget;
class ParameterTables;
class SettingsStore;

// The page "Основные": the module's inputs, timers and motor tables, the output logic, the
// motor voltage, parameter files and the profile buttons.
class MainPage : public QWidget {
  Q_OBJECT
 public:
  explicit MainPage(QWidget* parent = nullptr);

  // Keeps the page's three grids in step with the core's tables, what the user types going
  // straight into them.
  void bindTables(ParameterTables& tables);

  // Shows the groups the module's firmware has; the output-logic captions come from main_outs.
  void showFirmwareGroups(int version, const SettingsStore& mem);
  // The radio pairs and the motor voltage name.
  void showChoices(bool alarmOn, bool direct, const QString& motorVoltage);
  // The motor voltage is the module's reading: greyed while the module does not answer for it.
  void showLive(bool live);
  // Puts the profile buttons into their group.
  void addProfileBar(QWidget* bar);

 signals:
  // The page became visible because the user (or the program) chose its tab.
  void shown();
  // The user picked an output logic.
  void choicesEdited(bool alarmOn, bool direct);
  // The user's buttons.
  void writeRequested();
  void motorVoltageChangeRequested();
  void saveFileRequested();
  void loadFileRequested();
  void compareWithFileRequested();
  void linkSettingsRequested();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QTableWidget* inps_;
  QTableWidget* timers_;
  QTableWidget* actu_;
  QGroupBox* outputs_;
  QGroupBox* motor_;
  QGroupBox* profiles_;
  QRadioButton* alarmOn_;
  QRadioButton* alarmOff_;
  QRadioButton* direct_;
  QRadioButton* inverse_;
  QLabel* motorVoltage_;
};
