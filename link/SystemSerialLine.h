#pragma once

#include <QStringList>
#include <memory>

#include "link/SerialLine.h"

// The one place that knows which serial line this system has: the Win32 line on Windows,
// QSerialPort elsewhere, and beside it, for a port named HOST:PORT, a serial device server over
// TCP. Everything above the line is the same code on both.
std::unique_ptr<SerialLine> makeSystemSerialLine(Clock& clock);

// The device path of a serial port named in mem.ini's port key.
//   Windows: "\\.\COM" followed by the 4th and 5th characters of the name, so COM1 to COM99.
//   elsewhere: "COMn" is /dev/ttyS(n-1), for COM1 to COM99 as well; a name starting with "/" is
//   used as it stands; any other name is taken from /dev.
// A longer COM name (COM123) would lose characters and open another port (COM12): it gets an
// empty path, which fails to open, as an empty name does.
QString systemSerialDevicePath(const QString& portName);

// The serial ports that exist on this machine, as mem.ini's port key names them: "COMn" on
// Windows, the device path elsewhere (a USB adapter is /dev/ttyUSB0, which no COMn maps to).
QStringList systemSerialPorts();
