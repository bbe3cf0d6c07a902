/*
 * Builds the error page: one two-column grid from ParameterGrid::makeGrid inside a group capped at
 * 420 pixels wide, which bindTables hands to a ParameterGrid that paints the error values as
 * lamps.
 */
#include "params/ui/ErrorsPage.h"

#include <QGroupBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/ui/FormNames.h"
#include "params/ui/ParameterGrid.h"

ErrorsPage::ErrorsPage(QWidget* parent) : QWidget(parent) {
  auto* group = new QGroupBox(QStringLiteral("Ошибки"), this);
  errors_ = ParameterGrid::makeGrid(group);
  errors_->setColumnWidth(0, 300);
  auto* inner = new QVBoxLayout(group);
  inner->addWidget(errors_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  group->setMaximumWidth(420);
  nameForm({{this, "TabSheetFirm"}, {errors_, "StringGridErrors"}});
}

void ErrorsPage::bindTables(ParameterTables& tables, std::function<bool()> online) {
  // The binder is a QObject child of the grid, so it is deleted with the grid and needs no owner
  // here.
  new ParameterGrid(errors_, tables, ParameterTables::Errors,
                    ParameterGrid::Lamp::NonZeroRedWhileOnline, std::move(online));
}
