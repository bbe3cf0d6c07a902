/*
 * Runs the four profile buttons of the main window. A left click loads the parameter file named
 * for that button in prof.ini into the parameters and, if the load succeeds, asks the worker to
 * write them into the module. A right-button release, caught by the event filter, records the
 * button and opens the popup menu. The popup's item opens ProfileButtonDialog for the recorded
 * button and saves its name and file back to prof.ini. All four buttons share one width, which
 * grows with the font and with the longest caption.
 */
#include "operation/ui/ProfileBar.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Prompter.h"
#include "core/SessionJournal.h"
#include "core/SettingsStore.h"
#include "core/ui/FormNames.h"
#include "link/WorkerActivity.h"
#include "link/WorkerCommands.h"
#include "link/ui/WorkerBusyControls.h"
#include "operation/ui/ProfileButtonDialog.h"
#include "params/ParameterFile.h"
#include "params/ParameterState.h"

namespace {

// Title of the error messages shown when a profile can't be loaded.
const QString kError = QStringLiteral("Ошибка");
// prof.ini: section profN holds button N's caption (name) and parameter file (path). The
// caption the button shows and the one the dialog offers are the same, so keeping the dialog's
// text never renames the button.
const QString kName = QStringLiteral("name");
const QString kPath = QStringLiteral("path");

// Section of button n: section(3) is "prof3".
QString section(int n) { return QStringLiteral("prof%1").arg(n); }
// Caption of a button with no name stored: defaultName(2) is "Профиль 2"; it is also the dialog's
// title.
QString defaultName(int n) { return QStringLiteral("Профиль ") + QString::number(n); }

}  // namespace

ProfileBar::ProfileBar(const ParameterContext& params, SettingsStore& prof, QWidget* parent)
    : QWidget(parent), params_(params), prof_(prof) {
  toolBar_ = new QToolBar(this);
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);

  popupMenu_ = new QMenu(this);
  configureAction_ = popupMenu_->addAction(QStringLiteral("Настройка кнопки загрузки профиля"));
  connect(configureAction_, &QAction::triggered, this, &ProfileBar::configureClicked);

  for (int i = 0; i < kButtons; ++i) {
    auto* button = new QToolButton(toolBar_);
    // Buttons 1 to 4 get the names ToolButton17 to ToolButton20.
    button->setObjectName(QStringLiteral("ToolButton%1").arg(17 + i));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The popup opens on the release of the right button, from profileButtonReleased.
    button->setContextMenuPolicy(Qt::PreventContextMenu);
    // The filter sees the buttons' mouse releases, which eventFilter passes on to
    // profileButtonReleased.
    button->installEventFilter(this);
    connect(button, &QToolButton::clicked, this, [this, button] { profileButtonClicked(button); });
    toolBar_->addWidget(button);
    buttons_[i] = button;
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(toolBar_);

  form_ = new ProfileButtonDialog(this);
  captionProfileButtons();
  // The four buttons are tied to the worker's activity here.
  disableWhileWorkerBusy(params_.link.activity, this, {buttons_.begin(), buttons_.end()});

  nameForm({{this, "ProfileBar"},
            {toolBar_, "ToolBar3"},
            {popupMenu_, "PopupMenu1"},
            {configureAction_, "N1"}});
}

void ProfileBar::captionProfileButtons() {
  for (int n = 1; n <= kButtons; ++n)
    profileButton(n)->setText(prof_.readString(section(n), kName, defaultName(n)));
  fitButtons();
}

void ProfileBar::fitButtons() {
  // 70 pixels at the font the window started with, growing with a larger font chosen later,
  // and as wide as the longest name needs: all alike.
  const int height = fontMetrics().height();
  // The first call fixes the base font height. With a base of 16 pixels and a font now 20 pixels
  // high, the width is 70 * 20 / 16 = 87; a smaller font keeps 70.
  if (baseFontHeight_ == 0) baseFontHeight_ = height;
  int width = std::max(kButtonWidth, kButtonWidth * height / baseFontHeight_);
  // A caption wider than that widens all four buttons alike.
  for (const QToolButton* button : buttons_) width = std::max(width, button->sizeHint().width());
  for (QToolButton* button : buttons_) button->setFixedWidth(width);
}

void ProfileBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) fitButtons();
}

int ProfileBar::place(const QToolButton* button) const {
  for (int i = 0; i < kButtons; ++i)
    if (buttons_[i] == button) return i + 1;
  // 0 for a button that is not one of the four, and for null.
  return 0;
}

bool ProfileBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button && place(button) != 0) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      profileButtonReleased(button, mouse->button(), mouse->globalPosition().toPoint());
    }
  }
  // The release is not consumed, so the button still handles it and a left release still emits
  // clicked.
  return QWidget::eventFilter(watched, event);
}

void ProfileBar::profileButtonClicked(QToolButton* button) {
  if (const int n = place(button)) loadProfileByButton(n);
}

void ProfileBar::profileButtonReleased(QToolButton* button, Qt::MouseButton mouseButton,
                                       const QPoint& globalPos) {
  if (place(button) == 0) return;
  // Any mouse button's release records the button, the left one too; only the right opens the
  // menu.
  lastButton_ = button;
  if (mouseButton == Qt::RightButton) popupMenu_->popup(globalPos);
}

void ProfileBar::configureClicked() {
  // Nothing happens until some button has been released, since place(nullptr) is 0.
  if (const int n = place(lastButton_)) configureProfileButton(n);
}

bool ProfileBar::loadProfileByButton(int n) {
  // The write would go out only when the job is over.
  const QString refused = params_.link.activity.refusal(QStringLiteral("Профиль не загружен"));
  // A non-empty refusal means the worker is busy; the file is then not even read.
  if (!refused.isEmpty()) {
    params_.link.prompter.showMessage(QStringLiteral("ВНИМАНИЕ!"), refused,
                                      Prompter::Icon::Warning);
    return false;
  }
  const QString path = prof_.readString(section(n), kPath, QString());
  if (path.isEmpty()) {
    params_.link.prompter.showMessage(
        kError, QStringLiteral("Не указан путь к файлу данного профиля"), Prompter::Icon::Error);
    return false;
  }
  if (!QFileInfo(path).isFile()) {
    params_.link.prompter.showMessage(
        kError, QStringLiteral("Файл данного профиля не найден по указаному пути"),
        Prompter::Icon::Error);
    return false;
  }
  // loadParameterFile reports its own failures, so nothing more is shown here.
  if (!loadParameterFile(params_, path)) return false;  // it has said why
  params_.link.journal.append(QStringLiteral("Профиль %1: загружен, запись в модуль").arg(n));
  // The write to the module is requested only after the file was loaded and the load entered in
  // the journal.
  params_.link.commands.ask(WorkerCommands::MainWrite);
  return true;
}

void ProfileBar::configureProfileButton(int n) {
  form_->setWindowTitle(defaultName(n));
  form_->setValues({prof_.readString(section(n), kName, defaultName(n)),
                    prof_.readString(section(n), kPath, QString())});
  // The file dialog may move the working directory.
  const QString workingDirectory = QDir::currentPath();
  form_->exec();
  QDir::setCurrent(workingDirectory);
  // On cancel prof.ini and the caption stay as they were.
  if (!form_->resultOk()) return;

  const ProfileButtonDialog::Values values = form_->values();
  prof_.writeString(section(n), kName, values.name);
  prof_.writeString(section(n), kPath, values.file);
  profileButton(n)->setText(values.name);
  // The new caption may be longer than the others, so all buttons are fitted again.
  fitButtons();
  // Writes prof.ini to disk, with failures shown through the prompter.
  flushOrReport(prof_, params_.link.prompter);
}
