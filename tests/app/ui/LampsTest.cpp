// The lamps and the indicator follow the core state.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

#include "app/AppContext.h"
#include "app/ui/MainWindow.h"
#include "app/ui/SidePanel.h"
#include "params/Identification.h"
#include "params/ui/ErrorsPage.h"
#include "params/ui/ParameterGrid.h"
#include "support/NamedWidget.h"

namespace {

// The three grids share one set of tables and differ only in their lamp rule. The error grid also
// asks the lambda whether the module is online.
TEST(Lamps, ColoursComeFromTheRegistersRead) {
  QTemporaryDir dir;
  ParameterTables tables;
  QTableWidget inputs, outputs, errors;
  bool online = true;
  ParameterGrid in(&inputs, tables, ParameterTables::DigInputs, ParameterGrid::Lamp::NonZeroLime);
  ParameterGrid out(&outputs, tables, ParameterTables::DigOutputs, ParameterGrid::Lamp::Bit0Red);
  // The lambda captures `online` by reference, so setting it false below changes the next
  // lampColour result without a new read.
  ParameterGrid err(&errors, tables, ParameterTables::Errors,
                    ParameterGrid::Lamp::NonZeroRedWhileOnline, [&] { return online; });
  // Every table gets the same words: row 0 holds 2 and row 1 holds 0.
  const uint16_t values[] = {2, 0};
  tables.setStructure(ParameterTables::DigInputs, "", 16, 2, {"a", "b"});
  tables.setStructure(ParameterTables::DigOutputs, "", 128, 2, {"a", "b"});
  tables.setStructure(ParameterTables::Errors, "", 48, 2, {"a", "b"});
  tables.storeRead(ParameterTables::DigInputs, values, 2);
  tables.storeRead(ParameterTables::DigOutputs, values, 2);
  tables.storeRead(ParameterTables::Errors, values, 2);

  const QColor grey(160, 160, 160);
  EXPECT_EQ(in.lampColour(0), QColor(0, 255, 0));  // any non-zero input lights
  EXPECT_EQ(in.lampColour(1), grey);
  // 2 is binary 10, so bit 0 is clear and the output lamp stays grey, while the cell text reads
  // "0".
  EXPECT_EQ(out.lampColour(0), grey);  // 2 has bit 0 clear
  EXPECT_EQ(tables.cellText(ParameterTables::DigOutputs, 0), "0");
  EXPECT_EQ(err.lampColour(0), QColor(255, 0, 0));
  online = false;
  EXPECT_FALSE(err.lampColour(0).isValid());  // offline: the cell shows its text ("---")
}

TEST(Lamps, WindowShowsTheTablesAndTheIndicator) {
  QTemporaryDir dir;
  MainWindow form(dir.path());
  AppContext& core = form.context();
  core.parameters.state.tables.setStructure(ParameterTables::DigInputs, "", 16, 17,
                                            QStringList(17, "in"));
  // Only the first element is 1; the other sixteen are zero.
  const uint16_t values[17] = {1};
  core.parameters.state.tables.storeRead(ParameterTables::DigInputs, values, 17);
  core.link.flags.moduleOnline = true;
  core.link.status.setText(StatusLine::Link, "МОДУЛЬ НА СВЯЗИ");
  QCoreApplication::processEvents();
  QTableWidget* grid = named<QTableWidget>(*form.sidePanel(), "StringGridDigInputs");
  ASSERT_EQ(grid->rowCount(), 17);
  EXPECT_EQ(grid->item(0, 1)->text(), "1");
  EXPECT_EQ(form.statusPanel(0)->text(), "МОДУЛЬ НА СВЯЗИ");
  // The errors grid has 12 rows before any structure is announced.
  EXPECT_EQ(named<QTableWidget>(*form.errorsPage(), "StringGridErrors")->rowCount(),
            12);  // built empty at start
}

}  // namespace
