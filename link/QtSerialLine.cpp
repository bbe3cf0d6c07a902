#include "link/QtSerialLine.h"

#include <QSerialPort>
#include <algorithm>

#include "core/SystemErrorText.h"

#include <termios.h>
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace {

// The port's failure in the user's words: the system's reason where Qt passed it on, else by
// the kind QSerialPort gives it (its own texts are English).
QString reasonOf(const QSerialPort& port) {
  const QString given = port.errorString();
  const QString words = systemerror::fromText(given);
  if (words != given) return words;
  switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
      return QStringLiteral("Порт не найден");
    case QSerialPort::PermissionError:
      return QStringLiteral("Нет доступа к порту, или он занят другой программой");
    case QSerialPort::OpenError:
      return QStringLiteral("Порт уже открыт");
    case QSerialPort::ResourceError:
      return QStringLiteral("Порт пропал: устройство отключено");
    case QSerialPort::ReadError:
      return QStringLiteral("Ошибка чтения из порта");
    case QSerialPort::WriteError:
      return QStringLiteral("Ошибка записи в порт");
    case QSerialPort::UnsupportedOperationError:
      return QStringLiteral("Порт не поддерживает эту настройку");
    case QSerialPort::TimeoutError:
      return QStringLiteral("Истекло время ожидания порта");
    case QSerialPort::NotOpenError:
      return QStringLiteral("Порт не открыт");
    default:
      return QStringLiteral("Ошибка порта");
  }
}

}  // namespace

QtSerialLine::QtSerialLine(Clock& clock) : TimedSerialLine(clock) {}

QtSerialLine::~QtSerialLine() { close(); }

bool QtSerialLine::open(const QString& device) {
  if (isOpen()) return true;
  if (device.isEmpty()) {
    error_ = QStringLiteral("не указано имя порта");
    return false;
  }
  port_ = std::make_unique<QSerialPort>();
  port_->setPortName(device);
  if (!port_->open(QIODevice::ReadWrite)) {
    error_ = reasonOf(*port_);
    port_.reset();
    return false;
  }
  requestLowLatency();
  return true;
}

void QtSerialLine::requestLowLatency() {
#ifdef Q_OS_LINUX
  // USB-serial drivers (FTDI among them) otherwise hold received bytes up to 16 ms before
  // handing them on, which a reply taken the moment it is complete would wait for. A driver
  // without the flag (a pseudo-terminal, a built-in UART) refuses the ioctl; nothing is lost.
  serial_struct serial{};
  if (ioctl(port_->handle(), TIOCGSERIAL, &serial) != 0) return;
  serial.flags |= ASYNC_LOW_LATENCY;
  ioctl(port_->handle(), TIOCSSERIAL, &serial);
#endif
}

bool QtSerialLine::isOpen() const { return port_ && port_->isOpen(); }

void QtSerialLine::close() {
  if (!port_) return;
  port_->close();
  port_.reset();
}

bool QtSerialLine::applyLineSettings(const LineSettings& s) {
  if (!isOpen()) return false;
  bool ok = port_->setDataBits(QSerialPort::Data8);
  if (s.baudRate) ok = port_->setBaudRate(*s.baudRate) && ok;
  if (s.parity) {
    const auto parity = *s.parity == Parity::Even  ? QSerialPort::EvenParity
                        : *s.parity == Parity::Odd ? QSerialPort::OddParity
                                                   : QSerialPort::NoParity;
    ok = port_->setParity(parity) && ok;
  }
  ok = port_->setStopBits(s.twoStopBits ? QSerialPort::TwoStop : QSerialPort::OneStop) && ok;
  if (!ok) error_ = reasonOf(*port_);
  return ok;
}

bool QtSerialLine::isAlive() {
  if (!isOpen() || portFailed()) return false;
  termios settings{};
  return tcgetattr(port_->handle(), &settings) == 0;
}

void QtSerialLine::discardInput() {
  if (!isOpen()) return;
  port_->clear(QSerialPort::Input);  // the driver's buffer
  port_->readAll();                  // and what QSerialPort already took from it
}

IoResult QtSerialLine::write(const uint8_t* data, int size, uint32_t waitMs) {
  if (!isOpen() || portFailed()) return IoResult::Failed;
  if (port_->write(reinterpret_cast<const char*>(data), size) != size) {
    error_ = reasonOf(*port_);
    return IoResult::Failed;
  }
  // The bytes leave through the driver; wait for that within the caller's time and the
  // port's write time-out, whichever is shorter. QSerialPort writes from its own buffer, so
  // nothing has left the instant write() returns: a wait of 0 means no limit beyond the
  // port's write time-out (or, without one, the frame's line time).
  const uint64_t writeLimit =
      uint64_t(timeouts_.writeTotalPerByte) * size + timeouts_.writeTotalConstant;
  const uint64_t frameMs =
      uint64_t(size) * 10000 / uint64_t(std::max<qint32>(1, port_->baudRate())) + kFrameSlackMs;
  const uint64_t ownLimit = writeLimit ? writeLimit : frameMs;
  const int wait =
      int(std::min<uint64_t>(waitMs ? std::min<uint64_t>(waitMs, ownLimit) : ownLimit, INT32_MAX));
  const uint32_t start = clock_.tick();
  while (port_->bytesToWrite() > 0) {
    const uint32_t elapsed = clock_.tick() - start;
    if (elapsed >= uint32_t(wait) || !port_->waitForBytesWritten(wait - int(elapsed))) break;
  }
  if (port_->bytesToWrite() == 0) return IoResult::Completed;
  if (portFailed()) return IoResult::Failed;
  port_->clear(QSerialPort::Output);  // give up: the request must not leave late
  return IoResult::Pending;
}

int QtSerialLine::takeAvailable(uint8_t* buffer, int maxBytes) {
  if (!isOpen()) return -1;
  const qint64 n = port_->read(reinterpret_cast<char*>(buffer), maxBytes);
  if (n < 0 || (n == 0 && portFailed())) {
    error_ = reasonOf(*port_);
    return -1;
  }
  return int(n);
}

TimedSerialLine::Wait QtSerialLine::waitReadable(uint32_t ms) {
  if (port_->bytesAvailable() > 0) return Wait::Readable;
  if (port_->waitForReadyRead(int(ms))) return Wait::Readable;
  return portFailed() ? Wait::Failed : Wait::TimedOut;
}

bool QtSerialLine::portFailed() const {
  // A serial device reads end-of-file (a read error to QSerialPort) only once it has hung up:
  // the adapter is gone, and waiting on it would only spin until the time-out.
  const auto e = port_->error();
  return e == QSerialPort::ResourceError || e == QSerialPort::PermissionError ||
         e == QSerialPort::DeviceNotFoundError || e == QSerialPort::ReadError;
}
