// The system's reasons reach the user in Russian, by their kind, with the system's code kept:
// the table itself, Qt's and the C library's words turned into it, and the lines that pass
// them on (a port that does not exist, a connection refused).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "core/Clock.h"
#include "core/SystemErrorText.h"
#include "link/TcpSerialLine.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/QtSerialLine.h"
#endif

namespace {

QString coded(const char* words, long code) {
  return QStringLiteral("%1 (код %2)").arg(QString::fromUtf8(words)).arg(code);
}

TEST(SystemReasons, TheUsualOnesByTheirCodes) {
  struct Case {
    int posix;
    unsigned long windows;
    const char* words;
  } cases[] = {
      {EINVAL, 87, "Недопустимый аргумент"},
      {ECONNREFUSED, 10061, "Соединение отвергнуто"},
      {EACCES, 5, "Доступ запрещён"},
      {ENOENT, 2, "Нет такого файла или устройства"},
      {EBUSY, 32, "Устройство или ресурс занято"},
      {ETIMEDOUT, 10060, "Время ожидания соединения истекло"},
      {ENETUNREACH, 10051, "Сеть недоступна"},
      {EHOSTUNREACH, 10065, "Узел недоступен"},
      {ECONNRESET, 10054, "Соединение сброшено другой стороной"},
      {EIO, 1117, "Ошибка ввода-вывода"},
      {ENOSPC, 112, "Нет места на диске"},
      {0, 11001, "Узел не найден"},
      {0, 121, "Истекло время ожидания"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    if (c.posix) {
      EXPECT_EQ(systemerror::posixText(c.posix), coded(c.words, c.posix));
    }
    EXPECT_EQ(systemerror::windowsText(c.windows), coded(c.words, long(c.windows)));
  }
#ifndef _WIN32
  EXPECT_EQ(systemerror::addressText(EAI_NONAME), coded("Узел не найден", EAI_NONAME));
  EXPECT_EQ(systemerror::text(ECONNREFUSED), systemerror::posixText(ECONNREFUSED));
#else
  EXPECT_EQ(systemerror::text(10061), systemerror::windowsText(10061));
#endif
}

// A code the table does not know keeps the system's own words, or says it is the system's.
TEST(SystemReasons, AnUnknownCodeKeepsItsCode) {
  EXPECT_EQ(systemerror::posixText(EDOM),
            QString::fromLocal8Bit(std::strerror(EDOM)) + QStringLiteral(" (код %1)").arg(EDOM));
  const QString unknown = systemerror::windowsText(77777);
  EXPECT_TRUE(unknown.endsWith(QStringLiteral(" (код 77777)"))) << unknown.toStdString();
}

// Reasons Qt has put in words: the C library's (a file, QSerialPort on Linux) and Qt's own for
// four codes; anything else is left as it is.
TEST(SystemReasons, WordsQtPassesOn) {
#ifndef _WIN32
  for (int code : {ENOENT, EACCES, EBUSY, EINVAL, ECONNREFUSED, ENODEV, EIO, ENOTTY}) {
    SCOPED_TRACE(code);
    const QString words = QString::fromLocal8Bit(std::strerror(code));
    EXPECT_EQ(systemerror::fromText(words), systemerror::posixText(code));
  }
  const long missingFolder = ENOENT;
#else
  const long missingFolder = 3;  // ERROR_PATH_NOT_FOUND, in the words FormatMessage gives it
#endif
  EXPECT_EQ(systemerror::fromText("Permission denied"), coded("Доступ запрещён", EACCES));
  EXPECT_EQ(systemerror::fromText("No such file or directory"),
            coded("Нет такого файла или устройства", ENOENT));
  EXPECT_EQ(systemerror::fromText("сервер закрыл соединение"), "сервер закрыл соединение");
  EXPECT_EQ(systemerror::fromText(QString()), QString());
  EXPECT_EQ(systemerror::fromText("Unknown error"), "Неизвестная ошибка");

  QTemporaryDir dir;
  QFile file(dir.filePath("нет такой папки/mem.ini"));
  EXPECT_FALSE(file.open(QIODevice::WriteOnly));
  EXPECT_EQ(systemerror::fromText(file.errorString()),
            coded("Нет такого файла или устройства", missingFolder));
}

#ifndef _WIN32
TEST(SystemReasons, APortThatIsNotThere) {
  QtSerialLine line(SteadyClock::instance());
  EXPECT_FALSE(line.open(QStringLiteral("/dev/tarvix-no-such-port")));
  EXPECT_EQ(line.errorString(), coded("Нет такого файла или устройства", ENOENT));
}

// A port bound and not listening refuses a connection at once.
TEST(SystemReasons, AConnectionRefused) {
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
  TcpSerialLine line(SteadyClock::instance());
  EXPECT_FALSE(line.open(QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port))));
  EXPECT_EQ(line.errorString(), coded("Соединение отвергнуто", ECONNREFUSED));
  ::close(holder);
}
#endif

}  // namespace
