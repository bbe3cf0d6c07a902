/*
 * Chooses the platform's serial line and lists and names its ports. On Windows the line is the
 * Win32 one; the ports come from the SERIALCOMM registry key plus the DOS device names, filtered
 * to COMn, sorted by number and deduplicated. Elsewhere the line is QSerialPort's, and the ports
 * are Qt's device paths. On both systems PortNameLine pairs the serial line with a TCP line for
 * network port names.
 */
#include "link/SystemSerialLine.h"

#include <algorithm>

#include "link/PortNameLine.h"
#include "link/TcpSerialLine.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <QRegularExpression>
#include <iterator>
#include <vector>

#include "link/Win32SerialLine.h"

std::unique_ptr<SerialLine> makeSystemSerialLine(Clock& clock) {
  return std::make_unique<PortNameLine>(std::make_unique<Win32SerialLine>(clock),
                                        std::make_unique<TcpSerialLine>(clock));
}

QString systemSerialDevicePath(const QString& portName) {
  // "COM12" has five characters; "COM123" is refused rather than cut.
  if (portName.size() > 5) return QString();  // cut to five characters it names another port
  // mid(3, 2) keeps the digits: "COM7" gives "7", "COM12" gives "12".
  return QStringLiteral("\\\\.\\COM") + portName.mid(3, 2);
}

namespace {

// The ports the serial drivers have registered: each driver (a USB adapter's included) writes
// its port's name under SERIALCOMM while the port exists.
QStringList registeredPorts() {
  QStringList ports;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS)
    return ports;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    wchar_t data[64];
    // Set inside the loop because RegEnumValueW overwrites it with the length it found.
    DWORD nameLength = DWORD(std::size(name));
    // One wchar_t is held back so the terminator written below always fits.
    DWORD dataBytes = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    const LONG result = RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataBytes);
    if (result == ERROR_NO_MORE_ITEMS) break;
    // A failing entry, such as one too long for the buffers, or a value that is not a string is
    // skipped, and the enumeration goes on.
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    // Registry strings need not end in NUL, so one is placed after the bytes read.
    data[dataBytes / sizeof(wchar_t)] = L'\0';
    ports << QString::fromWCharArray(data);
  }
  RegCloseKey(key);
  return ports;
}

// Every DOS device name, NUL-separated: ports that some drivers announce only there.
QStringList dosDevicePorts() {
  std::vector<wchar_t> names(64 * 1024);
  // On failure, including a buffer too small, the length is 0 and the list stays empty.
  const DWORD length = QueryDosDeviceW(nullptr, names.data(), DWORD(names.size()));
  QStringList ports;
  // Names follow one another, each ending in NUL; an empty name marks the end of the list.
  for (DWORD at = 0; at < length && names[at];) {
    const QString name = QString::fromWCharArray(&names[at]);
    ports << name;
    at += DWORD(name.size()) + 1;
  }
  return ports;
}

}  // namespace

QStringList systemSerialPorts() {
  static const QRegularExpression com(QStringLiteral("^COM([0-9]+)$"),
                                      QRegularExpression::CaseInsensitiveOption);
  QStringList ports;
  for (const QString& name : registeredPorts() + dosDevicePorts()) {
    const auto match = com.match(name.trimmed());
    // Names are rebuilt as upper-case "COM" plus the digits, so "com3 " and "COM3" collapse into
    // one entry.
    if (match.hasMatch()) ports << QStringLiteral("COM") + match.captured(1);
  }
  std::sort(ports.begin(), ports.end(),
            [](const QString& a, const QString& b) { return a.mid(3).toInt() < b.mid(3).toInt(); });
  ports.removeDuplicates();
  return ports;
}

#else
#include <QSerialPortInfo>

#include "link/QtSerialLine.h"

std::unique_ptr<SerialLine> makeSystemSerialLine(Clock& clock) {
  return std::make_unique<PortNameLine>(std::make_unique<QtSerialLine>(clock),
                                        std::make_unique<TcpSerialLine>(clock));
}

QString systemSerialDevicePath(const QString& portName) {
  // An empty name stays empty; absolute paths are used unchanged.
  if (portName.isEmpty() || portName.startsWith(QLatin1Char('/'))) return portName;
  if (portName.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
    const QString digits = portName.mid(3);
    bool ok = false;
    const int n = digits.toInt(&ok);
    // COM1 to COM99, as on Windows; COM123 is not COM12.
    return ok && digits.size() <= 2 && n >= 1 ? QStringLiteral("/dev/ttyS%1").arg(n - 1)
                                              : QString();
  }
  return QStringLiteral("/dev/") + portName;
}

QStringList systemSerialPorts() {
  QStringList ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    ports << info.systemLocation();
  std::sort(ports.begin(), ports.end());
  return ports;
}
#endif
