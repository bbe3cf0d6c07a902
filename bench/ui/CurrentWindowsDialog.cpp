/*
 * A modal dialog that edits the current windows stored in tp.ini, one profile at a time. Each show
 * reselects the stored profile and refills the grid. Picking another profile refills the grid from
 * that profile without saving. Save collects every grid row, refuses them all with a message when
 * validation fails, and otherwise writes them under the selected profile.
 */
#include "bench/ui/CurrentWindowsDialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "bench/BenchKeys.h"
#include "bench/CurrentWindows.h"
#include "core/SettingsStore.h"
#include "core/ui/FormNames.h"
#include "core/ui/MessageBoxes.h"

CurrentWindowsDialog::CurrentWindowsDialog(SettingsStore& tp, QWidget* parent)
    : QDialog(parent), tp_(tp) {
  setWindowTitle(QStringLiteral("Дополнительные параметры"));
  setModal(true);

  auto* group = new QGroupBox(QStringLiteral("Токовые окна"), this);
  curProf_ = new QComboBox(group);
  curProf_->addItems({QStringLiteral("Точный"), QStringLiteral("Грубый")});
  save_ = new QPushButton(QStringLiteral("Сохранить"), group);
  grid_ = new QTableWidget(1, 2, group);
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setDefaultSectionSize(200);
  grid_->verticalHeader()->setDefaultSectionSize(24);
  // Room for two 200-pixel columns and eight 24-pixel rows plus margins: 424 by 198 pixels.
  grid_->setMinimumSize(2 * 200 + 24, 8 * 24 + 6);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Профиль"), group));
  top->addWidget(curProf_);
  top->addStretch(1);
  top->addWidget(save_);
  auto* inner = new QVBoxLayout(group);
  inner->addLayout(top);
  inner->addWidget(grid_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  // The dialog takes its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // activated fires only on the user's choice, so setCurrentIndex in showStoredWindows does not
  // trigger a second load.
  connect(curProf_, &QComboBox::activated, this, &CurrentWindowsDialog::showProfileWindows);
  connect(save_, &QPushButton::clicked, this, &CurrentWindowsDialog::saveWindows);

  nameForm({{this, "FormCurrentWindow"},
            {curProf_, "ComboBoxCurProf"},
            {save_, "ButtonSave"},
            {grid_, "StringGridTok"}});
}

void CurrentWindowsDialog::showEvent(QShowEvent* event) {
  showStoredWindows();
  QDialog::showEvent(event);
}

void CurrentWindowsDialog::showStoredWindows() {
  const int profile = tp_.readInteger(benchkeys::kCurrentWindowProfile);
  // Any stored value other than 1 shows profile 0.
  curProf_->setCurrentIndex(profile == 1 ? 1 : 0);
  loadGrid();
}

void CurrentWindowsDialog::showProfileWindows() { loadGrid(); }

void CurrentWindowsDialog::loadGrid() {
  const QVector<currentwindows::Row> rows = currentwindows::load(tp_, curProf_->currentIndex());
  grid_->clearContents();
  // At least one row stays, so an empty profile still has a blank row to type into.
  grid_->setRowCount(std::max<int>(1, int(rows.size())));
  for (int r = 0; r < rows.size(); ++r) {
    grid_->setItem(r, 0, new QTableWidgetItem(rows[r].key));
    grid_->setItem(r, 1, new QTableWidgetItem(rows[r].value));
  }
}

void CurrentWindowsDialog::saveWindows() {
  QVector<currentwindows::Row> rows;
  for (int r = 0; r < grid_->rowCount(); ++r) {
    const QTableWidgetItem* key = grid_->item(r, 0);
    const QTableWidgetItem* value = grid_->item(r, 1);
    // Cells with no item are saved as empty text, so validate sees every row, blank ones included.
    rows.append({key ? key->text() : QString(), value ? value->text() : QString()});
  }
  if (const std::optional<QString> refused = currentwindows::validate(rows)) {
    showMessageBox(this, QMessageBox::Critical, QStringLiteral("Ошибка"), *refused);
    return;
  }
  // The rows are written under the profile now in the combo box, not necessarily the stored one.
  if (!currentwindows::save(tp_, curProf_->currentIndex(), rows))
    showMessageBox(this, QMessageBox::Critical, QStringLiteral("Ошибка"), tp_.saveFailureText());
}
