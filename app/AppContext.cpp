/*
 * Builds the core's parts in member order on one link session and, once all of them exist, hands
 * the client a frame recorder that the bus monitor reads. It also tells the monitor and the module
 * search which bus address carries which name.
 */
#include "app/AppContext.h"

#include <QDir>

#include "bench/BenchBus.h"
#include "link/LinkSettings.h"

AppContext::AppContext(const QString& directory, Prompter& prompter,
                       std::unique_ptr<SerialLine> line, Clock& clock)
    : link(directory, prompter, std::move(line), clock),
      parameters(link),
      operation(link, parameters),
      bench(link, operation, prompter),
      prof(QDir(directory).filePath(QStringLiteral("prof.ini"))),
      frameRecorder(clock),
      worker(link, [this] { bench.runTest(); }) {
  link.client().setFrameObserver(&frameRecorder);
  busMonitor.attach(frameRecorder);
  busMonitor.setAddressNames(busAddressNames());
}

QMap<uint8_t, QString> AppContext::benchAddressNames() const {
  const BenchBus benchBus(bench.context());
  return {{benchBus.r16Address(), QStringLiteral("R16")},
          {benchBus.d8r4Address(), QStringLiteral("D8R4")}};
}

QMap<uint8_t, QString> AppContext::busAddressNames() const {
  // The module's address goes in first. QMap::insert with another map overwrites shared keys, so a
  // bench module set to the module's address shows its bench name instead.
  QMap<uint8_t, QString> names{{LinkSettings(link.mem).moduleAddress(), QStringLiteral("модуль")}};
  names.insert(benchAddressNames());
  return names;
}
