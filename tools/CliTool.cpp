/*
 * Parses the tarvix-cli command line and runs one command against a BenchSession built on the
 * working directory's settings. run() creates the session. takeOptions() then consumes the leading
 * global options: --port and --adr are written into the mem settings store, and --trace attaches a
 * frame trace. commandNamed() maps the next word to a member handler, which receives the command
 * name and the remaining arguments. Handlers check their arguments before opening the port and
 * return the process exit code; bad() and fail() print a single line on err_ and give Usage or
 * Failure. The session and the trace live only for one run() call.
 */
#include "tools/CliTool.h"

#include <QDir>
#include <memory>

#include "bench/BenchSession.h"
#include "bench/ReportArchive.h"
#include "core/Numbers.h"
#include "link/Exchange.h"
#include "link/LinkKeys.h"
#include "link/LinkSettings.h"
#include "operation/Commands.h"
#include "params/Identification.h"
#include "params/ParameterComparison.h"
#include "params/ParameterFile.h"
#include "params/TableTransfer.h"
#include "registers/ModuleRegisters.h"
#include "tools/CliLogClock.h"
#include "tools/CliReports.h"
#include "tools/CliScan.h"
#include "tools/CliTest.h"
#include "tools/CliTrace.h"

namespace {

// Writes *value only when the text parses within the given bounds, so the caller's default
// survives a failed parse; the bool tells which happened.
bool parseNumber(const QString& text, int min, int max, int* value) {
  const std::optional<qint64> number = ::parseNumber(text, min, max);
  if (number) *value = int(*number);
  return bool(number);
}

}  // namespace

// Without a clock, the steady clock singleton is used; the prompter is constructed on err.
CliTool::CliTool(QTextStream& out, QTextStream& err, SerialLine* line, Clock* clock)
    : out_(out),
      err_(err),
      line_(line),
      clock_(clock ? *clock : SteadyClock::instance()),
      prompter_(err) {}

CliTool::~CliTool() = default;

QString CliTool::usage() {
  return QStringLiteral(
      "Использование: tarvix-cli [--port ИМЯ] [--adr N] [--trace] identify\n"
      "       tarvix-cli [--port ИМЯ] [--adr N] [--trace] read НАЧАЛО ЧИСЛО [--repeat N]\n"
      "       tarvix-cli [--port ИМЯ] [--adr N] [--trace] write РЕГИСТР ЗНАЧЕНИЕ\n"
      "       tarvix-cli [--port ИМЯ] [--adr N] [--trace] write-multi НАЧАЛО З1 З2 ...\n"
      "       tarvix-cli [--port ИМЯ] [--adr N] [--trace] params-save ФАЙЛ\n"
      "       tarvix-cli [--port ИМЯ] [--adr N] [--trace] params-load ФАЙЛ\n"
      "       tarvix-cli [--port ИМЯ] [--adr N] [--trace] params-diff ФАЙЛ\n"
      "       tarvix-cli [--port ИМЯ] [--adr N] [--trace] log [ЧИСЛО]\n"
      "       tarvix-cli [--port ИМЯ] [--adr N] [--trace] clock\n"
      "       tarvix-cli [--port ИМЯ] [--adr N] [--trace] clock set [ГГГГ ММ ДД чч мм сс]\n"
      "       tarvix-cli [--port ИМЯ] [--adr N] [--trace] push | pull | reset\n"
      "       tarvix-cli [--port ИМЯ] [--adr N] [--trace] test [--report ФАЙЛ] [--serial НОМЕР]\n"
      "                  [--operator ФИО]\n"
      "       tarvix-cli [--port ИМЯ] [--adr N] [--trace] test --restore-pending\n"
      "       tarvix-cli reports [--since ГГГГ-ММ-ДД] [--until ГГГГ-ММ-ДД] [--serial НОМЕР]\n"
      "       tarvix-cli [--port ИМЯ] [--trace] scan [--addresses A-B] [--speeds 9600,19200,...]\n"
      "ИМЯ: последовательный порт или УЗЕЛ:ПОРТ сервера последовательного порта (кадры RTU\n"
      "поверх TCP).\n"
      "params-save читает основные таблицы параметров модуля в ФАЙЛ (файл не пишется, если хоть\n"
      "один блок не прочитан целиком); params-load проверяет, что ФАЙЛ той же версии прошивки,\n"
      "что и модуль, записывает отличающиеся значения, читает их обратно и выводит по строке\n"
      "\"РЕГИСТР СТАРОЕ -> НОВОЕ\" на каждый регистр, прочитанный таким, как записан (код 1,\n"
      "если хоть один не таков).\n"
      "params-diff сравнивает основные таблицы модуля, прочитанные заново, с ФАЙЛОМ (с той же\n"
      "проверкой версии) и выводит по строке \"таблица;имя;регистр;модуль;файл\" на каждый\n"
      "отличающийся регистр; код 0, если отличий нет, 3, если есть.\n"
      "log читает ЧИСЛО записей журнала событий модуля (по умолчанию все непрочитанные), как\n"
      "страница журнала, и выводит по строке на запись: шесть столбцов таблицы через \";\".\n"
      "clock выводит часы модуля как ДД.ММ.ГГГГ ЧЧ:ММ:СС; clock set записывает местное время\n"
      "компьютера или заданное.\n"
      "push, pull и reset посылают команду, если модуль её ещё не выполняет.\n"
      "--adr 0 - широковещательный адрес: write и write-multi уходят всем модулям без ожидания\n"
      "ответа; любая другая команда с ним отклоняется.\n"
      "test проводит испытание по tp.ini рабочей папки: по строке \"шаг;состояние;вердикт\"\n"
      "(вердикт ok, fail или пусто) на каждую строку результатов, затем итоговое сообщение и\n"
      "последней строкой исход, как в протоколе: \"Итог;ПРОЙДЕН\" (или НЕ ПРОЙДЕН, ПРЕРВАН\n"
      "ОПЕРАТОРОМ, НЕИСПРАВНОСТЬ СТЕНДА, ПРЕРВАН). Протокол (CSV) пишется в ФАЙЛ или в\n"
      "reports/, PDF рядом с ним под тем же именем. --operator задаёт испытателя (он\n"
      "сохраняется в tp.ini для следующих испытаний). Код 0 - пройдено, 1 - не пройдено или\n"
      "прервано (Ctrl-C, SIGTERM и SIGHUP останавливают испытание, как кнопка \"Стоп\"), 4 -\n"
      "протокол (CSV) не записан, каков бы ни был исход (причина в потоке ошибок). Отказ,\n"
      "код 2: настройки стенда, с которыми испытание невозможно (каждая названа как [раздел]\n"
      "ключ со значением и допустимым диапазоном), или --report ФАЙЛ, который (или его PDF)\n"
      "уже существует: протокол не пишется поверх другого; или незавершённое испытание\n"
      "(reports/unfinished-run.ini), модулю которого сначала нужно вернуть его значения:\n"
      "ничего не делается.\n"
      "test --restore-pending записывает значения, сохранённые таким испытанием, обратно в модуль\n"
      "на стенде (это должен быть модуль того испытания) и записывает испытание как ПРЕРВАН;\n"
      "код 0 - восстановлено или нечего восстанавливать, 1 - не восстановлено.\n"
      "reports выводит испытания из reports/ от старых к новым, по строке\n"
      "\"дата;время;номер;испытатель;итог;файл\" (повреждённый протокол: итог ПОВРЕЖДЁН,\n"
      "причина в потоке ошибок), затем \"итого N: пройдено A, не пройдено B, прервано C,\n"
      "неисправность стенда D, повреждено E\": N - записи (не изделия), N = A+B+C+D+E;\n"
      "--since и --until задают дни начала испытаний, оба включительно; при --serial\n"
      "повреждённый протокол без номера в заголовке идёт по номеру из имени файла, а без него\n"
      "не выводится.\n"
      "scan ищет модули на линии: перебирает настройки линии (заданные скорости, по умолчанию от\n"
      "9600 до 115200, каждую чётность и число стоп-битов; первыми - настройки из mem.ini) и\n"
      "адреса (по умолчанию 1-247), коротко читая версию прошивки, и ничего не записывает.\n"
      "По строке на найденный модуль: АДРЕС;СКОРОСТЬ;ПРОШИВКА;РЕВИЗИЯ;ЧЁТНОСТЬ;СТОПБИТЫ\n"
      "(чётность none, even или odd; стоп-битов 1 или 2; прошивка и ревизия пусты у устройства,\n"
      "ответившего без них). Ход поиска - в потоке ошибок. Код 0 - найдено, 3 - ничего, 1 -\n"
      "отказ порта.\n"
      "--trace перед командой выводит в поток ошибок каждый посланный и принятый кадр, по\n"
      "строке: время;TX|RX;адрес;функция;первый регистр;число;значения;байты;результат;попытка\n"
      "(результат OK или текст ошибки обмена).\n"
      "Настройки связи и времени берутся из mem.ini рабочей папки.");
}

bool CliTool::draws(const QStringList& args) {
  // Help flags anywhere make this false, matching run(), which then only prints the usage.
  if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) return false;
  // The global options as takeOptions() reads them: --trace alone, every other with a value.
  qsizetype i = 0;
  // Steps over options as takeOptions does: for --port X --trace test, i goes 0, 2, 3 and lands on
  // test.
  while (i < args.size() && args[i].startsWith(QLatin1String("--")))
    i += args[i] == QLatin1String("--trace") ? 1 : 2;
  return i < args.size() && args[i] == QLatin1String("test");
}

int CliTool::fail(const QString& text) {
  // An empty text prints nothing, for callers whose callee has already said why.
  if (!text.isEmpty()) err_ << text << Qt::endl;
  return Failure;
}

int CliTool::bad(const QString& why) {
  // One line of what is wrong: the whole usage is --help's, and would bury it.
  err_ << why << QStringLiteral(" (справка: tarvix-cli --help)") << Qt::endl;
  return Usage;
}

bool CliTool::openPort() {
  // On failure, the message printed is the link's status line.
  if (session_->link.openPort()) return true;
  fail(session_->link.status.text(StatusLine::Link));
  return false;
}

CliTool::Command CliTool::commandNamed(const QString& name) {
  // Several names share a handler, which tells them apart by the name it is passed; the map is
  // built once, on the first call.
  static const QMap<QString, Command> commands = {
      {QStringLiteral("identify"), &CliTool::identify},
      {QStringLiteral("read"), &CliTool::read},
      {QStringLiteral("write"), &CliTool::write},
      {QStringLiteral("write-multi"), &CliTool::write},
      {QStringLiteral("params-save"), &CliTool::parameterFile},
      {QStringLiteral("params-load"), &CliTool::parameterFile},
      {QStringLiteral("params-diff"), &CliTool::parameterFile},
      {QStringLiteral("log"), &CliTool::logOrClock},
      {QStringLiteral("clock"), &CliTool::logOrClock},
      {QStringLiteral("push"), &CliTool::moduleCommand},
      {QStringLiteral("pull"), &CliTool::moduleCommand},
      {QStringLiteral("reset"), &CliTool::moduleCommand},
      {QStringLiteral("test"), &CliTool::productionTest},
      {QStringLiteral("scan"), &CliTool::scan},
      {QStringLiteral("reports"), &CliTool::reports}};
  // An unknown name gives nullptr, which run() reports as an unknown command.
  return commands.value(name, nullptr);
}

bool CliTool::takeOptions(QStringList& args, QString* why) {
  SettingsStore& mem = session_->link.mem;
  // Only leading words that start with -- are options; the first other word ends the loop and
  // stays in args as the command.
  while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
    const QString option = args.takeFirst();
    if (option == QLatin1String("--trace")) {
      // --trace takes no value; the trace is built on err_ and set as the client's frame observer
      // before any command runs.
      trace_ = std::make_unique<CliTrace>(err_, clock_);
      session_->link.client().setFrameObserver(trace_.get());
      continue;
    }
    // Every option except --trace needs a following value.
    if (args.isEmpty()) {
      *why = option + QStringLiteral(": не задано значение");
      return false;
    }
    const QString value = args.takeFirst();
    int adr = 0;
    if (option == QLatin1String("--port")) {
      // Values go into the session's mem store, the same store LinkSettings reads when
      // refuseLongBlock checks timing.
      mem.writeString(linkkeys::kPort, value);
    } else if (option != QLatin1String("--adr")) {
      *why = QStringLiteral("неизвестный параметр: ") + option;
      return false;
    } else if (parseNumber(value, 0, 255, &adr)) {
      mem.writeInteger(linkkeys::kAddress, adr);
    } else {
      *why = QStringLiteral("--adr: нужен адрес от 0 до 255, а не ") + value;
      return false;
    }
  }
  return true;
}

int CliTool::run(const QStringList& argsIn) {
  if (argsIn.contains(QLatin1String("--help")) || argsIn.contains(QLatin1String("-h"))) {
    // Help anywhere on the line wins, even after a command, and no session is built.
    out_ << usage() << Qt::endl;
    return Ok;
  }
  // The session of the run, on the working directory's settings; the port stays shut until a
  // command opens it. The test's closing boxes are printed by the command itself.
  const QString directory = QDir::currentPath();
  // A given SerialLine is passed by reference; otherwise the session is handed an empty
  // unique_ptr.
  session_ = line_ ? std::make_unique<BenchSession>(directory, prompter_, *line_, clock_, &quiet_)
                   : std::make_unique<BenchSession>(directory, prompter_,
                                                    std::unique_ptr<SerialLine>(), clock_, &quiet_);
  QStringList args = argsIn;
  QString why;
  int exit = Usage;
  if (!takeOptions(args, &why)) {
    exit = bad(why);
  } else if (args.isEmpty()) {
    exit = bad(QStringLiteral("не указана команда"));
  } else {
    const QString name = args.takeFirst();
    const Command command = commandNamed(name);
    // Nobody answers address 0: only the plain writes make sense there.
    const bool broadcast =
        session_->link.client().moduleAddress() == ModbusRtuClient::kBroadcastAddress;
    // Besides write and write-multi, scan and reports pass at address 0: scan takes its addresses
    // from its plan, and reports never opens the port.
    if (!command)
      exit = bad(QStringLiteral("неизвестная команда: ") + name);
    else if (broadcast && command != &CliTool::write && command != &CliTool::scan &&
             command != &CliTool::reports)
      exit = bad(
          QStringLiteral("адрес 0 - широковещательный: по нему можно только write и write-multi"));
    else
      exit = (this->*command)(name, args);
  }
  // The session goes before the trace, so the client that was given the trace as frame observer is
  // gone before the trace is destroyed.
  session_.reset();
  trace_.reset();
  return exit;
}

int CliTool::identify(const QString& name, const QStringList& args) {
  if (!args.isEmpty()) return bad(QStringLiteral("неверные аргументы команды ") + name);
  if (!openPort()) return Failure;
  ModbusRtuClient& client = session_->link.client();
  ReadExchange x;
  // Only the firmware version is required; a failed revision read is taken as revision 0.
  if (!modbus::readModuleRegisters(client, x, modulemap::FirmwareVersion, 1)) return fail(x.error);
  const uint16_t version = x.registers[0];
  const uint16_t revision =
      modbus::readModuleRegisters(client, x, modulemap::FirmwareRevision, 1) ? x.registers[0] : 0;
  out_ << version;
  // Version 12 with revision 3 prints 12.3; revision 0, whether read or defaulted, prints just 12.
  if (revision != 0) out_ << '.' << revision;
  out_ << Qt::endl;
  return Ok;
}

int CliTool::read(const QString& name, const QStringList& args) {
  int first = 0, count = 0, repeat = 1;
  // --repeat is recognised only as the third of exactly four words, as in read 100 10 --repeat 5.
  const bool repeated = args.size() == 4 && args[2] == QLatin1String("--repeat");
  if (repeated && !parseNumber(args[3], 1, 1000000, &repeat))
    return bad(QStringLiteral("--repeat: нужно число повторов от 1 до 1000000, а не ") + args[3]);
  // Without --repeat, exactly two arguments are needed; the count is 1 to 125 registers per
  // request.
  if ((args.size() != 2 && !repeated) || !parseNumber(args[0], 0, 65535, &first) ||
      !parseNumber(args[1], 1, 125, &count))
    return bad(QStringLiteral("неверные аргументы команды ") + name);
  // Checked before the port opens: the request is 8 bytes and the reply 5 plus two per register,
  // so 125 registers need a 255-byte reply.
  if (const int refused = refuseLongBlock(8, 5 + 2 * count, count)) return refused;
  if (!openPort()) return Failure;
  ReadExchange x;
  for (int i = 0; i < repeat; ++i) {
    // The first failed read ends the loop with Failure; lines already printed stay on out_.
    if (!modbus::readModuleRegisters(session_->link.client(), x, uint16_t(first), uint16_t(count)))
      return fail(x.error);
    QStringList values;
    // Prints the decodedCount registers the reply gave, one line of space-separated values per
    // repeat.
    for (int r = 0; r < x.decodedCount; ++r) values << QString::number(x.registers[r]);
    out_ << values.join(' ') << Qt::endl;
  }
  return Ok;
}

int CliTool::write(const QString& name, const QStringList& args) {
  std::vector<uint16_t> numbers;
  for (const QString& arg : args) {
    int v = 0;
    if (!parseNumber(arg, 0, 65535, &v))
      return bad(QStringLiteral("%1: нужно число от 0 до 65535, а не %2").arg(name, arg));
    numbers.push_back(uint16_t(v));
  }
  const bool single = name == QLatin1String("write");
  const size_t n = numbers.size();
  // write needs a register and one value; write-multi needs a first register and 1 to 123 values,
  // so 2 to 124 numbers.
  if ((single && n != 2) || (!single && (n < 2 || n > 124)))
    return bad(QStringLiteral("неверные аргументы команды ") + name);
  if (!single)
    if (const int refused = refuseLongBlock(9 + 2 * int(n - 1), 8, int(n - 1))) return refused;
  if (!openPort()) return Failure;
  ModbusRtuClient& client = session_->link.client();
  WriteExchange x;
  // The address comes from the client, so --adr 0 makes this a broadcast.
  x.slaveAddress = client.moduleAddress();
  x.firstRegister = numbers[0];
  x.registerCount = uint16_t(n - 1);
  // Everything after the register number fills the values from index 0.
  std::copy(numbers.begin() + 1, numbers.end(), x.values.begin());
  if (!(single ? modbus::writeRegister(client, x) : modbus::writeRegisters(client, x)))
    return fail(x.error);
  // No reply comes back from address 0, so this line is the only confirmation printed.
  if (x.slaveAddress == ModbusRtuClient::kBroadcastAddress)
    out_ << QStringLiteral("отправлено широковещательно по адресу 0; ответа не ждём") << Qt::endl;
  return Ok;
}

int CliTool::logOrClock(const QString& name, const QStringList& args) {
  LogClockCommand request;
  QString why;
  // A malformed request is a usage error. A refusal the parser found is a failure, reported before
  // the port is ever opened.
  if (!parseLogClockCommand(name, args, &request, &why)) return bad(why);
  if (!request.refusal.isEmpty()) return fail(request.refusal);  // the port stays shut
  if (!openPort()) return Failure;
  return runLogClockCommand(request, session_->operation.context(), out_, err_);
}

int CliTool::moduleCommand(const QString& name, const QStringList& args) {
  if (!args.isEmpty()) return bad(QStringLiteral("неверные аргументы команды ") + name);
  using modulemap::Command;
  const Command command = name == QLatin1String("push")   ? Command::Push
                          : name == QLatin1String("pull") ? Command::Pull
                                                          : Command::Reset;
  if (!openPort()) return Failure;
  // The busy rule needs the control block as the module has it now.
  if (!session_->operation.state.control.readControlState(session_->link.context()))
    return fail(session_->link.status.text(StatusLine::Link));
  // The exit follows sendCommand's result alone; nothing more is printed here on failure.
  return sendCommand(session_->operation.context(), command) ? int(Ok) : int(Failure);
}

int CliTool::productionTest(const QString&, const QStringList& args) {
  // --restore-pending counts only as the sole argument; with anything else, it reaches the loop
  // below and is refused as unknown.
  if (args == QStringList{QStringLiteral("--restore-pending")})
    return restorePendingRun(out_, err_, *session_);
  QString report, serial;
  // operatorName stays empty unless --operator is given, so runCliTest falls back to the operator
  // kept in tp.ini.
  std::optional<QString> operatorName;
  for (int i = 0; i < args.size(); i += 2) {
    // An empty value is refused like a missing one.
    if (i + 1 >= args.size() || args[i + 1].isEmpty())
      return bad(QStringLiteral("test: ") + args[i] + QStringLiteral(": не задано значение"));
    // A repeated option keeps its last value.
    if (args[i] == QLatin1String("--report"))
      report = args[i + 1];
    else if (args[i] == QLatin1String("--serial"))
      serial = args[i + 1];
    else if (args[i] == QLatin1String("--operator"))
      operatorName = args[i + 1];
    else
      return bad(QStringLiteral("test: неизвестный параметр: ") + args[i]);
  }
  return runCliTest(out_, err_, *session_, report, serial, operatorName);
}

int CliTool::reports(const QString&, const QStringList& args) {
  QString why;
  const int exit =
      runCliReports(out_, err_, ReportArchive::folder(session_->bench.tp.path()), args, &why);
  // A Usage exit becomes the one-line usage error built from `why`; any other exit passes through
  // unchanged.
  return exit == Usage ? bad(why) : exit;
}

// Returns Ok, which callers test as false, when the request and reply fit the line timing;
// otherwise it returns Failure after printing the numbers.
int CliTool::refuseLongBlock(int requestBytes, int replyBytes, int count) {
  ModbusRtuClient& client = session_->link.client();
  // Broadcasts wait for no reply.
  if (client.moduleAddress() == ModbusRtuClient::kBroadcastAddress) return Ok;
  uint32_t lineMs = 0;
  // lineMs receives the time the bytes take on the line, and sleep + receive is printed as lineMs
  // - shortfall: 300 ms on the line with a 50 ms shortfall prints 250.
  const uint32_t shortfall =
      LinkSettings(session_->link.mem).blockShortfallMs(requestBytes, replyBytes, &lineMs);
  if (shortfall == 0) return Ok;
  const LineSettings line = LinkSettings(session_->link.mem).lineSettings();
  return fail(QStringLiteral("Блок из %1 регистров не успеет: при %2 бит/с запрос и ответ идут по "
                             "линии %3 мс, а sleep + receive = %4 мс, не хватает %5 мс. Включите "
                             "быстрый обмен (fast=1 в [connect] файла mem.ini) или увеличьте "
                             "receive")
                  .arg(count)
                  .arg(line.baudRate.value_or(9600))
                  .arg(lineMs)
                  .arg(lineMs - shortfall)
                  .arg(shortfall));
}

int CliTool::scan(const QString&, const QStringList& args) {
  ScanPlan plan;
  QString why;
  // The arguments are checked before the port opens.
  if (!parseScanArguments(args, &plan, &why)) return bad(why);
  if (!openPort()) return Failure;
  return runCliScan(out_, err_, session_->link, plan);
}

int CliTool::parameterFile(const QString& name, const QStringList& args) {
  // Exactly one non-empty file name is accepted.
  if (args.size() != 1 || args.first().isEmpty())
    return bad(name + QStringLiteral(": укажите один ФАЙЛ"));
  const QString& file = args.first();
  BenchSession& s = *session_;
  // Used for link failures, whose text is kept on the status line.
  const auto linkFailure = [&] { return fail(s.link.status.text(StatusLine::Link)); };
  if (!openPort()) return Failure;
  // As the poll cycle does when the module comes online.
  if (!Identification(s.parameters.context()).identify()) return linkFailure();
  // Every failed block read clears the flag, while the result only tells of the last block.
  s.link.flags.moduleOnline = true;
  // params-diff writes nothing to the module: each difference is one line, and any difference
  // gives Differs.
  if (name == QLatin1String("params-diff")) {
    const std::optional<ParameterDifferences> found =
        ParameterComparison(s.parameters.context()).compareWithFile(file);
    // A refused file has told why through the prompter; a failed read left it on the status line.
    if (!found) return s.link.flags.moduleOnline ? fail(QString()) : linkFailure();
    for (const ParameterDifference& d : *found) out_ << ParameterComparison::line(d) << Qt::endl;
    return found->isEmpty() ? int(Ok) : int(Differs);
  }
  // The file gets only what this save read, every block whole; it says itself why not.
  if (name == QLatin1String("params-save"))
    return saveParameterFile(s.parameters.context(), file) ? int(Ok) : fail(QString());

  // What is written is what differs from a whole, fresh read.
  TableTransfer transfer(s.parameters.context());
  // Both tests are needed: the result covers only the last block, while any failed block has
  // cleared moduleOnline, which was set true above.
  if (!transfer.readWholeMainTables() || !s.link.flags.moduleOnline) return linkFailure();
  // The file is loaded over the fresh read; a refusal is reported by the loader itself, so fail
  // adds no text.
  if (!loadParameterFile(s.parameters.context(), file)) return fail(QString());
  QVector<WriteJournal::WrittenRegister> acknowledged;
  // Collects the registers of each acknowledged write, with the old value each one replaced.
  s.link.writeJournal().setListener([&](uint8_t,
                                        const QVector<WriteJournal::WrittenRegister>& registers,
                                        bool ok, const QString&) {
    if (ok) acknowledged += registers;  // a failure is reported by the write itself
  });
  const bool written = transfer.writeMainTableBlocks();
  // Detached right after the writes, since the listener refers to the local list.
  s.link.writeJournal().setListener({});
  // A register counts as written only when it read back equal.
  for (const auto& r : acknowledged)
    if (transfer.confirmedRegisters().contains(r.address))
      out_ << r.address << ' ' << (r.old ? QString::number(*r.old) : QStringLiteral("?")) << " -> "
           << r.value << Qt::endl;
  // Confirmed registers are printed even when a later write failed; the exit is then Failure, with
  // no further text here.
  return written ? int(Ok) : fail(QString());
}
