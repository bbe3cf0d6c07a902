/*
 * Builds the traffic window over the BusMonitor model: a row of controls, the table behind a proxy
 * that tints failed rows, and a counters label. The controls write straight to the model (pause,
 * clear, failures-only filter, address filter, save). The model's signals redraw the counters,
 * refill the address list and scroll the table. The widgets must exist before connectControls
 * runs, since it connects to each of them and to the table's scroll bar.
 */
#include "link/ui/BusMonitorWindow.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "core/ui/FormNames.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/RussianInterface.h"
#include "link/BusMonitor.h"

namespace {

// The rows of failed exchanges in dark red, so a fault stands out in a scrolling table.
class FailureTint : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // The foreground is taken from the source row's FailedRole. An empty QVariant leaves the style's
  // own colour, and every other role passes through unchanged.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::ForegroundRole)
      return QIdentityProxyModel::data(index, BusMonitor::FailedRole).toBool()
                 ? QVariant(QColor(Qt::darkRed))
                 : QVariant();
    return QIdentityProxyModel::data(index, role);
  }
};

// Widths that fit the longest text of each column at the default font, so nothing is measured
// per row (a 20,000-row table would pay for it at every batch).
constexpr int kColumnChars[BusMonitor::kColumnCount] = {12, 5, 11, 8, 8, 7, 16, 26, 20, 8};

}  // namespace

// The table's scroll bar still moves while the children go: its handler must not reach a
// window that is no longer whole.
BusMonitorWindow::~BusMonitorWindow() { table_->verticalScrollBar()->disconnect(this); }

BusMonitorWindow::BusMonitorWindow(BusMonitor& monitor, QWidget* parent)
    : QWidget(parent, Qt::Window), monitor_(monitor) {
  setWindowTitle(QStringLiteral("Обмен"));
  counters_ = new QLabel(this);
  counters_->setWordWrap(true);
  counters_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(createControls());
  // Stretch factor 1 gives the table all spare height.
  layout->addWidget(createTable(), 1);
  layout->addWidget(counters_);
  connectControls();

  fillAddresses();
  showCounters();
  // This is set after the connections, so a checked state fires toggled, which hands the model the
  // pause it already has.
  pause_->setChecked(monitor_.paused());
  resize(1280, 640);

  nameForm({{this, "FormTraffic"},
            {counters_, "LabelCounters"},
            {pause_, "ButtonPause"},
            {clear_, "ButtonClear"},
            {address_, "ComboAddress"},
            {failuresOnly_, "CheckFailuresOnly"},
            {save_, "ButtonSave"},
            {table_, "TableTraffic"}});
}

QLayout* BusMonitorWindow::createControls() {
  pause_ = new QPushButton(QStringLiteral("Пауза"), this);
  pause_->setCheckable(true);
  clear_ = new QPushButton(QStringLiteral("Очистить"), this);
  auto* addressLabel = new QLabel(QStringLiteral("Адрес:"), this);
  address_ = new QComboBox(this);
  // The combo widens to fit the address texts as they are refilled.
  address_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  addressLabel->setBuddy(address_);
  failuresOnly_ = new QCheckBox(QStringLiteral("Только ошибки"), this);
  save_ = new QPushButton(QStringLiteral("Сохранить..."), this);

  auto* controls = new QHBoxLayout;
  controls->addWidget(pause_);
  controls->addWidget(clear_);
  controls->addSpacing(12);
  controls->addWidget(addressLabel);
  controls->addWidget(address_);
  controls->addWidget(failuresOnly_);
  controls->addStretch(1);
  controls->addWidget(save_);
  return controls;
}

QTableView* BusMonitorWindow::createTable() {
  auto* tint = new FailureTint(this);
  tint->setSourceModel(&monitor_);
  table_ = new QTableView(this);
  table_->setModel(tint);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setWordWrap(false);
  table_->setAlternatingRowColors(true);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Every row is given one fixed height of font height plus 4 pixels, so no row is measured.
  table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  QHeaderView* header = table_->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(true);
  // Widths are counted in digit widths. For example, a 12-character column at a 7-pixel '0' is 12
  // × 7 + 12 = 96 pixels.
  const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  for (int c = 0; c < BusMonitor::kColumnCount; ++c)
    table_->setColumnWidth(c, kColumnChars[c] * charWidth + 12);
  // The attempt beside the count and the result last, taking the rest of the width: the long
  // values and bytes are cut short (their tool tips hold them whole), the result never.
  header->moveSection(header->visualIndex(BusMonitor::Attempt),
                      header->visualIndex(BusMonitor::Values));
  return table_;
}

void BusMonitorWindow::connectControls() {
  connect(pause_, &QPushButton::toggled, this, [this](bool on) { monitor_.setPaused(on); });
  connect(clear_, &QPushButton::clicked, this, [this] { monitor_.clear(); });
  connect(failuresOnly_, &QCheckBox::toggled, this,
          [this](bool on) { monitor_.setFailuresOnly(on); });
  // activated fires only on a user's choice, not on the setCurrentIndex in fillAddresses, so a
  // refill never re-sends the filter. The "все" item carries no data, so its invalid QVariant
  // becomes nullopt: no address filter.
  connect(address_, &QComboBox::activated, this, [this] {
    const QVariant data = address_->currentData();
    monitor_.setAddressFilter(data.isValid() ? std::optional(uint8_t(data.toInt())) : std::nullopt);
  });
  connect(save_, &QPushButton::clicked, this, &BusMonitorWindow::saveFrames);
  connect(&monitor_, &BusMonitor::countersChanged, this, &BusMonitorWindow::showCounters);
  connect(&monitor_, &BusMonitor::addressesChanged, this, &BusMonitorWindow::fillAddresses);
  // The table follows new rows while the user looks at its end, and stays put otherwise.
  QScrollBar* bar = table_->verticalScrollBar();
  // At the end exactly, value equals maximum. A table shorter than the view has maximum 0, so it
  // keeps following.
  connect(bar, &QScrollBar::valueChanged, this,
          [this, bar](int value) { followTail_ = value >= bar->maximum(); });
  connect(&monitor_, &BusMonitor::rowsInserted, this, [this] {
    // A hidden window is not scrolled.
    if (followTail_ && isVisible()) table_->scrollToBottom();
  });
}

void BusMonitorWindow::fillAddresses() {
  // The chosen address is kept by its data across the refill. If that address is gone, findData
  // gives -1 and std::max falls back to "все" at index 0.
  const QVariant current = address_->currentData();
  address_->clear();
  address_->addItem(QStringLiteral("все"));
  for (uint8_t a : monitor_.addresses()) address_->addItem(monitor_.addressText(a), int(a));
  const int index = current.isValid() ? address_->findData(current) : 0;
  address_->setCurrentIndex(std::max(index, 0));
}

void BusMonitorWindow::showCounters() {
  QString text = monitor_.countersText(QStringLiteral("\n"));
  // The skipped count is shown only while paused.
  if (monitor_.paused())
    text += QStringLiteral("\nПауза: пропущено кадров: %1").arg(monitor_.skippedWhilePaused());
  counters_->setText(text);
}

void BusMonitorWindow::saveFrames() {
  QFileDialog dialog(this, QStringLiteral("Сохранить..."), QDir::currentPath());
  dialog.setObjectName(QStringLiteral("SaveDialogTraffic"));
  prepareFileDialog(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("Текстовые файлы (*.txt)"));
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  // A cancelled dialog, or one with no file chosen, saves nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  saveTo(dialog.selectedFiles().constFirst());
}

bool BusMonitorWindow::saveTo(const QString& path) {
  QString error;
  // save fills error on failure; it is shown with the path in native form.
  if (monitor_.save(path, &error)) return true;
  showMessageBox(
      this, QMessageBox::Critical, QStringLiteral("Ошибка"),
      QStringLiteral("Файл %1 не сохранён: %2").arg(QDir::toNativeSeparators(path), error));
  return false;
}
