/*
 * Keeps the record of the current run behind one mutex, so the worker can add to it while others
 * read it. begin opens a record, setUnit and startAttempt fill it, add collects measurements,
 * noteBenchFault marks the bench, and finish closes it and hands back a copy. data() also returns
 * a copy, taken under the lock.
 */
#include "bench/TestRecord.h"

bool TestRecord::begin(const QDateTime& now, const QString& serial, const QString& operatorName) {
  std::lock_guard lock(mutex_);
  // A second begin during a run leaves the running record untouched; otherwise every field of the
  // last run is cleared.
  if (data_.active) return false;
  data_ = Data();
  data_.active = true;
  data_.started = now;
  data_.unit.serial = serial;
  data_.operatorName = operatorName;
  return true;
}

bool TestRecord::active() const {
  std::lock_guard lock(mutex_);
  return data_.active;
}

void TestRecord::setUnit(const Unit& unit) {
  std::lock_guard lock(mutex_);
  // The serial number given to begin is kept; the one inside unit is ignored.
  const QString serial = data_.unit.serial;
  data_.unit = unit;
  data_.unit.serial = serial;
}

void TestRecord::startAttempt(const QStringList& steps, const QStringList& settings) {
  std::lock_guard lock(mutex_);
  // Each restart counts as one more attempt of the same run and replaces its steps, its settings
  // and its measurements.
  ++data_.attempts;
  data_.steps = steps;
  data_.settings = settings;
  // What an earlier attempt measured was measured on a bench that then failed to start.
  data_.measurements.clear();
  // Only a fault noted during this attempt can turn a failure into a bench fault.
  data_.benchFault = false;
}

void TestRecord::add(const Measurement& m) {
  std::lock_guard lock(mutex_);
  // A measurement that arrives when no record is open is dropped.
  if (data_.active) data_.measurements.append(m);
}

TestRecord::Data TestRecord::data() const {
  std::lock_guard lock(mutex_);
  return data_;
}

int TestRecord::measurementCount() const {
  std::lock_guard lock(mutex_);
  return int(data_.measurements.size());
}

void TestRecord::noteBenchFault() {
  std::lock_guard lock(mutex_);
  data_.benchFault = true;
}

bool TestRecord::benchFault() const {
  std::lock_guard lock(mutex_);
  return data_.benchFault;
}

bool TestRecord::finish(const QDateTime& now, Outcome outcome, const QString& message,
                        const QVector<ResultGrid::Row>& rows, Data* out) {
  std::lock_guard lock(mutex_);
  if (!data_.active) return false;
  data_.active = false;
  data_.ended = now;
  // Only Failed becomes BenchFault; an aborted run stays aborted even after a bench fault.
  data_.outcome = outcome == Outcome::Failed && data_.benchFault ? Outcome::BenchFault : outcome;
  data_.message = message;
  data_.rows = rows;
  // out may be null; the copy is taken while the lock is held.
  if (out) *out = data_;
  return true;
}

void TestRecord::setNextSerial(const QString& serial) {
  std::lock_guard lock(mutex_);
  nextSerial_ = serial;
}

QString TestRecord::nextSerial() const {
  std::lock_guard lock(mutex_);
  return nextSerial_;
}

void TestRecord::setNextOperator(const QString& name) {
  std::lock_guard lock(mutex_);
  nextOperator_ = name;
}

QString TestRecord::nextOperator() const {
  std::lock_guard lock(mutex_);
  return nextOperator_;
}

// This is the reverse of outcomeText: the text must match exactly, and any other text gives none.
std::optional<TestRecord::Outcome> TestRecord::outcomeFromText(const QString& text) {
  for (Outcome o : {Outcome::Passed, Outcome::Failed, Outcome::Aborted, Outcome::BenchFault,
                    Outcome::Interrupted})
    if (text == outcomeText(o)) return o;
  return std::nullopt;
}

QString TestRecord::outcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::Passed:
      return QStringLiteral("ПРОЙДЕН");
    case Outcome::Failed:
      return QStringLiteral("НЕ ПРОЙДЕН");
    case Outcome::Aborted:
      return QStringLiteral("ПРЕРВАН ОПЕРАТОРОМ");
    case Outcome::BenchFault:
      return QStringLiteral("НЕИСПРАВНОСТЬ СТЕНДА");
    case Outcome::Interrupted:
      return QStringLiteral("ПРЕРВАН");
  }
  return QString();
}

QString TestRecord::verdictText(bool failed) {
  return failed ? QStringLiteral("отказ") : QStringLiteral("норма");
}
