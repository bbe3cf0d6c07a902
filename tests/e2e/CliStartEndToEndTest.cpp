// tarvix-cli as a service, root or a scheduled job starts it: no XDG runtime folder, no display,
// no Qt platform chosen. Scripts read its standard error, so a command that succeeds says
// nothing there.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "sim/SimProcess.h"

namespace {

struct CliRun {
  int exit = -1;
  QByteArray out, err;
};

CliRun runBare(const QString& workingDirectory, const QStringList& args) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(QString::fromLatin1(name));
  QProcess cli;
  cli.setProcessEnvironment(environment);
  cli.setWorkingDirectory(workingDirectory);
  cli.start(QStringLiteral(TARVIX_CLI_PATH), args);
  CliRun r;
  if (!cli.waitForFinished(60000)) return r;
  r.exit = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
  r.out = cli.readAllStandardOutput();
  r.err = cli.readAllStandardError();
  return r;
}

TEST(CliStart, IdentifyWithoutASessionKeepsStandardErrorEmpty) {
  SimProcess sim({"--firmware", "204", "--revision", "13"});
  ASSERT_TRUE(sim.started());
  QTemporaryDir dir;
  CliRun r = runBare(dir.path(), {"--port", sim.path(), "identify"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(r.out, "204.13\n");
  EXPECT_EQ(r.err, "");

  r = runBare(dir.path(), {"--help"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_TRUE(r.out.startsWith("Использование: tarvix-cli")) << r.out.toStdString();
  EXPECT_EQ(r.err, "");
}

}  // namespace
