/*
 * Turns system error codes and Qt's error texts into Russian words with the code kept, through one
 * table of reasons. Each row lists an errno, up to three Windows codes and a getaddrinfo code.
 * posixText, windowsText and addressText look a code up in its column; when the table lacks it
 * they fall back on the system's own words, or a general phrase. text() picks the column of the
 * build's system. fromText goes the other way: it compares a finished message with Qt's and the
 * system's words for each known code and, on a match, gives that row's words.
 */
#include "core/SystemErrorText.h"

#include <array>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <netdb.h>
#endif

namespace systemerror {

namespace {

// One reason: its words, and the codes each system gives it. Windows codes are written as
// numbers, so that the table is the same on every build (and tested on every build).
struct Reason {
  const char* words;
  int posix = 0;                           // errno value, 0: none
  std::array<unsigned long, 3> windows{};  // Win32 / Winsock codes, 0: none
  int address = 0;                         // getaddrinfo's code (not Windows), 0: none
};

#ifdef _WIN32
// Windows has no separate getaddrinfo column: its lookup errors are Winsock codes in the windows
// column, so these are 0 and never match.
constexpr int kNoName = 0, kTryAgain = 0, kNameFailure = 0;
#else
constexpr int kNoName = EAI_NONAME, kTryAgain = EAI_AGAIN, kNameFailure = EAI_FAIL;
#endif

// Lookups stop at the first row holding a code, so a code listed in two rows would always give the
// earlier one.
const Reason kReasons[] = {
    // Ports and files.
    {"Нет такого файла или устройства", ENOENT, {2, 3}},
    {"Нет такого устройства", ENODEV, {1167}},
    {"Нет такого устройства или адреса", ENXIO},
    {"Доступ запрещён", EACCES, {5}},
    {"Операция не разрешена", EPERM},
    {"Устройство или ресурс занято", EBUSY, {32, 170}},
    {"Недопустимый аргумент", EINVAL, {87}},
    {"Ошибка ввода-вывода", EIO, {31, 1117}},
    {"Устройство не поддерживает эту операцию (это не последовательный порт?)", ENOTTY, {1}},
    {"Ресурс временно недоступен", EAGAIN},
    {"Недопустимое имя файла или устройства", 0, {123}},
    {"Устройство не готово", 0, {21}},
    {"Операция прервана", ECANCELED, {995}},
    {"Истекло время ожидания", 0, {121, 1460}},
    {"Слишком много открытых файлов", EMFILE, {4}},
    {"Нет места на диске", ENOSPC, {112, 39}},
    {"Файловая система только для чтения", EROFS, {19}},
    {"Файл уже существует", EEXIST, {80, 183}},
    {"Это папка", EISDIR},
    {"Часть пути не является папкой", ENOTDIR, {267}},
    {"Файл слишком велик", EFBIG, {223}},
    // Connections.
    {"Соединение отвергнуто", ECONNREFUSED, {10061}},
    {"Время ожидания соединения истекло", ETIMEDOUT, {10060}},
    {"Сеть недоступна", ENETUNREACH, {10051}},
    {"Узел недоступен", EHOSTUNREACH, {10065}},
    {"Сеть не работает", ENETDOWN, {10050}},
    {"Соединение сброшено другой стороной", ECONNRESET, {10054}},
    {"Соединение прервано", ECONNABORTED, {10053}},
    {"Соединение разорвано", EPIPE, {109}},
    {"Нет соединения", ENOTCONN, {10057}},
    {"Адрес недоступен", EADDRNOTAVAIL, {10049}},
    {"Адрес уже используется", EADDRINUSE, {10048}},
    {"Узел не найден", 0, {11001}, kNoName},
    {"Имя узла сейчас не удаётся найти, попробуйте позже", 0, {11002}, kTryAgain},
    {"Сбой при поиске имени узла", 0, {11003}, kNameFailure},
    {"У имени узла нет адреса", 0, {11004}},
};

// Qt's own words for four codes, whichever system (QIODevice's texts; the same numbers on both).
struct QtWords {
  const char* text;
  int code;
};
// Tried before the table in fromText, so Qt's English words give the row even where the C
// library's own words differ.
const QtWords kQtWords[] = {
    {"No such file or directory", ENOENT},
    {"Permission denied", EACCES},
    {"Too many open files", EMFILE},
    {"No space left on device", ENOSPC},
};

// The words and then the code in brackets: "X" and 7 give "X (код 7)".
QString withCode(const QString& words, long code) {
  return QStringLiteral("%1 (код %2)").arg(words).arg(code);
}

const Reason* posixReason(int code) {
  // 0 never matches, since 0 fills the columns a row does not have.
  if (code == 0) return nullptr;
  for (const Reason& r : kReasons)
    if (r.posix == code) return &r;
  return nullptr;
}

const Reason* windowsReason(unsigned long code) {
  // 0 never matches; it fills the unused places of each row's three.
  if (code == 0) return nullptr;
  for (const Reason& r : kReasons)
    for (unsigned long c : r.windows)
      if (c == code) return &r;
  return nullptr;
}

// The system's own words for a code.
QString posixWords(int code) { return QString::fromLocal8Bit(std::strerror(code)).trimmed(); }

// In the language Qt asks for too, so that its texts compare equal.
QString windowsWords(unsigned long code) {
#ifdef _WIN32
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, DWORD(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // trimmed() drops surrounding white space such as a trailing line break, so the words can equal
  // Qt's trimmed text in fromText.
  const QString words = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
  LocalFree(text);
  return words;
#else
  (void)code;
  return QString();
#endif
}

// With no words at all, an empty text and code 9 still give "Ошибка системы (код 9)".
QString unknown(const QString& words, long code) {
  return withCode(words.isEmpty() ? QStringLiteral("Ошибка системы") : words, code);
}

}  // namespace

QString posixText(int code) {
  const Reason* r = posixReason(code);
  return r ? withCode(QString::fromUtf8(r->words), code) : unknown(posixWords(code), code);
}

QString windowsText(unsigned long code) {
  const Reason* r = windowsReason(code);
  return r ? withCode(QString::fromUtf8(r->words), long(code))
           : unknown(windowsWords(code), long(code));
}

QString addressText(int code) {
#ifdef _WIN32
  return windowsText(static_cast<unsigned long>(code));
#else
  // EAI_SYSTEM puts the reason in errno, which must still hold getaddrinfo's value here.
  if (code == EAI_SYSTEM) return posixText(errno);
  for (const Reason& r : kReasons)
    if (r.address != 0 && r.address == code) return withCode(QString::fromUtf8(r.words), code);
  return unknown(QString::fromLocal8Bit(gai_strerror(code)), code);
#endif
}

QString text(long code) {
#ifdef _WIN32
  return windowsText(static_cast<unsigned long>(code));
#else
  return posixText(int(code));
#endif
}

QString fromText(const QString& text) {
  const QString words = text.trimmed();
  // Blank text is returned as given, white space included, not matched.
  if (words.isEmpty()) return text;
  // Qt's words where the system gave no reason.
  if (words == QLatin1String("Unknown error")) return QStringLiteral("Неизвестная ошибка");
  for (const QtWords& q : kQtWords)
    if (words == QLatin1String(q.text)) return posixText(q.code);
  // Per row, the Windows codes are tried before the errno, so a match on the Windows words keeps
  // the Windows code in the result.
  for (const Reason& r : kReasons) {
#ifdef _WIN32
    for (unsigned long c : r.windows)
      if (c != 0 && words == windowsWords(c)) return windowsText(c);
#endif
    if (r.posix != 0 && words == posixWords(r.posix)) return posixText(r.posix);
  }
  // Text no row matches comes back as given, untrimmed.
  return text;
}

}  // namespace systemerror
