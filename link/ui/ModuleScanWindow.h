#pragma once

#include <QMap>
#include <QWidget>
#include <memory>
#include <vector>

#include "link/LinkContext.h"
#include "link/ModuleScan.h"
#include "link/ModuleScanJob.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "Поиск модулей": finds modules whose address or line settings nobody wrote down. The search
// itself (ModuleScan) runs on the worker as one job, in place of the poll passes, and ends with
// the window: a search nobody sees would hold the worker. This window sets its plan, shows its
// progress and what answered, and "Использовать" makes the chosen
// module the program's: its address and line settings go into mem.ini's [connect] as the link
// settings dialog puts them, and the poll cycle reopens the port with them.
class ModuleScanWindow : public QWidget {
  Q_OBJECT
 public:
  explicit ModuleScanWindow(const LinkContext& link, QWidget* parent = nullptr);
  ~ModuleScanWindow() override;

  QSpinBox* firstAddress() const { return first_; }
  QSpinBox* lastAddress() const { return last_; }
  QCheckBox* speedBox(int index) const { return speeds_[size_t(index)]; }
  QPushButton* startButton() const { return start_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* useButton() const { return use_; }
  QProgressBar* progressBar() const { return progress_; }
  QLabel* stateLabel() const { return state_; }
  QTableWidget* table() const { return table_; }
  const std::vector<FoundModule>& found() const { return found_; }
  bool running() const { return running_; }

  // The bench modules on the line (their addresses and names, "R16" and "D8R4"): their rows
  // say so and cannot be used as the program's module.
  void setBenchModules(const QMap<uint8_t, QString>& names) { benchModules_ = names; }

  void start();
  // "Стоп"; closing the window in any way stops the search as well.
  void stop();
  // Puts the module of the selected row into mem.ini; false when no row is chosen.
  bool useSelected();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showEvents();
  void addFound(const FoundModule& m);
  void showProgress(int done, int total, uint32_t leftMs);
  void finished(ModuleScan::Outcome outcome);
  void setRunning(bool running);

  LinkContext link_;
  std::shared_ptr<ModuleScanJob> job_;
  std::vector<FoundModule> found_;
  bool running_ = false;
  QSpinBox* first_ = nullptr;
  QSpinBox* last_ = nullptr;
  std::vector<QCheckBox*> speeds_;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* use_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* state_ = nullptr;
  QLabel* refused_ = nullptr;
  QTableWidget* table_ = nullptr;
  QMap<uint8_t, QString> benchModules_;
};
