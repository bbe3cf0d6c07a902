/*
 * Builds the production-test page: a bench row with the tool bar and the supply and reset buttons,
 * a settings panel of numeric edits grouped into inputs, outputs and motor with the output codes
 * table, the result grid under the serial, operator and run buttons, and the diagram plot with its
 * value chooser. The page only builds and exposes widgets. It forwards the user's choice of
 * diagram value, the plot checkbox and its own showing as signals. settingsPanel fills edits_ by
 * TestSettings::Edit and creates codes_, so it must run before nameForm names codes_.
 * showStepProgress sets the progress text and turns it red on alarm.
 */
#include "bench/ui/TestPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "bench/ui/ResultGridView.h"
#include "core/ui/ChoiceList.h"
#include "core/ui/FormNames.h"
#include "operation/ui/DiagramPlot.h"

namespace {

// Creates a push button owned by `parent`, with `name` as its object name for lookup by name.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

}  // namespace

TestPage::TestPage(DiagramState& diagram, QWidget* parent) : QWidget(parent) {
  benchToolBar_ = new QToolBar(this);
  v24_ = button(this, "Button24V", QStringLiteral("24В"));
  v220_ = button(this, "Button220V", QStringLiteral("220В"));
  reset_ = button(this, "ButtonReset", QStringLiteral("Сброс"));
  auto* benchRow = new QHBoxLayout;
  benchRow->addWidget(benchToolBar_);
  benchRow->addWidget(v24_);
  benchRow->addWidget(v220_);
  benchRow->addWidget(reset_);
  benchRow->addStretch(1);

  // ResultGridView::makeGrid sets up the grid's columns, hidden header row and strip painter, and
  // names it StringGridTest.
  results_ = ResultGridView::makeGrid(this);
  serial_ = new QLineEdit(this);
  serial_->setPlaceholderText(QStringLiteral("можно оставить пустым"));
  operator_ = new QLineEdit(this);
  operator_->setPlaceholderText(QStringLiteral("фамилия"));
  start_ = button(this, "ButtonStart", QStringLiteral("Старт"));
  stop_ = button(this, "ButtonStop", QStringLiteral("Стоп"));
  protocols_ = button(this, "ButtonProtocols", QStringLiteral("Протоколы"));
  // The unit and who tests it on a row of their own, wide enough to read what was typed; the
  // run's buttons under them.
  for (QLineEdit* edit : {serial_, operator_})
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("Иванова А. С.__")));
  auto* unitRow = new QHBoxLayout;
  unitRow->addWidget(new QLabel(QStringLiteral("Заводской номер"), this));
  unitRow->addWidget(serial_, 1);
  unitRow->addWidget(new QLabel(QStringLiteral("Оператор"), this));
  unitRow->addWidget(operator_, 1);
  auto* runRow = new QHBoxLayout;
  runRow->addWidget(start_);
  runRow->addWidget(stop_);
  runRow->addStretch(1);
  runRow->addWidget(protocols_);
  stepProgress_ = new QLabel(this);
  auto* resultsColumn = new QVBoxLayout;
  resultsColumn->addLayout(unitRow);
  resultsColumn->addLayout(runRow);
  resultsColumn->addWidget(stepProgress_);
  resultsColumn->addWidget(results_, 1);

  // The plot draws the Test plot of `diagram` and is kept at least 180 pixels high.
  plotDiag_ = new DiagramPlot(diagram, DiagramState::Test, this);
  plotDiag_->setMinimumHeight(180);
  testDiag_ = new QComboBox(this);
  // The combo stays wide enough for 24 characters, whatever names it holds.
  testDiag_->setMinimumContentsLength(24);
  diagByTest_ = new QCheckBox(QStringLiteral("Диагр"), this);
  auto* plotRow = new QHBoxLayout;
  plotRow->addWidget(testDiag_);
  plotRow->addWidget(diagByTest_);
  // activated fires only on the user's choice, so filling the list through showDiagramValueNames
  // does not emit diagramValueChosen.
  connect(testDiag_, &QComboBox::activated, this,
          [this](int i) { emit diagramValueChosen(i, testDiag_->itemText(i)); });
  connect(diagByTest_, &QCheckBox::toggled, this, &TestPage::diagramByTestToggled);
  plotRow->addStretch(1);

  auto* middle = new QHBoxLayout;
  // settingsPanel must run before the nameForm call below because it creates codes_, which
  // nameForm reads.
  middle->addWidget(settingsPanel());
  middle->addLayout(resultsColumn, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(benchRow);
  // The settings and results take three parts of the height and the plot two.
  layout->addLayout(middle, 3);
  layout->addWidget(plotDiag_, 2);
  layout->addLayout(plotRow);

  // Gives object names to the page and to the widgets that were created without one.
  nameForm({{this, "TabSheetTest"},
            {benchToolBar_, "ToolBar2"},
            {serial_, "EditSerial"},
            {operator_, "EditOperator"},
            {stepProgress_, "StaticTextStep"},
            {plotDiag_, "PlotDiag"},
            {testDiag_, "ComboBoxTestDiag"},
            {diagByTest_, "CheckBoxDiagByTest"},
            {codes_, "StringGridCodes"}});
}

QWidget* TestPage::settingsPanel() {
  using E = TestSettings::Edit;
  auto* panel = new QWidget(this);
  // Each edit goes into edits_ at its enum's index, which edit() on the page reads back. Its
  // object name comes from the settings field table.
  const auto edit = [&](E e) {
    auto* line = new QLineEdit(panel);
    line->setObjectName(QLatin1String(TestSettings::field(e).objectName));
    line->setMaximumWidth(80);
    // Room for five digits and the frame: times run to tens of thousands of milliseconds.
    line->setMinimumWidth(line->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    edits_[size_t(e)] = line;
    return line;
  };
  // Builds a group box with one form row per setting, each labelled from the field table.
  const auto group = [&](const QString& title, std::initializer_list<E> rows) {
    auto* box = new QGroupBox(title, panel);
    auto* form = new QFormLayout(box);
    for (const E e : rows) form->addRow(QString::fromUtf8(TestSettings::field(e).label), edit(e));
    return box;
  };
  QGroupBox* inputs =
      group(QStringLiteral("Дискретные входы"), {E::DiCycles, E::Time1, E::Time0, E::DICount});
  QGroupBox* outputs =
      group(QStringLiteral("Дискретные выходы"), {E::DoCycles, E::DoTime1, E::DoTime0, E::DoCount});
  // The codes table has two columns and no rows, and sits in the outputs group under its edits.
  codes_ = new QTableWidget(0, 2, outputs);
  codes_->horizontalHeader()->hide();
  codes_->verticalHeader()->hide();
  codes_->horizontalHeader()->setStretchLastSection(true);
  codes_->setMaximumHeight(110);
  // The cast holds because group() gave every box a QFormLayout.
  static_cast<QFormLayout*>(outputs->layout())->addRow(codes_);
  QGroupBox* motor =
      group(QStringLiteral("Мотор"), {E::MTCycles, E::MotTime, E::OvCycles, E::OvTime, E::OvRms,
                                      E::OvTimeout, E::ShortCycles, E::BeforeShortTime});
  currentWindow_ = button(panel, "ButtonCurrentWindow", QStringLiteral("Токи"));
  steps_ = button(panel, "ButtonSteps", QStringLiteral("Шаги"));
  auto* dialogs = new QHBoxLayout;
  dialogs->addWidget(currentWindow_);
  dialogs->addWidget(steps_);

  auto* column = new QVBoxLayout(panel);
  // Zero margins keep the panel aligned with the result column next to it.
  column->setContentsMargins(0, 0, 0, 0);
  auto* groups = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(inputs);
  left->addWidget(outputs);
  // The stretches hold the groups at the top when the page is taller than they need.
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(motor);
  right->addLayout(dialogs);
  right->addStretch(1);
  groups->addLayout(left);
  groups->addLayout(right);
  column->addLayout(groups);
  return panel;
}

void TestPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  emit shown();
}

void TestPage::showDiagramValueNames(const QStringList& names, int index) {
  showChoiceList(testDiag_, names, index);
}

void TestPage::showStepProgress(const QString& text, bool alarm) {
  stepProgress_->setText(text);
  if (!alarm) {
    // A default QPalette brings back the normal window colours after an alarm.
    stepProgress_->setPalette(QPalette());  // the window's own colours again
    return;
  }
  // Only the text colour changes; the label's other colours are kept.
  QPalette red = stepProgress_->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  stepProgress_->setPalette(red);
}
