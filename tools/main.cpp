#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <memory>

#include "core/FileSizeSignal.h"
#include "tools/CliTool.h"

namespace {

// Only the command is looked for here, so the bytes as the system gives them are enough; the
// command itself takes its arguments from the application, which decodes them properly.
QStringList rawArguments(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  keepRunningPastFileSizeLimit();
  // A plain core application for every command but those that draw: a GUI one loads platform
  // plugins and fonts (tens of milliseconds a start) and warns on standard error where no
  // session is (no XDG runtime folder: a service, a scheduled job), which scripts read.
  std::unique_ptr<QCoreApplication> app;
  if (CliTool::draws(rawArguments(argc, argv))) {
    // The test's protocol is drawn as PDF, and fonts come with the GUI application; tarvix-cli
    // runs where no display is (a line's script, a remote shell): Qt's offscreen platform unless
    // another is asked for, then the system's own (Windows ships no offscreen plugin with us).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen;windows");
    app = std::make_unique<QGuiApplication>(argc, argv);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  QTextStream out(stdout);
  QTextStream err(stderr);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  return CliTool(out, err).run(args);
}
