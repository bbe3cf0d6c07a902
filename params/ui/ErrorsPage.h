#pragma once

#include <QWidget>
#include <functional>

class ParameterTables;
class QTableWidget;

// The page "Ошибки": the module's error flags as lamps.
class ErrorsPage : public QWidget {
  Q_OBJECT
 public:
  explicit ErrorsPage(QWidget* parent = nullptr);
  // Keeps the lamps in step with the core's error table; a lamp is lit only while `online`.
  void bindTables(ParameterTables& tables, std::function<bool()> online);

 private:
  QTableWidget* errors_;
};
