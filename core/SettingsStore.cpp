/*
 * Keeps an INI file as a list of sections of raw lines, so flush() writes back every comment,
 * blank line and spacing it read and changes only the lines written to. load() runs once from the
 * constructor and splits the decoded text into sections. Within them, a line carries a key when it
 * has '=' after its first character and is no comment. Reads go through find() and return the text
 * after the first '='; writes replace that line's text or add one through sectionFor(). find,
 * sectionFor and writeLocked expect the caller to hold mutex_.
 */
#include "core/SettingsStore.h"

#include <QFile>
#include <QSaveFile>

#include "core/Cp1251.h"
#include "core/Numbers.h"
#include "core/Prompter.h"
#include "core/SystemErrorText.h"

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Case is ignored as in Windows INI files, so "Connect" and "CONNECT" name one section.
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A value holds one line: a line break pasted into a field would otherwise start a key or a
// section of its own in the file ("5\n[connect]\nadr=0").
QString oneLine(QString text) {
  // Each break becomes one space, so "a\r\nb" gives "a  b" with two spaces.
  for (QChar& c : text)
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
  return text;
}
}  // namespace

SettingsStore::SettingsStore(QString path) : path_(std::move(path)) { load(); }

// Starts from one unnamed section for the lines before any header; a file that cannot be opened
// leaves just that, with the defaults: CRLF, no BOM, UTF-8.
void SettingsStore::load() {
  sections_.clear();
  sections_.push_back(Section{});
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return;  // missing or unreadable: an empty document
  QByteArray bytes = file.readAll();
  bom_ = bytes.startsWith(kUtf8Bom);
  if (bom_) bytes.remove(0, kUtf8Bom.size());
  // Decided once for the whole file: bytes that are not valid UTF-8 anywhere make flush() write
  // Windows-1251 again.
  windows1251_ = !cp1251::isValidUtf8(bytes);
  const QString text = windows1251_ ? cp1251::decode(bytes) : QString::fromUtf8(bytes);
  // CRLF unless the text uses bare LF only: one CRLF anywhere, or no line break at all, gives
  // CRLF.
  lineEnd_ = text.contains(QLatin1String("\r\n")) || !text.contains(QLatin1Char('\n'))
                 ? QStringLiteral("\r\n")
                 : QStringLiteral("\n");

  QStringList lines = text.split(QLatin1Char('\n'));
  // A final line break leaves one empty item after the split; without dropping it, flush() would
  // add a blank line on every save.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString trimmed = line.trimmed();
    // A header is any trimmed line in brackets; the name is trimmed again, so "[ port ]" names
    // "port" and "[ ]" gives an empty name find() never matches.
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
      sections_.push_back(Section{trimmed.mid(1, trimmed.size() - 2).trimmed(), {}, line});
      continue;
    }
    Line entry{QString(), line};
    const int eq = line.indexOf(QLatin1Char('='));
    // The key needs '=' after at least one character and no ';' in front, so "=5" and "; a=1" stay
    // plain lines; text keeps the whole line, spacing included.
    if (eq > 0 && !trimmed.startsWith(QLatin1Char(';'))) entry.key = line.left(eq).trimmed();
    sections_.back().lines.push_back(entry);
  }
}

// The first match in file order wins, even across two sections of the same name; the pointer holds
// only until sections_ changes.
const SettingsStore::Line* SettingsStore::find(const QString& section, const QString& key) const {
  for (const Section& s : sections_) {
    if (s.name.isEmpty() || !sameName(s.name, section)) continue;
    for (const Line& line : s.lines)
      if (!line.key.isEmpty() && sameName(line.key, key)) return &line;
  }
  return nullptr;
}

// The first section of that name, or a new one appended at the end of the file with a header made
// from the name.
SettingsStore::Section& SettingsStore::sectionFor(const QString& name) {
  for (Section& s : sections_)
    if (!s.name.isEmpty() && sameName(s.name, name)) return s;
  if (blankLineAfterNewSections_) {
    std::vector<Line>& last = sections_.back().lines;
    const bool emptyPreamble = sections_.size() == 1 && last.empty();
    // The section before gets one blank line unless it already ends with one; an empty preamble
    // gets none, so a new file does not start blank.
    if (!emptyPreamble && (last.empty() || !last.back().text.trimmed().isEmpty()))
      last.push_back(Line{});
  }
  sections_.push_back(Section{name, {}, QLatin1Char('[') + name + QLatin1Char(']')});
  // The new section's trailing blank line; writeLocked inserts keys before it.
  if (blankLineAfterNewSections_) sections_.back().lines.push_back(Line{});
  return sections_.back();
}

// A missing key, read as a null string, or text parseInteger does not accept gives defaultValue;
// the lock is taken inside readString.
int SettingsStore::readInteger(const QString& section, const QString& key, int defaultValue) const {
  const QString text = readString(section, key, QString());
  int value = defaultValue;
  return parseInteger(text, &value) ? value : defaultValue;
}

QString SettingsStore::readString(const QString& section, const QString& key,
                                  const QString& defaultValue) const {
  std::lock_guard lock(mutex_);
  const Line* line = find(section, key);
  if (!line) return defaultValue;
  // Everything after the first '=', untrimmed: "port = 5" gives " 5". A found line always has '=',
  // since only such lines get a key.
  return line->text.mid(line->text.indexOf(QLatin1Char('=')) + 1);
}

void SettingsStore::writeInteger(const QString& section, const QString& key, int value) {
  writeString(section, key, QString::number(value));
}

void SettingsStore::writeString(const QString& section, const QString& key, const QString& value) {
  std::lock_guard lock(mutex_);
  writeLocked(section, key, value);
}

std::vector<QString> SettingsStore::readTogether(std::span<const SettingKey* const> keys) const {
  std::vector<QString> values(keys.size());
  std::lock_guard lock(mutex_);
  // Matched on the keys' Latin-1 names as they stand: a worker's exchange reads its settings
  // this way, and builds no text for the names.
  for (size_t i = 0; i < keys.size(); ++i) {
    const QLatin1String section(keys[i]->section), key(keys[i]->key);
    const Line* found = nullptr;
    for (const Section& s : sections_) {
      if (s.name.isEmpty() || s.name.compare(section, Qt::CaseInsensitive) != 0) continue;
      for (const Line& line : s.lines)
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) {
          found = &line;
          break;
        }
      if (found) break;
    }
    if (found) values[i] = found->text.mid(found->text.indexOf(QLatin1Char('=')) + 1);
  }
  return values;
}

// Pairs are written in order, so a key given twice ends with its last value.
void SettingsStore::writeTogether(std::span<const std::pair<const SettingKey*, QString>> values) {
  std::lock_guard lock(mutex_);
  for (const auto& [key, value] : values)
    writeLocked(QLatin1String(key->section), QLatin1String(key->key), value);
}

void SettingsStore::writeLocked(const QString& section, const QString& key, const QString& value) {
  const QString k = oneLine(key);
  const QString text = k + QLatin1Char('=') + oneLine(value);
  // The line keeps its place but its text is rebuilt from k: "PORT = 5" becomes "PORT=7", the
  // spacing round '=' gone.
  if (const Line* found = find(section, k)) {
    const_cast<Line*>(found)->text = text;
    return;
  }
  // A section the file lacks is created here, at the end of the file.
  std::vector<Line>& lines = sectionFor(section).lines;
  // New keys go after the section's last entry, before any trailing blank lines.
  auto at = lines.end();
  while (at != lines.begin() && std::prev(at)->text.trimmed().isEmpty()) --at;
  lines.insert(at, Line{k, text});
}

// From every section of that name, each line whole, key and '=' included.
QStringList SettingsStore::readSectionValues(const QString& section) const {
  std::lock_guard lock(mutex_);
  QStringList out;
  for (const Section& s : sections_) {
    if (s.name.isEmpty() || !sameName(s.name, section)) continue;
    for (const Line& line : s.lines)
      if (!line.key.isEmpty()) out << line.text;
  }
  return out;
}

// Unlike readSectionValues, lines without '=' count too; a ';' after leading spaces still marks a
// comment, since the test is on the trimmed text.
QStringList SettingsStore::readSectionLines(const QString& section) const {
  std::lock_guard lock(mutex_);
  QStringList out;
  for (const Section& s : sections_) {
    if (s.name.isEmpty() || !sameName(s.name, section)) continue;
    for (const Line& line : s.lines) {
      const QString trimmed = line.text.trimmed();
      if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char(';'))) out << line.text;
    }
  }
  return out;
}

bool SettingsStore::hasSection(const QString& section) const {
  std::lock_guard lock(mutex_);
  for (const Section& s : sections_)
    if (!s.name.isEmpty() && sameName(s.name, section)) return true;
  return false;
}

// File order, duplicates included; the preamble and "[ ]" sections have no name and are left out.
QStringList SettingsStore::sectionNames() const {
  std::lock_guard lock(mutex_);
  QStringList out;
  for (const Section& s : sections_)
    if (!s.name.isEmpty()) out << s.name;
  return out;
}

// Only sections sectionFor creates after this call are affected.
void SettingsStore::setBlankLineAfterNewSections(bool on) {
  std::lock_guard lock(mutex_);
  blankLineAfterNewSections_ = on;
}

// Rebuilds the text from the held lines with the line end chosen at load, encodes it back with the
// file's encoding and BOM, and writes it through QSaveFile.
bool SettingsStore::flush() {
  std::lock_guard lock(mutex_);
  QString text;
  for (const Section& s : sections_) {
    // Headers as they were read: a "[ ]" names no section, but its lines must not join the
    // section before it.
    if (!s.header.isEmpty()) text += s.header + lineEnd_;
    for (const Line& line : s.lines) text += line.text + lineEnd_;
  }
  QByteArray bytes = windows1251_ ? cp1251::encode(text) : text.toUtf8();
  if (bom_) bytes.prepend(kUtf8Bom);

  QSaveFile file(path_);
  // Unbuffered: QSaveFile's commit() renames the temporary file over the old one even when
  // writing out its buffer failed (a full disk), so an empty file would replace the old one.
  // Written straight through, every byte is checked before the commit.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeAll(file, bytes) ||
      !file.commit()) {
    // The reason is put in the user's words; cancelWriting drops the temporary file so the old one
    // stays.
    lastError_ = systemerror::fromText(file.errorString());
    file.cancelWriting();
    return false;
  }
  // A success clears an earlier failure's reason, so lastError() speaks only of the last flush.
  lastError_.clear();
  return true;
}

// write may take fewer bytes than asked: of 10 bytes, a first write of 6 leaves 4 for the next
// call; 0 or -1 gives false.
bool SettingsStore::writeAll(QFileDevice& file, const QByteArray& bytes) {
  // A disk that fills up takes part of a write without an error; the next write says why.
  for (qint64 done = 0; done < bytes.size();) {
    const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

QString SettingsStore::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

// Meant for after flush() returned false, when lastError() holds the reason.
QString SettingsStore::saveFailureText() const {
  return QStringLiteral("Не удалось сохранить файл настроек %1\n%2").arg(path(), lastError());
}

bool flushOrReport(SettingsStore& store, Prompter& prompter) {
  if (store.flush()) return true;
  prompter.showMessage(QStringLiteral("Ошибка"), store.saveFailureText(), Prompter::Icon::Error);
  return false;
}
