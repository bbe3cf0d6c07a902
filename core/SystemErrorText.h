#pragma once

#include <QString>

// The system's reasons (a port that cannot be opened, a refused connection, a file that cannot
// be written) in the user's words: one table of the usual ones by their kind, each with the
// system's code kept, as in "Соединение отвергнуто (код 111)". A reason the table does not
// know keeps the system's own words, with the code where there is one.
namespace systemerror {

// An errno value.
QString posixText(int code);
// A Win32 or Winsock code (GetLastError, WSAGetLastError; getaddrinfo's on Windows).
QString windowsText(unsigned long code);
// What getaddrinfo returned other than 0 (on Windows a Winsock code).
QString addressText(int code);
// A reason Qt has already put in words (QFile, QSaveFile, QSerialPort errorString()): the
// system's words for a code the table knows, as the C library, the system or Qt give them,
// become that row's; anything else is returned as it is.
QString fromText(const QString& text);

// The same for this system's codes: errno on Linux, GetLastError / WSAGetLastError on Windows.
QString text(long code);

}  // namespace systemerror
