#pragma once

#include <QString>
#include <functional>
#include <mutex>

class Clock;

// tarvix.log: one line per event, stamped to the millisecond, so an engineer can see when and
// why an intermittent link dropped. Each line is written and flushed on its own, so a crash
// loses at most the line being written; past the size limit the file moves to tarvix.log.1.
// A line that cannot be written (a full disk, the process's file size limit, a read-only
// folder) is lost and nothing else: the work goes on, and the next line is tried again.
class SessionJournal {
 public:
  explicit SessionJournal(QString path, qint64 maxBytes = 4 * 1024 * 1024);
  void append(const QString& text);
  // Records the link line only when its text changes.
  void linkChanged(const QString& text);

  // Told once, on the first line that could not be written, with why; by default on standard
  // error. Called on the thread that wrote the line, outside the journal's lock, so it may
  // write to the journal itself.
  void setFailureReport(std::function<void(const QString& why)> report);

 private:
  // The failure's text for the report, when it is the first one.
  QString noteFailure(const QString& error);

  QString path_;
  qint64 maxBytes_;
  std::mutex mutex_;
  QString lastLink_;
  std::function<void(const QString&)> failureReport_;
  bool failureReported_ = false;
};
