#include "app/ui/GuideLauncher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTabWidget>

#include "app/ui/GuideSections.h"
#include "app/ui/GuideWindow.h"
#include "app/ui/MainWindow.h"

GuideLauncher::GuideLauncher(MainWindow* window) : QObject(window), window_(window) {
  // Every key press of the program passes here first: F1 reaches it from a modal dialog too,
  // which a shortcut of the main window would not.
  qApp->installEventFilter(this);
}

GuideWindow* GuideLauncher::guideWindow() const { return guide_; }

bool GuideLauncher::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || key->isAutoRepeat())
    return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  QWidget* front = QApplication::activeModalWidget();
  if (!front) front = widget->window();
  if (front == guide_ || !belongsHere(front)) return false;
  openFor(front);
  return true;
}

// The main window, a window or dialog it owns, or one with no owner (a message box asked for
// before the window exists); another main window's are its own launcher's.
bool GuideLauncher::belongsHere(QWidget* window) const {
  for (QWidget* w = window; w; w = w->parentWidget())
    if (w == window_) return true;
  return !qobject_cast<MainWindow*>(window) && !window->parentWidget();
}

QString GuideLauncher::sectionFor(QWidget* front) const {
  for (QWidget* w = front; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
    if (w == window_) {
      if (QWidget* page = window_->pages()->currentWidget()) {
        const QString tab = guidesections::anchorFor(page->objectName());
        if (!tab.isEmpty()) return tab;
      }
    }
    const QString anchor = guidesections::anchorFor(w->objectName());
    if (!anchor.isEmpty()) return anchor;
    if (qobject_cast<QMessageBox*>(w)) return QString::fromLatin1(guidesections::kMessages);
  }
  return QString::fromLatin1(guidesections::kTop);
}

void GuideLauncher::openFor(QWidget* front) {
  if (!front) front = window_;
  const QString section = sectionFor(front);
  if (!guide_) guide_ = new GuideWindow(window_);
  // In front of a modal dialog the guide must be modal too, or the dialog would block it; it
  // goes back to an ordinary window when opened from the main window.
  const Qt::WindowModality modality =
      QApplication::activeModalWidget() && QApplication::activeModalWidget() != guide_
          ? Qt::ApplicationModal
          : Qt::NonModal;
  if (guide_->windowModality() != modality) {
    guide_->hide();
    guide_->setWindowModality(modality);
  }
  guide_->showSection(section);
  guide_->show();
  guide_->raise();
  guide_->activateWindow();
}
