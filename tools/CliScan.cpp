/*
 * Implements the scan command. parseScanArguments turns --addresses and --speeds into a ScanPlan.
 * runCliScan hands that plan to ModuleScan with a listener whose callbacks print each found module
 * on `out`, and progress, refused settings and the address-only notice on `err`. An atomic flag
 * given to InterruptGuard is polled by the scan's stop predicate, so Ctrl-C can end the search.
 * The count of found modules, kept by the listener, decides the exit code.
 */
#include "tools/CliScan.h"

#include <QElapsedTimer>
#include <atomic>

#include "core/InterruptGuard.h"
#include "core/Numbers.h"
#include "link/LinkSession.h"

namespace {

QString duration(uint32_t ms) {
  // Rounds up to whole seconds: 1 ms gives 1 с, and 61000 ms gives 61 s, printed as 1 мин 1 с.
  const uint32_t s = (ms + 999) / 1000;
  return s >= 60 ? QStringLiteral("%1 мин %2 с").arg(s / 60).arg(s % 60)
                 : QStringLiteral("%1 с").arg(s);
}

// A line setting as the progress names it: "19200 бит/с, чётность even, 2 стоп-бита".
QString settingText(const ScanSetting& s) {
  const QString parity =
      s.parity == 0 ? QStringLiteral("без чётности") : QStringLiteral("чётность ") + s.parityName();
  return QStringLiteral("%1 бит/с, %2, %3")
      .arg(s.baud())
      .arg(parity,
           s.stopBitCount() == 2 ? QStringLiteral("2 стоп-бита") : QStringLiteral("1 стоп-бит"));
}

}  // namespace

bool parseScanArguments(const QStringList& args, ScanPlan* plan, QString* why) {
  // The plan stores speeds as indexes into this table, not as rates: 19200 is index 1.
  static const int kRates[] = {9600, 19200, 38400, 57600, 115200};
  for (int i = 0; i < args.size(); i += 2) {
    const QString& option = args[i];
    if (i + 1 >= args.size()) {
      *why = option + QStringLiteral(": не задано значение");
      return false;
    }
    const QString& value = args[i + 1];
    if (option == QLatin1String("--addresses")) {
      const QStringList ends = value.split('-');
      // A malformed or out-of-range end becomes 0, which the check below refuses, as it does a
      // reversed range such as 10-5.
      const qint64 first = ends.size() == 2 ? parseNumber(ends[0], 1, 247).value_or(0) : 0;
      const qint64 last = ends.size() == 2 ? parseNumber(ends[1], 1, 247).value_or(0) : 0;
      if (first == 0 || last == 0 || first > last) {
        *why = QStringLiteral("--addresses: нужно A-B, где 1 <= A <= B <= 247, а не ") + value;
        return false;
      }
      plan->firstAddress = int(first);
      plan->lastAddress = int(last);
    } else if (option == QLatin1String("--speeds")) {
      // The listed speeds replace whatever speeds the plan already held.
      plan->speeds.clear();
      for (const QString& text : value.split(',')) {
        // An unparsable text, or a number not in kRates, leaves `at` at the table's end and is
        // refused.
        const auto rate = parseNumber(text, 0, 1'000'000);
        const int* at =
            rate ? std::find(std::begin(kRates), std::end(kRates), int(*rate)) : std::end(kRates);
        if (at == std::end(kRates)) {
          *why = QStringLiteral("--speeds: допустимы 9600, 19200, 38400, 57600 и 115200, а не ") +
                 text;
          return false;
        }
        const int index = int(at - std::begin(kRates));
        // Repeats are dropped and first-seen order is kept: 19200,9600,19200 gives indexes 1 and
        // 0.
        if (std::find(plan->speeds.begin(), plan->speeds.end(), index) == plan->speeds.end())
          plan->speeds.push_back(index);
      }
    } else {
      *why = QStringLiteral("неверные аргументы команды scan: ") + option;
      return false;
    }
  }
  return true;
}

QString scanLine(const FoundModule& m) {
  const QString firmware = m.firmware ? QString::number(*m.firmware) : QString();
  // The revision is left empty whenever the firmware is, so the two columns are empty together.
  const QString revision = m.firmware ? QString::number(m.revision) : QString();
  return QStringLiteral("%1;%2;%3;%4;%5;%6")
      .arg(m.address)
      .arg(m.setting.baud())
      .arg(firmware, revision, m.setting.parityName())
      .arg(m.setting.stopBitCount());
}

int runCliScan(QTextStream& out, QTextStream& err, LinkSession& session, const ScanPlan& plan) {
  std::atomic_bool going{true};
  InterruptGuard guard(going);
  int found = 0;
  QElapsedTimer timer;
  timer.start();
  ModuleScan::Listener listener;
  // Attempts run from done+1 to done+addressCount: with addresses 1-247 and done 0, that is
  // attempts 1-247 of total.
  listener.setting = [&](const ScanSetting& s, int done, int total, uint32_t leftMs) {
    err << QStringLiteral("поиск: %1: попытки %2-%3 из %4, осталось около %5")
               .arg(settingText(s))
               .arg(done + 1)
               .arg(done + plan.addressCount())
               .arg(total)
               .arg(duration(leftMs))
        << Qt::endl;
  };
  listener.found = [&](const FoundModule& m) {
    ++found;
    out << scanLine(m) << Qt::endl;
  };
  listener.refused = [&](const ScanSetting& s, const QString& why) {
    err << QStringLiteral("поиск: пропущено %1: порт не принял эту настройку (%2)")
               .arg(settingText(s), why)
        << Qt::endl;
  };
  listener.addressesOnly = [&] {
    err << QStringLiteral(
               "поиск: скорость, чётность и стоп-биты сервера последовательного порта задаются в "
               "нём самом: перебираются только адреса")
        << Qt::endl;
  };
  const ModuleScan::Outcome outcome =
      ModuleScan(session.context()).run(plan, listener, [&] { return !going.load(); });
  // Only a port failure skips the summary line.
  if (outcome == ModuleScan::Outcome::PortFailed) {
    err << QStringLiteral("Нет связи с портом") << Qt::endl;
    return 1;
  }
  err << QStringLiteral("поиск: %1найдено %2 за %3")
             .arg(outcome == ModuleScan::Outcome::Stopped ? QStringLiteral("остановлен, ")
                                                          : QString())
             .arg(found)
             .arg(duration(uint32_t(timer.elapsed())))
      << Qt::endl;
  // A stopped scan that found modules still exits 0; one that found none exits 3.
  return found > 0 ? 0 : 3;
}
