#include "params/ParameterComparison.h"

#include <algorithm>

#include "core/Clock.h"
#include "core/Numbers.h"
#include "core/ProgressLine.h"
#include "core/Prompter.h"
#include "link/Exchange.h"
#include "link/LinkFlags.h"
#include "link/ModbusRtuClient.h"
#include "params/ParameterFile.h"
#include "params/ParameterState.h"
#include "params/ReadBack.h"
#include "params/TableTransfer.h"
#include "registers/ModuleRegisters.h"

namespace {

const QString kError = QStringLiteral("Ошибка");
const QString kComparing = QStringLiteral("Сравнение с файлом...");
const QString kWriting = QStringLiteral("Запись параметров в модуль...");
const QString kOutputs = QStringLiteral("Настройки выходов");
constexpr uint16_t kAlarmRegister = modulemap::AlarmRelayLogic;

QString caption(ParameterTables::Id id) {
  switch (id) {
    case ParameterTables::Inps:
      return QStringLiteral("Параметры дискретных входов");
    case ParameterTables::Timers:
      return QStringLiteral("Параметры таймеров");
    default:
      return QStringLiteral("Параметры мотора");
  }
}

// The register a file text stands for, as a write of the tables would send it; none for a
// text that is no number or lies beyond what 16 bits hold either way.
std::optional<uint16_t> registerValue(const QString& text) {
  int number = 0;
  if (!parseInteger(text, &number) || number < -32768 || number > 65535) return std::nullopt;
  return uint16_t(number);
}

// The block a row is read back with: its table, or -1 for the output logic.
int blockId(const ParameterDifference& d) { return d.row < 0 ? -1 : int(d.id); }

}  // namespace

std::optional<ParameterDifferences> ParameterComparison::compareWithFile(const QString& path) {
  ParameterFileValues file;
  if (!readParameterFile(ctx_, path, &file)) return std::nullopt;

  // Against a fresh read of every block, each one whole: a row left unknown could pass for
  // "no difference".
  ctx_.link.progress.show(kComparing);
  ModuleParameters module;
  QString error;
  const bool read = readModuleParameters(ctx_, &module, &error);
  ctx_.link.progress.hide();
  if (!read) return std::nullopt;

  ParameterDifferences found;
  for (size_t i = 0; i < kParameterFileTables.size(); ++i) {
    const ParameterTables::Id id = kParameterFileTables[i];
    const ParameterTables::Table table = ctx_.tables().table(id);
    const int rows = std::min<int>(module.tables[i].size(), file.values[i].size());
    for (int row = 0; row < rows; ++row) {
      const QString text = file.values[i][row].trimmed();
      const std::optional<uint16_t> value = registerValue(text);
      const uint16_t held = module.tables[i][row];
      if (value == held) continue;
      found.append({caption(id), table.names.value(row), uint16_t(table.start + row), held, text,
                    value, id, row});
    }
  }
  if (firmware::hasOutputLogic(ctx_.link.flags.firmwareVersion)) {
    const uint16_t held[] = {module.alarm, module.power};
    const uint16_t states[] = {uint16_t(file.alarmOn ? 1 : 0), uint16_t(file.direct ? 1 : 0)};
    for (int k = 0; k < 2; ++k) {
      if (states[k] == held[k]) continue;
      const uint16_t reg = uint16_t(kAlarmRegister + k);
      found.append({kOutputs, TableTransfer::outputLogicName(reg), reg, held[k],
                    QString::number(states[k]), states[k], ParameterTables::Inps, -1});
    }
  }
  return found;
}

bool ParameterComparison::writeDifferences(const ParameterDifferences& rows) {
  if (rows.isEmpty()) return true;
  ctx_.link.progress.show(kWriting);
  // As a table write: a value that is not a number stops everything before the first frame.
  for (const ParameterDifference& d : rows)
    if (!d.value) return refuse(QStringLiteral("Некорректное значение параметра ") + d.name);
  WriteExchange x;
  QString failure;
  ParameterDifferences sent;
  for (const ParameterDifference& d : rows) {
    if (ctx_.link.flags.workerStopRequest) return false;  // the program is closing
    if (!modbus::writeModuleRegister(ctx_.link.client, x, d.reg, *d.value)) {
      failure = x.error;
      break;
    }
    sent.append(d);
    ctx_.link.progress.setCount(QStringLiteral("%1/%2").arg(sent.size()).arg(rows.size()));
  }
  // Each block written is read back, the rows written before a refused one as well.
  for (const Block& block : blocksOf(sent)) failure = joinedFailures(failure, confirm(block, sent));
  if (!failure.isEmpty()) return refuse(failure);
  ctx_.link.progress.setText(QStringLiteral("УСПЕШНО!!!"));
  ctx_.link.clock.sleep(TableTransfer::kPanelPauseMs);
  ctx_.link.progress.hide();
  return true;
}

QVector<ParameterComparison::Block> ParameterComparison::blocksOf(
    const ParameterDifferences& rows) {
  QVector<Block> blocks;
  for (const ParameterDifference& d : rows) {
    Block b{blockId(d), kAlarmRegister, 2};
    if (d.row >= 0) {
      const ParameterTables::Table table = ctx_.tables().table(d.id);
      b.first = table.start;
      b.count = table.count;
    }
    if (!std::any_of(blocks.begin(), blocks.end(), [&](const Block& k) { return k.id == b.id; }))
      blocks.append(b);
  }
  return blocks;
}

QString ParameterComparison::confirm(const Block& block, const ParameterDifferences& sent) {
  QVector<SentRegister> registers;
  for (const ParameterDifference& d : sent)
    if (blockId(d) == block.id) registers.append({d.reg, *d.value, d.name});
  const ReadBack back = readBack(ctx_.link.client, block.first, block.count, registers);
  if (back.read)
    for (const ParameterDifference& d : sent)
      if (blockId(d) == block.id) showHeld(d, back.held[d.reg - block.first]);
  return back.failure;
}

bool ParameterComparison::refuse(const QString& text) {
  ctx_.link.prompter.showMessage(kError, text, Prompter::Icon::Error);
  TableTransfer(ctx_).showWriteFailure();
  return false;
}

// The tables keep what the module holds after the write; a cell or a choice that showed the
// module's old value shows the new one, while a value typed there and not yet written stays.
void ParameterComparison::showHeld(const ParameterDifference& d, uint16_t value) {
  ParameterTables& tables = ctx_.tables();
  if (d.row < 0) {
    const bool alarm = d.reg == kAlarmRegister;
    tables.updateChoices([&](ParameterTables::Choices& c) {
      uint16_t& read = alarm ? c.alarmRead : c.powerRead;
      bool& shown = alarm ? c.alarmOn : c.direct;
      read = value;
      if (shown == (d.module != 0)) shown = value != 0;
    });
    return;
  }
  tables.setBufferValue(d.id, d.row, value);
  if (registerValue(tables.cellText(d.id, d.row).trimmed()) == d.module) {
    tables.setCellText(d.id, d.row, QString::number(value));
    emit tables.valuesChanged(d.id);
  }
}

bool ParameterComparison::serveComparison() {
  ComparisonExchange& exchange = ctx_.state.comparison;
  const std::optional<ParameterDifferences> found = compareWithFile(exchange.file());
  exchange.setFound(found.value_or(ParameterDifferences()));
  return found.has_value();
}

bool ParameterComparison::serveWrite() { return writeDifferences(ctx_.state.comparison.toWrite()); }

QString ParameterComparison::line(const ParameterDifference& d) {
  const auto field = [](QString text) { return text.replace(QLatin1Char(';'), QLatin1Char(',')); };
  return QStringList{field(d.table), field(d.name), QString::number(d.reg),
                     QString::number(d.module), field(d.file)}
      .join(QLatin1Char(';'));
}
