#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>

#include "bench/BenchContext.h"
#include "bench/BenchSession.h"
#include "bench/TestRunner.h"
#include "bench/UnitValuesIo.h"
#include "core/SettingsStore.h"
#include "support/SimSession.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << "\n  " << l.join(QStringLiteral("\n  ")).toStdString() << '\n';
}

// The program's core and the simulated module on the simulated bench of the demo's tp.ini, on
// virtual time. `tweak` may change tp.ini before anything reads it. The bench's writes, the
// module's commands and the protection blocks written are logged with their virtual times.
struct BenchSim : SimSession<BenchSession> {
  explicit BenchSim(int firmware = 205, const std::function<void(SettingsStore&)>& tweak = {})
      : SimSession<BenchSession>([&](SettingsStore&) {
          const QString tpPath = dir.filePath(QStringLiteral("tp.ini"));
          QFile::copy(QStringLiteral(TARVIX_DEMO_TP), tpPath);
          QFile(tpPath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
          if (tweak) {
            SettingsStore tp(tpPath);
            tweak(tp);
            tp.flush();
          }
        }) {
    bus.module().installFirmware(uint16_t(firmware));
    bus.attachBench(BenchDescription::read(core->bench.tp));
    start = clock.tick();
    const auto log = [this](const char* who) {
      return [this, who](uint16_t, uint16_t) {
        const BenchModule& m = QLatin1String(who) == QLatin1String("R16") ? bus.r16() : bus.d8r4();
        writes << QStringLiteral("%1 %2 %3")
                      .arg(clock.tick() - start)
                      .arg(QLatin1String(who))
                      .arg(m.outputs(), 0, 16);
      };
    };
    bus.r16().setWriteHook(log("R16"));
    bus.d8r4().setWriteHook(log("D8R4"));
    bus.module().setWriteHook([this](uint16_t first, uint16_t count) {
      if (first >= 8 && first <= 10) {
        writes << QStringLiteral("%1 cmd %2").arg(clock.tick() - start).arg(first);
        return;
      }
      QStringList values;
      for (int i = 0; i < count; ++i)
        values << QString::number(bus.module().get(uint16_t(first + i)));
      writes << QStringLiteral("%1 module %2: %3")
                    .arg(clock.tick() - start)
                    .arg(first)
                    .arg(values.join(' '));
    });
  }

  const BenchContext& ctx() { return core->bench.context(); }

  // The unit's own values read and held as the start of a run holds them, for the overload
  // step's operations run on their own.
  bool keepOwnValues() {
    QString why;
    UnitKept& unit = core->bench.state.unit;
    unit.own = UnitValuesIo(ctx()).readOwn(&why);
    unit.recorded = unit.own.has_value();
    return unit.recorded;
  }

  // Online, the test tab's settings loaded, then the test as the worker runs it: again and
  // again while testRunning stays set, at most `turns` times.
  bool startAndRun(int turns = 5) {
    for (int i = 0; i < 5 && !online(); ++i) {
    }
    if (!core->link.flags.moduleOnline) return false;
    core->bench.state.settings.load(core->bench.tp);
    if (beforeStart) beforeStart();
    core->bench.state.now = [] { return QDateTime(QDate(2024, 5, 17), QTime(10, 30, 0)); };
    writes.clear();
    start = clock.tick();
    if (!TestRunner::startTest(ctx(), serial, operatorName, &refusal)) return false;
    if (afterStart) afterStart();
    for (int i = 0; i < turns && core->link.flags.testRunning; ++i)
      TestRunner(ctx()).runTestSequence();
    return true;
  }

  QStringList rows() const {
    QStringList out;
    const QVector<ResultGrid::Row> all = core->bench.state.grid.rows();
    for (int r = 1; r < all.size(); ++r) {
      const ResultGrid::Row& row = all[r];
      out << QStringLiteral("%1|%2|%3").arg(row.step, row.state, row.verdict);
    }
    return out;
  }
  QStringList boxes() const {
    QStringList out;
    for (const auto& b : prompter.boxes) out << b.caption + QStringLiteral(": ") + b.text;
    return out;
  }

  // The reports of the runs so far, oldest first, each as its lines.
  QList<QStringList> reports() const {
    QList<QStringList> out;
    const QDir folder(dir.filePath(QStringLiteral("reports")));
    for (const QString& name :
         folder.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
      QFile f(folder.filePath(name));
      if (f.open(QIODevice::ReadOnly))
        out << QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"));
    }
    return out;
  }
  // The value of a "key;value" line of a report.
  static QString reportField(const QStringList& report, const QString& key) {
    for (const QString& line : report)
      if (line.startsWith(key + ';')) return line.mid(key.size() + 1);
    return QStringLiteral("(нет строки)");
  }
  // The outcome of the last report (by name), or why there is none.
  QString lastOutcome() const {
    const QList<QStringList> all = reports();
    return all.isEmpty() ? QStringLiteral("(нет протокола)") : reportField(all.last(), "Итог");
  }
  // The module's protection values and motor voltage type: what the unit must leave with.
  std::vector<uint16_t> unitValues() {
    std::vector<uint16_t> values;
    for (uint16_t r = 94; r <= 119; ++r) values.push_back(bus.module().get(r));
    return values;
  }

  QString serial;
  QString operatorName;
  std::function<void()> beforeStart;  // after the settings are shown, before "Старт"
  // After "Старт" was taken, before the worker runs the test: what changes once the start's
  // check of the settings has passed.
  std::function<void()> afterStart;
  QString refusal;  // of the last "Старт" refused
  uint32_t start = 0;
  QStringList writes;
};
