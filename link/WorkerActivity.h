#pragma once

#include <QObject>
#include <QString>
#include <mutex>

// The long job that holds the worker, if any: a search for modules, a log read, a parameter
// write, the production test. While one runs the worker polls nothing and serves no request, so
// a command pressed meanwhile would go out late: the press is refused, the window disables its
// command buttons and says what the worker is busy with, and greys the values no pass refreshes.
// Set and cleared by the worker around each long job (Hold); read from any thread.
class WorkerActivity : public QObject {
  Q_OBJECT
 public:
  // Holds the worker for one long job while it lives. A job inside another leaves the outer
  // one shown.
  class Hold {
   public:
    Hold(WorkerActivity& activity, const QString& job);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    WorkerActivity& activity_;
    bool outer_ = false;
  };

  // What the worker is busy with, as the user reads it after "идёт" ("поиск модулей"); empty
  // while it only polls.
  QString job() const;
  bool busy() const { return !job().isEmpty(); }
  // "Команда не отправлена: идёт поиск модулей" while a job holds the worker, else empty; `what`
  // names what was refused.
  QString refusal(const QString& what = QStringLiteral("Команда не отправлена")) const;

 signals:
  // Emitted on the worker's thread: connect queued.
  void changed(const QString& job);

 private:
  mutable std::mutex mutex_;
  QString job_;
};
