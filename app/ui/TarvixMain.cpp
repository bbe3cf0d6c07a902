#include "app/ui/TarvixMain.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <exception>

#include "app/ui/MainWindow.h"
#include "app/ui/PasswordDialog.h"
#include "core/FileSizeSignal.h"
#include "core/InterruptGuard.h"
#include "core/ui/MessageBoxes.h"
#include "core/ui/RussianInterface.h"

namespace {
// How often the window looks whether the system asked the program to end.
constexpr int kEndWatchMs = 200;
}  // namespace

int runTarvix(int argc, char* argv[], const StartHooks& hooks) {
  keepRunningPastFileSizeLimit();
  QApplication app(argc, argv);
  installRussianInterface(app);
  const std::unique_ptr<QObject> applicationHook =
      hooks.withApplication ? hooks.withApplication() : nullptr;
  try {
    // The settings files and the variant marker live in the working directory. The main
    // window comes first; the dialogs follow it and live until the end.
    MainWindow window(QDir::currentPath());
    PasswordDialog passwordDialog;
    window.setAccessLevelSource([&passwordDialog] { return passwordDialog.askAccessLevel(); });
    // SIGTERM and SIGHUP (a stopped session, a shut-down PC) end a production test as "Стоп"
    // does, so the unit is put back and the run recorded, then the window closes.
    InterruptGuard endRequests(window.context().link.flags.testRunning);
    QTimer endWatch;
    QObject::connect(&endWatch, &QTimer::timeout, &window, [&window] {
      if (InterruptGuard::interrupted()) window.closeOnRequest();
    });
    endWatch.start(kEndWatchMs);
    const std::unique_ptr<QObject> windowHook =
        hooks.withWindow ? hooks.withWindow(window) : nullptr;

    if (window.restoreWindowState())
      window.show();
    else
      window.showMaximized();
    return app.exec();
  } catch (const std::exception& error) {
    showMessageBox(nullptr, QMessageBox::Critical, QStringLiteral("Tarvix"),
                   QString::fromLocal8Bit(error.what()));
    return 1;
  }
}
