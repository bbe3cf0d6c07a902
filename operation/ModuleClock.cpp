/*
 * Turns the module clock's seconds into date fields for the live display, fills the new-values
 * table from the computer's time, checks typed values and writes them into the two clock
 * registers. The display and table methods only touch the page state. validateNewClock wraps
 * clockRefusal and shows its refusal in a box. writeModuleClock runs the full sequence: validate,
 * show the progress panel, call writeClock, pause, then hide the panel. writeClock splits the
 * seconds into two words, sends them in one write and notes the outcome in the session journal.
 */
#include "operation/ModuleClock.h"

#include "core/Clock.h"
#include "core/Numbers.h"
#include "core/ProgressLine.h"
#include "core/Prompter.h"
#include "core/SessionJournal.h"
#include "link/Exchange.h"
#include "link/ModbusRtuClient.h"

namespace {

// Date and time joined by one space, used both in journal lines and in the upper-limit refusal.
QString stamp(const DateFields& f) { return formatDate(f) + QLatin1Char(' ') + formatTime(f); }

}  // namespace

void ModuleClock::showModuleClock(uint32_t seconds) {
  ctx_.state.clock.show(secondsToDateFields(seconds));
}

QStringList ModuleClock::clockTexts(const QDateTime& local) {
  const QDate d = local.date();
  const QTime t = local.time();
  // Pads to two digits, e.g. 7 becomes "07"; the year alone is padded to four.
  const auto two = [](int v) { return QString::asprintf("%02d", v); };
  return {QString::asprintf("%04d", d.year()),
          two(d.month()),
          two(d.day()),
          two(t.hour()),
          two(t.minute()),
          two(t.second())};
}

void ModuleClock::fillClockFromPc() {
  ModuleClockState& s = ctx_.state.clock;
  s.setNewValues(clockTexts(s.localNow()));
}

QString ModuleClock::clockRefusal(const QStringList& values, DateFields* out) {
  const QStringList captions = ModuleClockState::captions();
  const auto& limits = ModuleClockState::kLimits;
  std::array<int, ModuleClockState::kRows> v{};
  // A row missing from a short list fails like an unparsable one, and the first failing row is the
  // one named.
  for (int r = 0; r < ModuleClockState::kRows; ++r)
    if (r >= values.size() || !parseInteger(values[r], &v[size_t(r)]))
      return QStringLiteral("Ошибка преобразования числа в ячейке: ") + captions[r];
  // Minimums are checked only after every row converted, so with month "0" and day "abc" the day's
  // conversion is reported.
  for (int r = 0; r < ModuleClockState::kRows; ++r)
    if (v[size_t(r)] < limits[size_t(r)].min)
      return QStringLiteral("Число в ячейке: %1 не может быть меньше %2")
          .arg(captions[r])
          .arg(limits[size_t(r)].min);
  for (int r = 0; r < ModuleClockState::kRows; ++r)
    if (v[size_t(r)] > limits[size_t(r)].max)
      return QStringLiteral("Число в ячейке: %1 не может быть больше %2")
          .arg(captions[r])
          .arg(limits[size_t(r)].max);
  // Built only from values that passed both limit loops.
  DateFields f;
  f.year = uint16_t(v[0]);
  f.month = uint8_t(v[1]);
  f.day = uint8_t(v[2]);
  f.hour = uint8_t(v[3]);
  f.minute = uint8_t(v[4]);
  f.second = uint8_t(v[5]);
  // The two registers end in February 2106; a later date would wrap round to 1970.
  if (!dateFieldsFit(f))
    return QStringLiteral("Часы модуля не могут показывать время позже ") +
           stamp(secondsToDateFields(UINT32_MAX));
  // `out` may be null when a caller only wants the refusal; an empty string means the values are
  // good.
  if (out) *out = f;
  return QString();
}

bool ModuleClock::validateNewClock(DateFields* out) {
  const QString refusal = clockRefusal(ctx_.state.clock.newValues(), out);
  if (refusal.isEmpty()) return true;
  ctx_.link().prompter.showMessage(QStringLiteral("Ошибка"), refusal, Prompter::Icon::Error);
  return false;
}

bool ModuleClock::writeClock(const DateFields& f, QString* error) {
  const uint32_t seconds = dateFieldsToSeconds(f);
  // Low word first, matching ClockLow then ClockHigh: 0x00012345 seconds gives {0x2345, 0x0001}.
  const uint16_t words[2] = {uint16_t(seconds & 0xFFFF), uint16_t(seconds >> 16)};
  WriteExchange x;
  // Both registers in a single frame starting at ClockLow, so the module never holds one new word
  // with one old.
  const bool ok = modbus::writeModuleRegisters(ctx_.link().client, x, ClockLow, words, 2);
  // The journal shows the time decoded back from the seconds actually sent.
  const QString when = stamp(secondsToDateFields(seconds));
  ctx_.link().journal.append(
      ok ? QStringLiteral("Время модуля установлено: ") + when
         : QStringLiteral("Время модуля не установлено (%1): %2").arg(when, x.error));
  // The error text is handed out only on failure and only when a pointer was given.
  if (!ok && error) *error = x.error;
  return ok;
}

bool ModuleClock::writeModuleClock() {
  DateFields f;
  // A refused table stops here, before the panel appears; the box has already been shown.
  if (!validateNewClock(&f)) return false;
  const LinkContext& link = ctx_.link();
  link.progress.show(QStringLiteral("Запись времени в модуль..."));
  // No error text is taken here because a failure is shown by showWriteFailure instead.
  const bool ok = writeClock(f, nullptr);
  if (ok)
    link.progress.setText(QStringLiteral("УСПЕШНО!!!"));
  else
    showWriteFailure(link.progress, link.status, link.clock);
  // The pause runs on both outcomes so the result stays readable before the panel goes.
  link.clock.sleep(kPanelPauseMs);
  link.progress.hide();
  return ok;
}
