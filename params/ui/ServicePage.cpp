/*
 * Builds the service page: four parameter grids and a checkable list of inversion items, each
 * wrapped in a captioned group box and laid out in three columns with a write button. The grids
 * stay empty until bindTables attaches ParameterGrid objects to them. The auto-reset and inversion
 * groups start hidden and appear only when showFirmwareGroups is told the firmware has them. User
 * check marks go out through inversionEdited as the whole array, while the two show methods block
 * the list's signals so values set by the program are not sent back as edits.
 */
#include "params/ui/ServicePage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/ui/FormNames.h"
#include "params/ui/ParameterGrid.h"

namespace {

// Moves content into a new box with its own vertical layout; the box gets parent but no place in a
// layout, so the caller must still add it to one.
QGroupBox* group(const QString& caption, QWidget* content, QWidget* parent) {
  auto* box = new QGroupBox(caption, parent);
  content->setParent(box);
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(content);
  return box;
}

}  // namespace

ServicePage::ServicePage(QWidget* parent) : QWidget(parent) {
  amps_ = ParameterGrid::makeGrid(this);
  debInpsParam_ = ParameterGrid::makeGrid(this);
  autoReset_ = ParameterGrid::makeGrid(this);
  debug_ = ParameterGrid::makeGrid(this);

  // Ten items from the start; identification only renames them.
  inversion_ = new QListWidget(this);
  // The items exist before identification, so showFirmwareGroups and showInversion can index
  // item(i) for every i below kInversionItems without checking.
  for (int i = 0; i < ParameterTables::kInversionItems; ++i) {
    auto* item = new QListWidgetItem(QString(), inversion_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // Any change to any item, a text change included, sends the full array of check states;
  // programmatic changes avoid this only because the show methods block the list's signals.
  connect(inversion_, &QListWidget::itemChanged, this, [this] {
    std::array<bool, ParameterTables::kInversionItems> checked{};
    for (int i = 0; i < ParameterTables::kInversionItems; ++i)
      checked[i] = inversion_->item(i)->checkState() == Qt::Checked;
    emit inversionEdited(checked);
  });

  QGroupBox* amps = group(QStringLiteral("Параметры усиления"), amps_, this);
  QGroupBox* service = group(QStringLiteral("Служебные параметры входов"), debInpsParam_, this);
  inversionGroup_ = group(QStringLiteral("Инверсия входов"), inversion_, this);
  autoResetGroup_ = group(QStringLiteral("Автоброс ошибки"), autoReset_, this);
  QGroupBox* debug = group(QStringLiteral("Отладочные параметры"), debug_, this);

  auto* save = new QPushButton(QStringLiteral("Записать параметры в модуль"), this);
  connect(save, &QPushButton::clicked, this, &ServicePage::writeRequested);

  // Stretch factors: gains get one part of the left column and the service parameters two; across
  // the page the left and debug columns get three parts each and the middle column two.
  auto* left = new QVBoxLayout;
  left->addWidget(amps, 1);
  left->addWidget(service, 2);
  auto* middle = new QVBoxLayout;
  middle->addWidget(inversionGroup_, 2);
  middle->addWidget(autoResetGroup_, 1);
  middle->addStretch(0);
  middle->addWidget(save);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 3);
  layout->addLayout(middle, 2);
  layout->addWidget(debug, 3);

  // Both optional groups start hidden; the empty name list is never read, because inversion is
  // false and the method returns early.
  showFirmwareGroups(false, false, {});

  nameForm({{this, "TabSheetService"},
            {amps_, "StringGridAmps"},
            {debInpsParam_, "StringGridDebInpsParam"},
            {autoReset_, "StringGridAutoReset"},
            {debug_, "StringGridDebug"},
            {inversion_, "CheckListBoxInversion"},
            {inversionGroup_, "GroupBoxInversion"},
            {autoResetGroup_, "GroupBox10"},
            {save, "ButtonSaveService"}});
}

void ServicePage::bindTables(ParameterTables& tables) {
  // The debug grid only shows values; the other three also take what the user types, through
  // setEditable.
  new ParameterGrid(debug_, tables, ParameterTables::Debug);
  for (auto [grid, id] : {std::pair{amps_, ParameterTables::Amps},
                          std::pair{debInpsParam_, ParameterTables::DebInpsParam},
                          std::pair{autoReset_, ParameterTables::AutoReset}})
    (new ParameterGrid(grid, tables, id))->setEditable();
}

void ServicePage::showFirmwareGroups(bool autoReset, bool inversion,
                                     const QStringList& inputNames) {
  autoResetGroup_->setVisible(autoReset);
  inversionGroup_->setVisible(inversion);
  // While the group is hidden, the item names are left as they were.
  if (!inversion) return;
  const QSignalBlocker quiet(inversion_);  // the check marks stay as they are
  // QStringList::value gives an empty string past the end, so a shorter name list blanks the
  // remaining items instead of failing.
  for (int i = 0; i < ParameterTables::kInversionItems; ++i)
    inversion_->item(i)->setText(inputNames.value(i));
}

void ServicePage::showInversion(const std::array<bool, ParameterTables::kInversionItems>& checked) {
  const QSignalBlocker quiet(inversion_);
  for (int i = 0; i < ParameterTables::kInversionItems; ++i)
    inversion_->item(i)->setCheckState(checked[i] ? Qt::Checked : Qt::Unchecked);
}

void ServicePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window restored from the task bar does not count as choosing the tab.
  if (!event->spontaneous()) emit shown();
}
