// Every text of the main window is whole at the bench PCs' 1289x800, with the demo's names of
// inputs, timers and verdicts, and every verdict of the test results can be read in full at the
// window's minimum size.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "app/ui/MainWindow.h"
#include "app/ui/SidePanel.h"
#include "bench/ResultGrid.h"
#include "bench/ui/TestPage.h"
#include "sim/MemoryLine.h"
#include "sim/SimBus.h"
#include "support/ModalAnswerer.h"
#include "support/NamedWidget.h"
#include "support/WaitUntil.h"

namespace {

// Room a cell keeps beside its text: the margins and the focus frame.
constexpr int kCellPadding = 8;

// Whether `text` is whole in a cell of `width` in `row`: on one line, or, where the grid wraps
// its texts, on as many lines as the row is tall.
bool fits(const QTableWidget* table, const QString& text, int row, int width) {
  const QFontMetrics metrics = table->fontMetrics();
  if (metrics.horizontalAdvance(text) + kCellPadding <= width) return true;
  const QRect wrapped =
      metrics.boundingRect(QRect(0, 0, width - kCellPadding, 10000), Qt::TextWordWrap, text);
  return table->wordWrap() && wrapped.width() <= width - kCellPadding &&
         wrapped.height() <= table->rowHeight(row);
}

// The texts of `root` that do not fit where they are drawn, as "name: text" lines.
QStringList cutTexts(QWidget* root) {
  QStringList cut;
  const auto note = [&](const QWidget* w, const QString& text) {
    cut << QStringLiteral("%1 %2: %3")
               .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
  };
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root) || w->width() <= 0) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText)
        continue;
      const QString text = label->text();
      if (label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width())
        note(label, text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      if (!button->text().isEmpty() && button->width() < button->sizeHint().width())
        note(button, button->text());
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      if (group->fontMetrics().horizontalAdvance(group->title()) + 16 > group->width())
        note(group, group->title());
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
      for (int c = 0; c < table->columnCount(); ++c) {
        if (table->isColumnHidden(c)) continue;
        const int width = table->columnWidth(c);
        if (QTableWidgetItem* head = table->horizontalHeaderItem(c);
            head && table->horizontalHeader()->isVisible() &&
            table->horizontalHeader()->fontMetrics().horizontalAdvance(head->text()) +
                    kCellPadding >
                width)
          note(table, head->text());
        for (int r = 0; r < table->rowCount(); ++r) {
          const QTableWidgetItem* item = table->item(r, c);
          if (table->isRowHidden(r) || !item || item->text().isEmpty()) continue;
          if (!fits(table, item->text(), r, width)) note(table, item->text());
        }
      }
    }
  }
  return cut;
}

class TextsFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The demo's mem.ini on COM1, as the demo script writes it; the line stands in for the port.
    QFile demoMem(TARVIX_DEMO_MEM);
    ASSERT_TRUE(demoMem.open(QIODevice::ReadOnly));
    QByteArray mem = demoMem.readAll();
    mem.replace("[connect]", "[connect]\r\nport=COM1");
    QFile copy(dir_.filePath("mem.ini"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(mem);
    copy.close();
    ASSERT_TRUE(QFile::copy(TARVIX_DEMO_TP, dir_.filePath("tp.ini")));
    QFile(dir_.filePath("tp.ini")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    form_ = std::make_unique<MainWindow>(dir_.path(), std::make_unique<MemoryLine>(bus_, clock_),
                                         clock_);
    form_->setAccessLevelSource([] { return 2; });
    form_->show();
    ASSERT_TRUE(waitUntil([&] {
      QCoreApplication::processEvents();
      return form_->context().link.flags.moduleOnline &&
             form_->context().parameters.state.tables.firmware().built;
    }));
    // The longest verdicts the run writes.
    ResultGrid& grid = form_->context().bench.state.grid;
    grid.setStep(QStringLiteral("Тест перегрузки-220В-вперед-прогон 1"));
    grid.addTestResult(QStringLiteral("Ток 607 В ТОЧНОМ ОКНЕ (от 550 до 650 мА)"),
                       ResultGrid::Result::Passed);
    grid.setStep(QStringLiteral("Тест КЗ-220В-назад-прогон 1"));
    grid.addTestResult(QStringLiteral("АВАРИЯ ПО ПРЕПЯТСТВИЮ, ошибка 7: Перегрев привода"),
                       ResultGrid::Result::Failed);
  }

  void TearDown() override {
    if (form_) form_->close();
  }

  // The window at `size`, each page in turn: what does not fit.
  QStringList cutAt(QSize size) {
    form_->resize(size);
    QStringList cut;
    QTabWidget* pages = form_->pages();
    for (int i = 0; i < pages->count(); ++i) {
      if (!pages->isTabVisible(i)) continue;
      pages->setCurrentIndex(i);
      for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
      for (const QString& line : cutTexts(pages->widget(i)))
        cut << pages->tabText(i) + QStringLiteral(" / ") + line;
    }
    for (const QString& line : cutTexts(form_->statusBar()))
      cut << QStringLiteral("status / ") + line;
    for (const QString& line : cutTexts(form_->sidePanel()))
      cut << QStringLiteral("side / ") + line;
    return cut;
  }

  QTemporaryDir dir_;
  MessageBoxAnswerer boxes_{QMessageBox::Cancel};  // the main tab's question to reload
  VirtualClock clock_;
  SimBus bus_;
  std::unique_ptr<MainWindow> form_;
};

TEST_F(TextsFitTest, EveryTextIsWholeAtTheBenchScreenSize) {
  const QStringList cut = cutAt(QSize(1289, 800));
  EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
}

// At the smallest size a text may be wrapped or cut, but a verdict can always be read whole: in
// its cell or in its tool tip.
TEST_F(TextsFitTest, EveryVerdictCanBeReadAtTheMinimumSize) {
  form_->resize(form_->minimumSizeHint());
  form_->pages()->setCurrentWidget(form_->testPage());
  for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
  auto* results = named<QTableWidget>(*form_, "StringGridTest");
  int verdicts = 0;
  for (int r = 0; r < results->rowCount(); ++r) {
    const QTableWidgetItem* item = results->item(r, 1);
    if (results->isRowHidden(r) || !item || item->text().isEmpty()) continue;
    ++verdicts;
    const bool whole = fits(results, item->text(), r, results->columnWidth(1));
    EXPECT_TRUE(whole || item->toolTip() == item->text()) << item->text().toStdString();
  }
  EXPECT_EQ(verdicts, 2);
  // The status bar's version keeps its words.
  const QStringList status = cutTexts(form_->statusBar());
  EXPECT_TRUE(status.isEmpty()) << status.join('\n').toStdString();
}

}  // namespace
