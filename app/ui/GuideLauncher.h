#pragma once

#include <QObject>
#include <QPointer>

class GuideWindow;
class MainWindow;
class QWidget;

// Opens the guide at the section of what is in front: F1 in the main window or in any of its
// windows and dialogs (a modal one included), and the tool bar's "Справка". In front of the
// main window that is the tab shown; a message box leads to what the messages mean; a window
// the guide has no section of (a file or font dialog) to the section of the window it belongs
// to.
class GuideLauncher : public QObject {
  Q_OBJECT
 public:
  explicit GuideLauncher(MainWindow* window);

  // The anchor of the section for the window in front; the guide's start when it has none.
  QString sectionFor(QWidget* front) const;
  // Shows the guide at the section of `front` (the main window when none is given).
  void openFor(QWidget* front = nullptr);

  // The guide's window, once it has been opened.
  GuideWindow* guideWindow() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool belongsHere(QWidget* window) const;

  MainWindow* window_;
  QPointer<GuideWindow> guide_;
};
