#pragma once

#include <QWidget>

#include "operation/OperationContext.h"

class DiagramPlot;
class QCheckBox;
class QComboBox;
class QLabel;

// The page "Диаграмма": one debug value of the module plotted against time during each motion.
class DiagramPage : public QWidget {
  Q_OBJECT
 public:
  explicit DiagramPage(const OperationContext& ctx, QWidget* parent = nullptr);

  DiagramPlot* plot() const { return plot_; }

  // The debug values the module has, `index` the one plotted: item i is debug register 256 + i.
  void showValueNames(const QStringList& names, int index);
  // "Очищать вручную", kept in mem.ini as measure/reset_diag.
  bool clearsManually() const;
  void setClearsManually(bool on);

 signals:
  // The user picked the debug value to plot.
  void valueChosen(int index, const QString& name);

 private:
  void resetDiagram();

  OperationContext ctx_;
  DiagramPlot* plot_;
  QCheckBox* drawing_;
  QComboBox* parsDiag_;
  QLabel* valueText_;
  QCheckBox* resetDiagManually_;
};
