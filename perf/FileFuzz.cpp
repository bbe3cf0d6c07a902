/*
 * Feeds random settings files and parameter files through SettingsStore and through the parameter
 * load and save, and counts each broken round trip as a fault. FileFuzzer first brings a
 * ParameterSession online against the simulated module and reads the main tables, so that row
 * counts and the firmware version are known. Each round then writes one fuzzed ini file and one
 * fuzzed parameter file into a temporary folder and checks them. Texts draws everything from one
 * seeded generator, so the same seed repeats the same files. Every fiftieth round puts a line of
 * about a megabyte into both files.
 */
#include "perf/FileFuzz.h"

#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <random>

#include "core/Prompter.h"
#include "params/ParameterFile.h"
#include "params/ParameterSession.h"
#include "params/TableTransfer.h"
#include "sim/MemoryLine.h"
#include "sim/SimBus.h"

namespace {

// Declines every confirmation and drops every message, so no dialog waits for input.
class QuietPrompter : public Prompter {
 public:
  void showMessage(const QString&, const QString&, Icon) override {}
  bool confirm(const QString&, const QString&) override { return false; }
};

constexpr int kMegabyte = 1 << 20;
// The three tables a parameter file carries, and the only ones the checks compare.
constexpr ParameterTables::Id kFileTables[] = {ParameterTables::Inps, ParameterTables::Timers,
                                               ParameterTables::Actu};

// Pieces of text in the encodings the files come in, and bytes that are no text at all.
class Texts {
 public:
  explicit Texts(uint32_t seed) : random_(seed) {}

  // next(n) lies in 0..n-1; next(0) returns 0 instead of dividing by zero.
  uint32_t next(uint32_t below) { return below ? uint32_t(random_() % below) : 0; }
  // True with a chance of 1 in inN; chance(10) holds about one time in ten.
  bool chance(uint32_t inN) { return next(inN) == 0; }

  QByteArray piece() {
    static const char* const kUtf8[] = {"Вход", "ОШИБКА", "Таймер", "ёЁ", "№", "«»", "—", "€"};
    static const char* const kCp1251[] = {"\xC2\xF5\xEE\xE4",
                                          "\xD2\xE0\xE9\xEC\xE5\xF0",
                                          "\xB8\xA8",
                                          "\xB9",
                                          "\xAB\xBB",
                                          "\x97",
                                          "\x98"};
    static const char* const kAscii[] = {"n1", "42", "-7", "0x10", "1e3", " ",    "=",
                                         ";",  "[",  "]",  "abc",  "\t",  "65536"};
    // Cases 3 and 4 both pick ASCII, so plain text comes two times in five and each other kind one
    // time in five.
    switch (next(5)) {
      case 0:
        return kUtf8[next(std::size(kUtf8))];
      case 1:
        return kCp1251[next(std::size(kCp1251))];
      case 2: {
        // One to six bytes of any value, zero bytes and line breaks included.
        QByteArray junk(int(1 + next(6)), '\0');
        for (char& c : junk) c = char(random_());
        return junk;
      }
      default:
        return kAscii[next(std::size(kAscii))];
    }
  }

  QByteArray text(int pieces) {
    QByteArray out;
    for (int i = 0; i < pieces; ++i) out += piece();
    return out;
  }

  // Text without line breaks, of about `bytes` bytes.
  QByteArray longText(int bytes) {
    QByteArray out;
    out.reserve(bytes + 16);
    while (out.size() < bytes) out += piece();
    // Junk pieces can hold '\n'; it is replaced so the text stays on one line.
    out.replace('\n', ' ');
    return out;
  }

  QByteArray lineEnd() {
    // One time in four '\n', one in four a lone '\r', two in four '\r\n'.
    switch (next(4)) {
      case 0:
        return "\n";
      case 1:
        return "\r";  // no line end of ours: part of the line
      default:
        return "\r\n";
    }
  }

  QByteArray randomBytes(int size) {
    QByteArray out(size, '\0');
    for (char& c : out) c = char(random_());
    return out;
  }

  // A value a program writes: Latin and Cyrillic letters, digits, signs; no line breaks.
  QString writtenValue() {
    // From 0 to 19 characters drawn from this set, so an empty value is possible.
    static const QString kChars = QStringLiteral("aZ09 =;[]-+.,ЖжЁёЯя№«»—");
    QString out;
    for (int n = int(next(20)); n > 0; --n) out += kChars[int(next(uint32_t(kChars.size())))];
    return out;
  }

 private:
  std::mt19937 random_;
};

using Snapshot = std::map<QString, QStringList>;  // section -> its key=value lines

Snapshot snapshot(const SettingsStore& store) {
  Snapshot out;
  // Keyed by section name, so comparing two snapshots ignores the order of the sections.
  for (const QString& name : store.sectionNames()) out[name] = store.readSectionValues(name);
  return out;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as empty.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // Fails on a short write as well as on a failed open.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class FileFuzzer {
 public:
  explicit FileFuzzer(uint32_t seed) : texts_(seed) {}

  FileFuzzResult run(int files) {
    if (!connect()) {
      fault("the simulated module did not come online");
      return result_;
    }
    for (int i = 0; i < files; ++i) {
      // Rounds 49, 99 and so on, every fiftieth, carry a megabyte line.
      const bool megabyte = i % 50 == 49;
      if (megabyte) ++result_.megabyteLines;
      fuzzIni(megabyte);
      fuzzParameterFile(megabyte);
    }
    return result_;
  }

 private:
  bool connect() {
    auto line = std::make_unique<MemoryLine>(bus_, clock_);
    {
      SettingsStore mem(dir_.filePath("mem.ini"));
      mem.writeString("connect", "port", "COM1");
      mem.flush();
    }
    core_ = std::make_unique<ParameterSession>(dir_.path(), prompter_, std::move(line), clock_);
    // At most three passes to come online; the main tables must then read, or the run stops after
    // one fault.
    for (int pass = 0; pass < 3 && !core_->link.flags.moduleOnline; ++pass)
      core_->link.cycle().pollPass();
    return core_->link.flags.moduleOnline &&
           TableTransfer(core_->parameters.context()).readMainTables();
  }

  QByteArray iniFile(bool megabyte) {
    // One file in ten is 0 to 399 random bytes with no ini structure.
    if (texts_.chance(10)) return texts_.randomBytes(int(texts_.next(400)));
    QByteArray out = texts_.chance(5) ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    const int lines = int(texts_.next(40));
    // In a megabyte round one line index in 0..lines takes the long line; -1 never matches an
    // index.
    const int longLine = megabyte ? int(texts_.next(uint32_t(lines + 1))) : -1;
    // i runs up to lines inclusive, so there is always at least one line.
    for (int i = 0; i <= lines; ++i) {
      if (i == longLine) {
        out += "long=" + texts_.longText(kMegabyte) + texts_.lineEnd();
        continue;
      }
      // Section header, comment or bare text one time in six each, and a key=value line three
      // times in six.
      switch (texts_.next(6)) {
        case 0:
          out += '[' + texts_.text(int(1 + texts_.next(3))) + ']';
          break;
        case 1:
          out += ';' + texts_.text(3);
          break;
        case 2:
          out += texts_.text(int(texts_.next(4)));
          break;
        default:
          out += texts_.text(int(1 + texts_.next(2))) + '=' + texts_.text(int(texts_.next(5)));
      }
      out += texts_.lineEnd();
    }
    return out;
  }

  void fuzzIni(bool megabyte) {
    ++result_.iniFiles;
    const QString path = dir_.filePath("fuzz.ini");
    const QByteArray original = iniFile(megabyte);
    // Reading and flushing must be stable: a flush keeps every value, and a second flush writes
    // the same bytes.
    if (!writeAll(path, original)) return fault("cannot write the fuzz file");
    SettingsStore first(path);
    const Snapshot read = snapshot(first);
    // The first flush may rewrite the file's form; only the second must reproduce it byte for
    // byte.
    if (!first.flush()) return fault("flush failed: " + first.lastError(), original);
    const QByteArray flushed = readAll(path);

    SettingsStore second(path);
    if (snapshot(second) != read) return fault("a value changed in a flush", original);
    if (!second.flush()) return fault("second flush failed", original);
    if (readAll(path) != flushed) return fault("a second flush wrote other bytes", original);

    const QStringList names = second.sectionNames();
    // One time in three, or when the file has no sections, the key goes into a section named fuzz;
    // otherwise into an existing one.
    const QString section = names.isEmpty() || texts_.chance(3)
                                ? QStringLiteral("fuzz")
                                : names[int(texts_.next(uint32_t(names.size())))];
    const QString value = texts_.writtenValue();
    second.writeString(section, QStringLiteral("fuzzkey"), value);
    if (!second.flush()) return fault("flush of a written value failed", original);
    const SettingsStore third(path);
    if (third.readString(section, QStringLiteral("fuzzkey"), QStringLiteral("<none>")) != value)
      return fault("a written value did not survive: " + value, original);
    Snapshot others = snapshot(third);
    Snapshot before = read;
    // The written section is dropped from both snapshots, so every other section must match
    // exactly.
    others.erase(section);
    before.erase(section);
    if (others != before) fault("a written value changed another section", original);
  }

  QByteArray parameterFile(bool megabyte) {
    // One file in ten is 0 to 399 random bytes with no structure.
    if (texts_.chance(10)) return texts_.randomBytes(int(texts_.next(400)));
    const ParameterTables& tables = core_->parameters.state.tables;
    const int version = core_->link.flags.firmwareVersion;
    QByteArray out = texts_.chance(5) ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    auto line = [&](const QByteArray& text) { out += text + texts_.lineEnd(); };
    line("[version]");
    // Three cases in six write the real version under VER; the others write garbage, the next
    // version or nothing.
    switch (texts_.next(6)) {
      case 0:
        line("ver=" + texts_.text(2));
        break;
      case 1:
        line("ver=" + QByteArray::number(version + 1));
        break;
      case 2:
        break;  // no version at all
      default:
        line("VER=" + QByteArray::number(version));
    }
    const int longRow = megabyte ? 0 : -1;
    for (ParameterTables::Id id : kFileTables) {
      // One table in eight is left out of the file.
      if (texts_.chance(8)) continue;
      line('[' + tables.table(id).section.toUtf8() + ']');
      // Row counts range from one fewer to one more than the table has.
      const int rows = tables.rowCount(id) + int(texts_.next(3)) - 1;
      for (int row = 0; row < rows; ++row) {
        if (texts_.chance(10)) continue;  // a missing row
        // One key in five uses a capital N.
        const QByteArray key = (texts_.chance(5) ? "N" : "n") + QByteArray::number(row + 1);
        // In a megabyte round, row 0 of Inps holds the long value.
        const QByteArray value = row == longRow && id == ParameterTables::Inps
                                     ? texts_.longText(kMegabyte)
                                     : texts_.text(int(texts_.next(4)));
        line(key + '=' + value);
        if (texts_.chance(12)) line(texts_.text(2));  // a stray line
      }
    }
    // Up to two foreign sections, which a later save must leave untouched.
    for (int n = int(texts_.next(3)); n > 0; --n) {
      line("[other" + QByteArray::number(n) + ']');
      line("k=" + texts_.text(3));
    }
    return out;
  }

  void fuzzParameterFile(bool megabyte) {
    ++result_.parameterFiles;
    const QString path = dir_.filePath("params.txt");
    const QByteArray original = parameterFile(megabyte);
    if (!writeAll(path, original)) return fault("cannot write the fuzz file");
    const ParameterContext& ctx = core_->parameters.context();
    ParameterTables& tables = ctx.tables();
    // The cells before the load, used to prove that a refused file changes nothing.
    const QStringList before = cells();
    const SettingsStore file(path);
    const bool versionMatches =
        file.readInteger("version", "ver", 0) == int(core_->link.flags.firmwareVersion);

    const bool loaded = loadParameterFile(ctx, path);
    // A load must succeed exactly when ver, as SettingsStore reads it, equals the module's
    // firmware version.
    if (loaded != versionMatches) return fault("loaded against its version", original);
    if (!loaded) {
      if (cells() != before) fault("a refused file changed a cell", original);
      return;
    }
    ++result_.parameterFilesLoaded;
    for (ParameterTables::Id id : kFileTables) {
      const QString section = tables.table(id).section;
      // After a load each cell must equal its row's n key in the file, or --- where the file has
      // no such key.
      for (int row = 0; row < tables.rowCount(id); ++row)
        if (tables.cellText(id, row) !=
            file.readString(section, QStringLiteral("n%1").arg(row + 1), QStringLiteral("---")))
          return fault("a cell differs from its file line", original);
    }

    // Saved back over itself: the sections the save does not write stay as they were.
    Snapshot kept = snapshot(file);
    // Sections the save writes itself are removed from the expected set: the version, the three
    // tables and do_settings.
    kept.erase(QStringLiteral("version"));
    for (ParameterTables::Id id : kFileTables) kept.erase(tables.table(id).section);
    kept.erase(QStringLiteral("do_settings"));
    // After reloading, the cells are expected back with each '\r' and '\n' turned into a space.
    const QStringList saved = withoutLineBreaks(cells());
    if (!writeParameterFile(ctx, path, shownParameterValues(ctx)))
      return fault("saving over a loaded file failed", original);
    Snapshot after = snapshot(SettingsStore(path));
    // Sections that exist only after the save are dropped, so only the kept ones are compared.
    for (auto it = after.begin(); it != after.end();)
      it = kept.count(it->first) ? std::next(it) : after.erase(it);
    if (after != kept) return fault("a save lost another section", original);
    if (!loadParameterFile(ctx, path) || cells() != saved)
      fault("a saved file does not load back", original);
  }

  QStringList cells() const {
    QStringList out;
    for (ParameterTables::Id id : kFileTables)
      for (int row = 0; row < core_->parameters.state.tables.rowCount(id); ++row)
        out << core_->parameters.state.tables.cellText(id, row);
    return out;
  }

  static QStringList withoutLineBreaks(QStringList texts) {
    for (QString& t : texts) t.replace('\r', ' ').replace('\n', ' ');
    return texts;
  }

  void fault(const QString& what, const QByteArray& file = QByteArray()) {
    ++result_.faults;
    // Every fault is counted, but only the first five are described, each with the file's size and
    // its first 120 bytes in hex.
    if (result_.examples.size() < 5)
      result_.examples << what + QStringLiteral(" (file of %1 bytes: %2)")
                                     .arg(file.size())
                                     .arg(QString::fromLatin1(file.left(120).toHex(' ')));
  }

  Texts texts_;
  QTemporaryDir dir_;
  VirtualClock clock_;
  SimBus bus_;
  QuietPrompter prompter_;
  std::unique_ptr<ParameterSession> core_;
  FileFuzzResult result_;
};

}  // namespace

// The same seed gives the same files and the same result.
FileFuzzResult runFileFuzz(int files, uint32_t seed) { return FileFuzzer(seed).run(files); }
