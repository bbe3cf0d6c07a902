/*
 * Reads the link's settings from mem.ini and turns them into what the port and client use: line
 * speed, parity and stop bits, exchange timing, port time-outs, module address and device path.
 * Range-checked keys whose text is out of range or not a number fall back to their defaults, and
 * refusals lists the timing keys that did so as user texts. exchange reads all its keys in one
 * readTogether call and parses those texts, while the single getters read the store again each
 * time. isNetworkPort decides whether a port name is a host and TCP port rather than a serial
 * device.
 */
#include "link/LinkSettings.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "core/Numbers.h"
#include "core/SettingsStore.h"
#include "link/LineTiming.h"
#include "link/LinkKeys.h"
#include "link/SystemSerialLine.h"

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isIpv6Char(QChar c) {
  return isDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('F')) || c == QLatin1Char(':') ||
         c == QLatin1Char('.');
}

bool isHostChar(QChar c) {
  return c != QLatin1Char(':') && c != QLatin1Char('/') && c != QLatin1Char('\\') && !c.isSpace();
}

// True for a text of at least one character, all of them allowed.
bool allOf(QStringView text, bool (*allowed)(QChar)) {
  // An empty text fails, so "host:" with no digits is refused here.
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), allowed);
}

}  // namespace

LinkSettings::Timing LinkSettings::timing() const {
  return Timing{milliseconds(linkkeys::kSend), milliseconds(linkkeys::kSleep),
                milliseconds(linkkeys::kReceive)};
}

bool LinkSettings::fastExchange() const { return mem_.readInteger(linkkeys::kFast) == 1; }

bool LinkSettings::adapterEcho() const { return mem_.readInteger(linkkeys::kEcho) == 1; }

bool LinkSettings::isNetworkPort(const QString& name, NetworkPort* address) {
  // A host name or IPv4 address (no slash, backslash, colon or space), or an IPv6 address
  // in brackets; then ":" and the TCP port, 1 to 65535. COMn and device paths never take
  // this form. Read by hand, not by a regular expression: the worker reads it at every
  // open, and a regular expression leaves thread-local state behind whose clean-up at the
  // thread's end fails in the MinGW run-time, which then hangs the program's exit.
  const QString text = name.trimmed();
  // The last colon splits host from port, so an IPv6 address's own colons stay in the host; a
  // colon at position 0 (no host) or no colon at all returns false.
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon < 1) return false;
  const QStringView host = QStringView(text).left(colon);
  const QStringView digits = QStringView(text).mid(colon + 1);
  const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
  // Brackets are stripped only when both are present: "[::1]:502" gives inner "::1", checked as
  // IPv6 characters, while an unbracketed "::1:502" leaves host "::1", which isHostChar rejects.
  const QStringView inner = bracketed ? host.mid(1, host.size() - 2) : host;
  // Five digits at most keeps the number small before the range test; "70000" passes this and is
  // refused just below.
  if (!allOf(inner, bracketed ? isIpv6Char : isHostChar) || digits.size() > 5 ||
      !allOf(digits, isDigit))
    return false;
  const uint port = digits.toUInt();
  if (port < 1 || port > 65535) return false;
  if (address) {
    address->host = inner.toString();
    address->port = quint16(port);
  }
  return true;
}

uint8_t LinkSettings::moduleAddress() const {
  return uint8_t(mem_.readInteger(linkkeys::kAddress));
}

QString LinkSettings::devicePath() const { return devicePath(mem_.readString(linkkeys::kPort)); }

QString LinkSettings::devicePath(const QString& portName) {
  // A network name is kept as written, only trimmed; anything else is mapped to the system's
  // serial device path.
  return isNetworkPort(portName) ? portName.trimmed() : systemSerialDevicePath(portName);
}

namespace {

// The value of a range-checked key from its text in mem.ini, or nothing when that is out of
// range or not a number; an absent (or empty) key is its default.
std::optional<int> checkedValue(const QString& text, const SettingKey& key) {
  const QString raw = text.trimmed();
  // An empty or absent value counts as valid and gives the default, so refusals says nothing about
  // it.
  if (raw.isEmpty()) return key.defaultValue();
  const std::optional<qint64> value = parseNumber(raw, key.min, key.max);
  // Out of key.min..key.max or unparsable gives nothing; every caller then substitutes the
  // default.
  if (!value) return std::nullopt;
  return int(*value);
}

std::optional<int> checkedValue(const SettingsStore& mem, const SettingKey& key,
                                QString* text = nullptr) {
  const QString raw =
      mem.readString(QLatin1String(key.section), QLatin1String(key.key), QString()).trimmed();
  if (text) *text = raw;
  return checkedValue(raw, key);
}

uint32_t millisecondsOf(const QString& text, const SettingKey& key) {
  return uint32_t(checkedValue(text, key).value_or(key.defaultValue()));
}

// As SettingsStore::readInteger reads a key's text.
int integerOf(const QString& text, const SettingKey& key) {
  // No range is applied here, unlike checkedValue; text that does not parse gives the key's
  // default.
  int value = key.defaultValue();
  return parseInteger(text, &value) ? value : key.defaultValue();
}

}  // namespace

uint32_t LinkSettings::milliseconds(const SettingKey& key) const {
  return uint32_t(checkedValue(mem_, key).value_or(key.defaultValue()));
}

uint32_t LinkSettings::drainMs() const { return milliseconds(linkkeys::kDrain); }

QStringList LinkSettings::refusals() const {
  QStringList texts;
  for (const SettingKey* key : linkkeys::kTimingKeys) {
    QString raw;
    // Keys whose text is valid or empty are skipped; only a present, bad value is told.
    if (checkedValue(mem_, *key, &raw)) continue;
    // A key whose max is left at the int maximum has no upper limit, so only its lower bound is
    // shown.
    const QString range = key->max == std::numeric_limits<int>::max()
                              ? QStringLiteral("от %1").arg(key->min)
                              : QStringLiteral("%1..%2").arg(key->min).arg(key->max);
    texts << QStringLiteral("Недопустимое значение %1=%2 в mem.ini (допустимо %3): используется %4")
                 .arg(QLatin1String(key->key), raw, range)
                 .arg(key->defaultValue());
  }
  return texts;
}

LineSettings LinkSettings::lineSettings() const {
  static const int kRates[] = {9600, 19200, 38400, 57600, 115200};
  LineSettings s;
  const int speed = mem_.readInteger(linkkeys::kSpeed);
  // The index picks a rate only when in range, e.g. speed=2 gives 38400; otherwise the
  // LineSettings default rate stays.
  if (linkkeys::kSpeed.accepts(speed)) s.baudRate = kRates[speed];
  switch (mem_.readInteger(linkkeys::kParity)) {
    case 0:
      s.parity = Parity::None;
      break;
    case 1:
      s.parity = Parity::Even;
      break;
    case 2:
      s.parity = Parity::Odd;
      break;
    default:
      break;  // keep the port's parity
  }
  // Any nonzero value, not only 1, selects two stop bits.
  s.twoStopBits = mem_.readInteger(linkkeys::kStopBits) != 0;
  return s;
}

PortTimeouts LinkSettings::timeouts() const {
  using namespace linkkeys;
  return PortTimeouts{milliseconds(kReadInterval), milliseconds(kReadTotalPerByte),
                      milliseconds(kReadTotalConstant), milliseconds(kWriteTotalPerByte),
                      milliseconds(kWriteTotalConstant)};
}

LinkSettings::Exchange LinkSettings::exchange() const {
  using namespace linkkeys;
  static constexpr const SettingKey* kKeys[] = {&kSend,
                                                &kSleep,
                                                &kReceive,
                                                &kDrain,
                                                &kFast,
                                                &kEcho,
                                                &kReadInterval,
                                                &kReadTotalPerByte,
                                                &kReadTotalConstant,
                                                &kWriteTotalPerByte,
                                                &kWriteTotalConstant,
                                                &kAddress};
  // The texts come back in kKeys order, so the indices below must follow that list.
  const std::vector<QString> v = mem_.readTogether(kKeys);
  return Exchange{
      Timing{millisecondsOf(v[0], kSend), millisecondsOf(v[1], kSleep),
             millisecondsOf(v[2], kReceive)},
      millisecondsOf(v[3], kDrain),
      integerOf(v[4], kFast) == 1,
      integerOf(v[5], kEcho) == 1,
      PortTimeouts{millisecondsOf(v[6], kReadInterval), millisecondsOf(v[7], kReadTotalPerByte),
                   millisecondsOf(v[8], kReadTotalConstant),
                   millisecondsOf(v[9], kWriteTotalPerByte),
                   millisecondsOf(v[10], kWriteTotalConstant)},
      uint8_t(integerOf(v[11], kAddress))};
}

// Gives how far the line time of request plus reply exceeds the sleep + receive budget: with the
// default 70 + 50 = 120 ms and a line time of 300 ms, the shortfall is 180. Fast exchange gives 0,
// yet lineMs is still filled.
uint32_t LinkSettings::blockShortfallMs(int requestBytes, int replyBytes, uint32_t* lineMs) const {
  const uint32_t line = linetime::bytesMs(requestBytes + replyBytes, lineSettings());
  if (lineMs) *lineMs = line;
  if (fastExchange()) return 0;
  const Timing t = timing();
  const uint32_t budget = t.sleep + t.receive;
  return line > budget ? line - budget : 0;
}
