/*
 * Lays out the main parameter page: the inputs grid, the timers and motor grids stacked in the
 * middle, and a side column with the output-logic radio pairs, the motor voltage panel, a group
 * for the profile bar and five action buttons. The page only shows and reports, and every button
 * or radio click becomes a signal for its owner. bindTables attaches the three grids to the core's
 * tables. The output and motor groups stay hidden until showFirmwareGroups reveals what the
 * firmware version has, and showChoices fills them.
 */
#include "params/ui/MainPage.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/SettingsStore.h"
#include "core/ui/FormNames.h"
#include "params/FirmwareLayout.h"
#include "params/ui/ParameterGrid.h"

namespace {

// Hands the new grid back through `grid` so the caller's member is set by the time the group is
// placed in a layout.
QGroupBox* gridGroup(const QString& caption, QTableWidget** grid, QWidget* parent) {
  auto* group = new QGroupBox(caption, parent);
  *grid = ParameterGrid::makeGrid(group);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(*grid);
  return group;
}

// Generic over the signal so any parameterless MainPage signal can be the click target; the click
// simply re-emits it from the page.
template <typename Signal>
QPushButton* button(const QString& caption, MainPage* page, Signal pressed) {
  auto* b = new QPushButton(caption, page);
  QObject::connect(b, &QPushButton::clicked, page, pressed);
  return b;
}

// A pair of exclusive choices in a group of their own.
QGroupBox* radioPair(const QString& caption, QRadioButton** first, QRadioButton** second,
                     QWidget* parent) {
  auto* group = new QGroupBox(caption, parent);
  *first = new QRadioButton(group);
  *second = new QRadioButton(group);
  // The QButtonGroup keeps at most one of these two checked, independently of the other pair.
  auto* exclusive = new QButtonGroup(group);
  exclusive->addButton(*first);
  exclusive->addButton(*second);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(*first);
  layout->addWidget(*second);
  return group;
}

}  // namespace

MainPage::MainPage(QWidget* parent) : QWidget(parent) {
  QGroupBox* inputs = gridGroup(QStringLiteral("Параметры дискретных входов"), &inps_, this);
  QGroupBox* timers = gridGroup(QStringLiteral("Параметры таймеров"), &timers_, this);
  QGroupBox* motorTable = gridGroup(QStringLiteral("Параметры мотора"), &actu_, this);

  outputs_ = new QGroupBox(QStringLiteral("Настройки выходов"), this);
  auto* outputsLayout = new QVBoxLayout(outputs_);
  outputsLayout->addWidget(
      radioPair(QStringLiteral("Логика сигнального реле"), &alarmOn_, &alarmOff_, outputs_));
  outputsLayout->addWidget(
      radioPair(QStringLiteral("Логика силового выхода"), &direct_, &inverse_, outputs_));
  // A click on any of the four reports both pairs at once. clicked fires only on user action, so
  // showChoices setting the radios does not emit choicesEdited.
  for (QRadioButton* r : {alarmOn_, alarmOff_, direct_, inverse_})
    connect(r, &QRadioButton::clicked, this,
            [this] { emit choicesEdited(alarmOn_->isChecked(), direct_->isChecked()); });

  motor_ = new QGroupBox(QStringLiteral("Напряжение мотора"), this);
  motorVoltage_ = new QLabel(motor_);
  motorVoltage_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  motorVoltage_->setMinimumWidth(80);
  auto* change = new QPushButton(QStringLiteral("Изменить"), motor_);
  // The page never changes the voltage itself; the click only re-emits as
  // motorVoltageChangeRequested.
  connect(change, &QPushButton::clicked, this, &MainPage::motorVoltageChangeRequested);
  auto* motorLayout = new QHBoxLayout(motor_);
  motorLayout->addWidget(motorVoltage_);
  motorLayout->addWidget(change);
  motorLayout->addStretch(1);

  QPushButton* save =
      button(QStringLiteral("Записать параметры в модуль"), this, &MainPage::writeRequested);
  QPushButton* saveFile =
      button(QStringLiteral("Сохранить параметры в файл"), this, &MainPage::saveFileRequested);
  QPushButton* loadFile =
      button(QStringLiteral("Загрузить параметры из файла"), this, &MainPage::loadFileRequested);
  QPushButton* compare =
      button(QStringLiteral("Сравнить с файлом..."), this, &MainPage::compareWithFileRequested);
  QPushButton* showLink =
      button(QStringLiteral("Параметры связи модуля"), this, &MainPage::linkSettingsRequested);

  profiles_ = new QGroupBox(QStringLiteral("Загрузка профилей"), this);
  // Owned by profiles_ and reached again in addProfileBar through profiles_->layout().
  new QVBoxLayout(profiles_);               // the profile bar goes in here
  profiles_->setMinimumWidth(4 * 70 + 60);  // its four buttons side by side

  auto* side = new QVBoxLayout;
  side->addWidget(outputs_);
  side->addWidget(motor_);
  side->addWidget(profiles_);
  // The stretch pushes the five buttons to the bottom of the side column.
  side->addStretch(1);
  for (QPushButton* b : {save, saveFile, loadFile, compare, showLink}) side->addWidget(b);

  auto* tables = new QVBoxLayout;
  // In the middle column the timers take 3 parts of the height and the motor table 2.
  tables->addWidget(timers, 3);
  tables->addWidget(motorTable, 2);

  auto* layout = new QHBoxLayout(this);
  // Across the page the three columns share the width as 2:3:2.
  layout->addWidget(inputs, 2);
  layout->addLayout(tables, 3);
  layout->addLayout(side, 2);

  // Nothing is identified yet: no version-dependent group.
  outputs_->hide();
  motor_->hide();

  // nameForm gives each widget a fixed object name, so anything that looks these widgets up by
  // name depends on these strings.
  nameForm({{this, "TabSheetMain"},
            {inps_, "StringGridInps"},
            {timers_, "StringGridTimers"},
            {actu_, "StringGridActu"},
            {outputs_, "GroupBox14"},
            {alarmOn_, "RadioButtonAlarmOn"},
            {alarmOff_, "RadioButtonAlarmOff"},
            {direct_, "RadioButtonDirect"},
            {inverse_, "RadioButtonInverse"},
            {motor_, "GroupBox17"},
            {motorVoltage_, "StaticTextMotorVoltage"},
            {change, "ButtonChange"},
            {profiles_, "GroupBox21"},
            {save, "ButtonSave"},
            {saveFile, "ButtonSaveProfile"},
            {loadFile, "ButtonLoadProfile"},
            {compare, "ButtonCompareProfile"},
            {showLink, "ButtonShowConnect"}});
}

void MainPage::bindTables(ParameterTables& tables) {
  // Each grid gets its own binder, parented to the grid, and setEditable lets typed values reach
  // the core's tables.
  for (auto [grid, id] :
       {std::pair{inps_, ParameterTables::Inps}, std::pair{timers_, ParameterTables::Timers},
        std::pair{actu_, ParameterTables::Actu}})
    (new ParameterGrid(grid, tables, id))->setEditable();
}

// Relies on the layout the constructor gave profiles_.
void MainPage::addProfileBar(QWidget* bar) { profiles_->layout()->addWidget(bar); }

// Only the label is greyed, and its text stays as showChoices last set it.
void MainPage::showLive(bool live) { motorVoltage_->setEnabled(live); }

// Visibility is set afresh on every call, so a module with other firmware hides what an earlier
// one showed. The captions are read only when the output group is shown.
void MainPage::showFirmwareGroups(int version, const SettingsStore& mem) {
  outputs_->setVisible(firmware::hasOutputLogic(version));
  motor_->setVisible(firmware::hasMotorVoltage(version));
  if (!firmware::hasOutputLogic(version)) return;
  const QString section = QStringLiteral("main_outs");
  // The keys are crossed with the order of the buttons: n2 captions the "on" radio and n1 the
  // "off" one, n4 direct and n3 inverse.
  alarmOn_->setText(
      mem.readString(section, QStringLiteral("n2"), QStringLiteral("alarm relay on by alarm")));
  alarmOff_->setText(
      mem.readString(section, QStringLiteral("n1"), QStringLiteral("alarm relay off by alarm")));
  direct_->setText(
      mem.readString(section, QStringLiteral("n4"), QStringLiteral("motor output normal")));
  inverse_->setText(
      mem.readString(section, QStringLiteral("n3"), QStringLiteral("motor output inverse")));
}

// Checking one radio of a pair unchecks its partner through the pair's exclusive group, and
// setChecked emits no clicked, so this never loops back into choicesEdited.
void MainPage::showChoices(bool alarmOn, bool direct, const QString& motorVoltage) {
  (alarmOn ? alarmOn_ : alarmOff_)->setChecked(true);
  (direct ? direct_ : inverse_)->setChecked(true);
  motorVoltage_->setText(motorVoltage);
}

void MainPage::showEvent(QShowEvent* event) {
  // The base handler runs first, so the widget is already shown when listeners react to shown().
  QWidget::showEvent(event);
  // A window restored from the task bar does not count as choosing the tab.
  if (!event->spontaneous()) emit shown();
}
