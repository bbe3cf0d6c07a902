#include "bench/BenchSettingsCheck.h"

#include <QRegularExpression>

#include "bench/BenchKeys.h"
#include "bench/CurrentWindows.h"
#include "bench/MotorRun.h"
#include "bench/OverloadCheck.h"
#include "bench/TestRunner.h"
#include "bench/TestSettings.h"
#include "core/Numbers.h"
#include "core/SettingsStore.h"
#include "link/LinkFlags.h"
#include "link/ModbusRtuClient.h"

namespace {

// The steps of the run, by their place in the runner's table.
enum StepIndex { InputTest, OutputTest, MotorTest, OverloadTest, ShortTest, FinalMotorTest };

// The protection time of the overload test, ovTime + motTime + margin, fills a 16-bit register.
constexpr int kMaxProtectionMs = 0xFFFF;

QString keyName(const QString& section, const QString& key) {
  return QStringLiteral("[%1] %2").arg(section, key);
}

QString keyName(const SettingKey& key) {
  return keyName(QLatin1String(key.section), QLatin1String(key.key));
}

QString keyName(TestSettings::Edit edit) {
  const TestSettings::Field& f = TestSettings::field(edit);
  return keyName(QLatin1String(f.section), QLatin1String(f.key));
}

}  // namespace

// The lines of the refusal as the checks find them.
class BenchSettingsCheck::Lines {
 public:
  void add(const QString& name, const QString& text, const QString& why) {
    // A key two steps read (the limit switches of the wiring) is told once.
    const QString line = QStringLiteral("%1 = «%2»: %3").arg(name, text, why);
    if (!lines.contains(line)) lines << line;
  }
  static QString range(qint64 min, qint64 max, const char* unit) {
    return QStringLiteral("допустимо от %1 до %2%3").arg(min).arg(max).arg(QString::fromUtf8(unit));
  }
  // The integer `text` of `name` when it lies within [min, max]; none after the line that
  // says why not. `decimal`: the reader of the value takes decimal digits only.
  std::optional<int> integer(const QString& name, const QString& text, qint64 min, qint64 max,
                             const char* unit = "", bool decimal = false) {
    int value = 0;
    bool ok = false;
    if (decimal) {
      value = text.trimmed().toInt(&ok, 10);
    } else {
      ok = parseInteger(text, &value);
    }
    if (!ok) {
      add(name, text,
          (decimal ? QStringLiteral("не целое десятичное число; ")
                   : QStringLiteral("не целое число; ")) +
              range(min, max, unit));
      return std::nullopt;
    }
    if (value < min || value > max) {
      add(name, text, range(min, max, unit));
      return std::nullopt;
    }
    return value;
  }
  // A key of tp.ini the run reads with a default: checked only when the file gives it (an empty
  // value takes the default too). Its value, the default when missing; none when bad.
  std::optional<int> key(const SettingsStore& tp, const QString& section, const QString& key,
                         int defaultValue, qint64 min, qint64 max, const char* unit = "") {
    const QString text = tp.readString(section, key, QString());
    if (text.trimmed().isEmpty()) return defaultValue;
    return integer(keyName(section, key), text, min, max, unit);
  }
  // A key of the tables, within its own range.
  std::optional<int> key(const SettingsStore& tp, const SettingKey& k) {
    return key(tp, QLatin1String(k.section), QLatin1String(k.key), k.defaultValue(), k.min, k.max);
  }

  QStringList lines;
};

BenchSettingsCheck::BenchSettingsCheck(const TestSettings& settings, const SettingsStore& tp,
                                       int moduleAddress, std::optional<int> firmware)
    : settings_(settings), tp_(tp), moduleAddress_(moduleAddress), firmware_(firmware) {}

BenchSettingsCheck::BenchSettingsCheck(const BenchContext& ctx)
    : BenchSettingsCheck(ctx.state.settings, ctx.tp, ctx.link().client.moduleAddress(),
                         ctx.link().flags.moduleOnline
                             ? std::optional<int>(ctx.link().flags.firmwareVersion)
                             : std::nullopt) {}

QStringList BenchSettingsCheck::problems() const {
  Lines out;
  checkAddresses(out);
  checkEnables(out);
  if (TestRunner::enabled(tp_, InputTest)) checkInputTest(out);
  if (TestRunner::enabled(tp_, OutputTest)) checkOutputTest(out);
  checkMotorRuns(out);
  return out.lines;
}

QString BenchSettingsCheck::refusal() const {
  const QStringList lines = problems();
  if (lines.isEmpty()) return QString();
  return (QStringList{QStringLiteral("Испытание не начато: неверные настройки стенда (tp.ini)")} +
          lines)
      .join('\n');
}

void BenchSettingsCheck::checkAddresses(Lines& out) const {
  // Address 0 is the broadcast: a write there reaches every module and nobody answers it.
  const std::optional<int> r16 = out.key(tp_, benchkeys::kR16Address);
  const std::optional<int> d8r4 = out.key(tp_, benchkeys::kD8r4Address);
  // Each of the three answers at an address of its own: a bench module at the module's address
  // would take the module's requests, and the module the bench's writes.
  const auto clash = [&](const SettingKey& key, int value, const QString& with,
                         const QString& otherName, std::optional<int> other) {
    QString allowed = QStringLiteral("допустимо от 1 до %1, кроме %2 (модуль)")
                          .arg(benchkeys::kR16Address.max)
                          .arg(moduleAddress_);
    if (other) allowed += QStringLiteral(" и %1 (%2)").arg(*other).arg(otherName);
    out.add(keyName(key), QString::number(value),
            QStringLiteral("совпадает с адресом %1; ").arg(with) + allowed);
  };
  const QString module = QStringLiteral("модуля ([connect] adr в mem.ini)");
  if (r16 && *r16 == moduleAddress_)
    clash(benchkeys::kR16Address, *r16, module, QStringLiteral("D8R4"), d8r4);
  if (d8r4 && *d8r4 == moduleAddress_)
    clash(benchkeys::kD8r4Address, *d8r4, module, QStringLiteral("R16"), r16);
  else if (d8r4 && r16 && *d8r4 == *r16)
    clash(benchkeys::kD8r4Address, *d8r4, QStringLiteral("R16 ([connect] r16_addr)"),
          QStringLiteral("R16"), r16);
}

void BenchSettingsCheck::checkEnables(Lines& out) const {
  for (int i = 0; i < TestRunner::kSteps; ++i) {
    const TestRunner::Step& step = TestRunner::step(i);
    out.key(tp_, QLatin1String(step.section), QLatin1String(step.key), 1, 0, 1);
  }
}

void BenchSettingsCheck::checkInputTest(Lines& out) const {
  using E = TestSettings;
  out.integer(keyName(E::DiCycles), settings_.text(E::DiCycles), 1, kMaxPasses);
  // A hold of 0 would judge an input without a single poll.
  out.integer(keyName(E::Time1), settings_.text(E::Time1), 1, kMaxTimeMs, " мс");
  out.integer(keyName(E::Time0), settings_.text(E::Time0), 0, kMaxTimeMs, " мс");
  const int inputs =
      out.integer(keyName(E::DICount), settings_.text(E::DICount), 1, kWiredInputs).value_or(0);
  // The wiring section is the one of the unit's input map, read as the run starts: every
  // section the bench has is checked for the inputs the run drives.
  static const QRegularExpression wiring(QStringLiteral("^di_code\\d+$"),
                                         QRegularExpression::CaseInsensitiveOption);
  for (const QString& section : tp_.sectionNames()) {
    if (!wiring.match(section).hasMatch()) continue;
    for (int k = 1; k <= inputs; ++k) out.key(tp_, section, QStringLiteral("i%1").arg(k), 0, 0, 15);
  }
}

void BenchSettingsCheck::checkOutputTest(Lines& out) const {
  using E = TestSettings;
  out.integer(keyName(E::DoCycles), settings_.text(E::DoCycles), 1, kMaxPasses);
  out.integer(keyName(E::DoTime1), settings_.text(E::DoTime1), 1, kMaxTimeMs, " мс");
  out.integer(keyName(E::DoTime0), settings_.text(E::DoTime0), 0, kMaxTimeMs, " мс");
  const int steps =
      out.integer(keyName(E::DoCount), settings_.text(E::DoCount), 1, kD8r4Inputs).value_or(0);
  // The codes as the output test reads them: decimal, one R16 word each.
  const QVector<TestSettings::CodeRow> codes = settings_.codes();
  for (int r = 0; r < steps; ++r)
    out.integer(QStringLiteral("[do] code%1").arg(r + 1), r < codes.size() ? codes[r].code : "", 0,
                0xFFFF, "", true);
}

void BenchSettingsCheck::checkMotorRuns(Lines& out) const {
  using E = TestSettings;
  const bool motor =
      TestRunner::enabled(tp_, MotorTest) || TestRunner::enabled(tp_, FinalMotorTest);
  const bool overload = TestRunner::enabled(tp_, OverloadTest);
  const bool shortCircuit = TestRunner::enabled(tp_, ShortTest);
  if (!motor && !overload && !shortCircuit) return;
  out.key(tp_, benchkeys::kMotorBit220);
  // Below firmware 200 every run takes the 220 V supply, and there is no 24 V backward run.
  if (modern()) {
    out.key(tp_, benchkeys::kMotorBit24);
    if (motor || shortCircuit) out.key(tp_, benchkeys::kAlign);
  }
  // Every run holds the limit switch it leaves.
  for (const char* limit : {"i11", "i12"})
    out.key(tp_, QStringLiteral("di_code0"), QLatin1String(limit), 0, 0, 15);
  if (TestRunner::enabled(tp_, MotorTest))
    out.integer(keyName(E::MTCycles), settings_.text(E::MTCycles), 1, kMaxPasses);
  if (motor || overload)
    out.integer(keyName(E::MotTime), settings_.text(E::MotTime), 0, kMaxTimeMs, " мс");
  if (motor) checkWindows(out);
  if (overload) checkOverload(out);
  if (shortCircuit) {
    out.integer(keyName(E::ShortCycles), settings_.text(E::ShortCycles), 1, kMaxPasses);
    out.integer(keyName(E::BeforeShortTime), settings_.text(E::BeforeShortTime), 0, kMaxTimeMs,
                " мс");
    out.key(tp_, benchkeys::kShortBit);
  }
}

void BenchSettingsCheck::checkWindows(Lines& out) const {
  using D = MotorRun::Direction;
  using V = MotorRun::Voltage;
  for (V voltage : {V::V220, V::V24}) {
    if (voltage == V::V24 && !modern()) continue;
    for (D direction : {D::Forward, D::Backward}) {
      const QString row = MotorRun::windowRowName(direction, voltage);
      for (int profile = 0; profile < 2; ++profile) {
        const QString section = currentwindows::section(profile);
        const QString minKey = row + QStringLiteral("мин"), maxKey = row + QStringLiteral("макс");
        const std::optional<int> low =
            out.key(tp_, section, minKey, 0, 0, currentwindows::kMaxValue, " мА");
        const std::optional<int> high =
            out.key(tp_, section, maxKey, 0, 0, currentwindows::kMaxValue, " мА");
        if (low && high && *low > *high)
          out.add(keyName(section, minKey), QString::number(*low),
                  QStringLiteral("больше максимума %1 (%2); ")
                          .arg(*high)
                          .arg(keyName(section, maxKey)) +
                      Lines::range(0, *high, " мА"));
      }
    }
  }
}

void BenchSettingsCheck::checkOverload(Lines& out) const {
  using E = TestSettings;
  out.integer(keyName(E::OvCycles), settings_.text(E::OvCycles), 1, kMaxPasses);
  // The thresholds rms - 300 .. rms are loaded into 16-bit registers.
  out.integer(keyName(E::OvRms), settings_.text(E::OvRms), OverloadCheck::kMinRms, 0xFFFF, " мА");
  out.integer(keyName(E::OvTimeout), settings_.text(E::OvTimeout), 0, kMaxTimeMs, " мс");
  out.key(tp_, benchkeys::kOverloadBit);
  // The protection time ovTime + motTime + 2000 ms fills one register: the motor run time
  // leaves the overload time what is left of it.
  const int room = kMaxProtectionMs - OverloadCheck::kTripMarginMs;
  int motTime = 0;
  const bool motTimeGood =
      parseInteger(settings_.text(E::MotTime), &motTime) && motTime >= 0 && motTime <= kMaxTimeMs;
  if (motTimeGood && motTime > room)
    out.add(keyName(E::MotTime), settings_.text(E::MotTime),
            QStringLiteral("с запасом %1 мс время защиты теста перегрузки больше %2 мс; ")
                    .arg(OverloadCheck::kTripMarginMs)
                    .arg(kMaxProtectionMs) +
                Lines::range(0, room, " мс"));
  // A bad run time is said on its own line; the overload time is then held to the register.
  const bool known = motTimeGood && motTime <= room;
  if (!known) motTime = 0;
  const QString ovText = settings_.text(E::OvTime);
  int ovTime = 0;
  if (known && parseInteger(ovText, &ovTime) && ovTime > room - motTime)
    out.add(keyName(E::OvTime), ovText,
            QStringLiteral("с %1 = %2 мс и запасом %3 мс время защиты больше %4 мс; ")
                    .arg(keyName(E::MotTime))
                    .arg(motTime)
                    .arg(OverloadCheck::kTripMarginMs)
                    .arg(kMaxProtectionMs) +
                Lines::range(0, room - motTime, " мс"));
  else
    out.integer(keyName(E::OvTime), ovText, 0, room - motTime, " мс");
}
