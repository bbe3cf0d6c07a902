/*
 * Keeps each table's layout (section, start register, count, row names), its shown texts and a raw
 * register buffer behind one mutex. Module reads arrive through storeRead, edits through
 * setCellText, and readers get copies. valuesChanged and choicesChanged are emitted only after the
 * lock is released, so a slot that reads the tables back does not wait on the mutex this thread
 * holds.
 */
#include "params/ParameterTables.h"

#include <algorithm>

#include "core/Numbers.h"
#include "registers/ModuleRegisters.h"

const char* ParameterTables::objectName(Id id) {
  // Indexed by Id, so the order of the names must follow the enum, and id must be below Count.
  static const char* const kNames[Count] = {
      "StringGridDigInputs", "StringGridDigOutputs",  "StringGridErrors", "StringGridDebug",
      "StringGridTimers",    "StringGridAmps",        "StringGridInps",   "StringGridActu",
      "StringGridAutoReset", "StringGridDebInpsParam"};
  return kNames[id];
}

int ParameterTables::valueColumnWidth(Id id) {
  switch (id) {
    case DigInputs:
    case DigOutputs:
    case Errors:
      return 24;
    case Inps:
    case AutoReset:
      return 30;
    default:
      return 48;
  }
}

// The texts are resized to one per name, while the buffer keeps its fixed size of kBufferSize
// whatever the count.
void ParameterTables::setStructure(Id id, const QString& section, uint16_t start, uint16_t count,
                                   const QStringList& names) {
  std::lock_guard lock(mutex_);
  Table& t = tables_[id];
  t.section = section;
  t.start = start;
  t.count = count;
  t.names = names;
  t.values.resize(names.size());
}

// The buffer takes every value up to kBufferSize, even rows past the named ones, but only named
// rows get a text. For DigOutputs the text keeps only the output bit (value & kOutputBit), while
// the buffer keeps the whole register.
void ParameterTables::storeRead(Id id, const uint16_t* values, int count, int firstRow) {
  {
    std::lock_guard lock(mutex_);
    Table& t = tables_[id];
    for (int i = 0; i < count && firstRow + i < kBufferSize; ++i) {
      const int row = firstRow + i;
      t.buffer[row] = values[i];
      if (row < t.values.size())
        t.values[row] =
            QString::number(id == DigOutputs ? values[i] & modulemap::kOutputBit : values[i]);
    }
  }
  emit valuesChanged(id);
}

// Texts become "---", which unwrittenRows skips; with zeroBuffer false the buffer keeps the values
// last read.
void ParameterTables::blank(Id id, bool zeroBuffer) {
  {
    std::lock_guard lock(mutex_);
    Table& t = tables_[id];
    for (QString& v : t.values) v = QStringLiteral("---");
    if (zeroBuffer) t.buffer.fill(0);
  }
  emit valuesChanged(id);
}

// Emits nothing: callers such as confirmTable emit valuesChanged once after all their changes.
void ParameterTables::setCellText(Id id, int row, const QString& text) {
  std::lock_guard lock(mutex_);
  Table& t = tables_[id];
  if (row >= 0 && row < t.values.size()) t.values[row] = text;
}

void ParameterTables::setBufferValue(Id id, int row, uint16_t value) {
  std::lock_guard lock(mutex_);
  if (row >= 0 && row < kBufferSize) tables_[id].buffer[row] = value;
}

int ParameterTables::rowCount(Id id) const {
  std::lock_guard lock(mutex_);
  return int(tables_[id].names.size());
}

QString ParameterTables::name(Id id, int row) const {
  std::lock_guard lock(mutex_);
  return tables_[id].names.value(row);
}

QString ParameterTables::cellText(Id id, int row) const {
  std::lock_guard lock(mutex_);
  return tables_[id].values.value(row);
}

uint16_t ParameterTables::bufferValue(Id id, int row) const {
  std::lock_guard lock(mutex_);
  return row >= 0 && row < kBufferSize ? tables_[id].buffer[row] : 0;
}

ParameterTables::Table ParameterTables::table(Id id) const {
  std::lock_guard lock(mutex_);
  return tables_[id];
}

// Rows run to the smallest of count, texts and buffer. Example with a buffer of 100: "120" counts,
// "100" does not, "abc" counts because it will not parse, and blank or "---" does not.
int ParameterTables::unwrittenRows(Id id) const {
  std::lock_guard lock(mutex_);
  const Table& t = tables_[id];
  const int count = std::min({int(t.count), int(t.values.size()), int(t.buffer.size())});
  int rows = 0;
  for (int k = 0; k < count; ++k) {
    int n = 0;
    const QString text = t.values[k].trimmed();
    // Blank and "---" are what a lost link or a file without the row leave, not typing.
    if (!text.isEmpty() && text != QLatin1String("---") &&
        (!parseInteger(text, &n) || n != int(t.buffer[k])))
      ++rows;
  }
  return rows;
}

QString ParameterTables::caption(Id id) {
  switch (id) {
    case Inps:
      return QStringLiteral("Параметры дискретных входов");
    case Timers:
      return QStringLiteral("Параметры таймеров");
    case Actu:
      return QStringLiteral("Параметры мотора");
    case Amps:
      return QStringLiteral("Параметры усиления");
    case DebInpsParam:
      return QStringLiteral("Служебные параметры входов");
    case AutoReset:
      return QStringLiteral("Автоброс ошибки");
    default:
      return QString();
  }
}

void ParameterTables::setFirmware(const Firmware& f) {
  std::lock_guard lock(mutex_);
  firmware_ = f;
}

ParameterTables::Firmware ParameterTables::firmware() const {
  std::lock_guard lock(mutex_);
  return firmware_;
}

ParameterTables::Choices ParameterTables::choices() const {
  std::lock_guard lock(mutex_);
  return choices_;
}

// change runs while the mutex is held, so it must not call back into these tables.
void ParameterTables::updateChoices(const std::function<void(Choices&)>& change) {
  {
    std::lock_guard lock(mutex_);
    change(choices_);
  }
  emit choicesChanged();
}
