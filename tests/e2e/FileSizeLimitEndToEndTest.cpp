// tarvix-cli past the process's file size limit (ulimit -f): a write that would grow a file
// beyond it fails with EFBIG instead of the process ending with SIGXFSZ. The session journal
// says so once on standard error, and the command goes on to its own end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(FileSizeLimit, AJournalPastTheLimitNeverEndsTheProgram) {
  QTemporaryDir dir;
  ASSERT_TRUE(writeFile(dir.filePath("mem.ini"), "[connect]\r\nport=/nonexistent/ttyUSB9\r\n"));
  // The journal is at the limit already: its next line does not fit.
  constexpr rlim_t kLimit = 4096;
  ASSERT_TRUE(writeFile(dir.filePath("tarvix.log"), QByteArray(kLimit, 'x')));
  QProcess cli;
  cli.setWorkingDirectory(dir.path());
  // As a shell's ulimit leaves it: the limit, and the signal at its default (which ends the
  // process), whatever this test process has.
  cli.setChildProcessModifier([] {
    signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{kLimit, kLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  // Two commands' worth of journal lines: the port fails to open, and the journal says so.
  cli.start(QStringLiteral(TARVIX_CLI_PATH), {QStringLiteral("identify")});
  ASSERT_TRUE(cli.waitForFinished(60000));
  const QString err = QString::fromUtf8(cli.readAllStandardError());
  EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_EQ(cli.exitCode(), 1) << err.toStdString();  // the port's failure, as without the limit
  EXPECT_EQ(err.count(QStringLiteral("не записывается")), 1) << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("Ошибка открытия порта"))) << err.toStdString();
  EXPECT_EQ(QFile(dir.filePath("tarvix.log")).size(), qint64(kLimit));
}

}  // namespace
