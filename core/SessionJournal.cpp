#include "core/SessionJournal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "core/SystemErrorText.h"

SessionJournal::SessionJournal(QString path, qint64 maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes) {}

void SessionJournal::setFailureReport(std::function<void(const QString&)> report) {
  std::lock_guard lock(mutex_);
  failureReport_ = std::move(report);
}

QString SessionJournal::noteFailure(const QString& error) {
  if (failureReported_) return QString();
  failureReported_ = true;
  return QStringLiteral(
             "Файл журнала %1 не записывается (%2). Работа продолжается; следующие "
             "записи журнала могут быть потеряны.")
      .arg(QDir::toNativeSeparators(path_), error);
}

void SessionJournal::append(const QString& text) {
  QString failure;
  std::function<void(const QString&)> report;
  {
    std::lock_guard lock(mutex_);
    if (QFileInfo(path_).size() >= maxBytes_) {
      const QString old = path_ + QStringLiteral(".1");
      QFile::remove(old);
      QFile::rename(path_, old);
    }
    QFile file(path_);
    // Unbuffered, so that what did not fit can be taken back below.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
      failure = noteFailure(systemerror::fromText(file.errorString()));
    } else {
      const QByteArray line =
          (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
           QLatin1Char(' ') + text + QLatin1Char('\n'))
              .toUtf8();
      const qint64 before = file.size();
      // On a full disk (or past the file size limit: EFBIG) part of the line may have gone in:
      // it is taken back, so the lines written once there is room again do not follow half a
      // line.
      if (file.write(line) != line.size()) {
        failure = noteFailure(systemerror::fromText(file.errorString()));
        file.resize(before);
      }
    }
    if (!failure.isEmpty()) report = failureReport_;
  }
  if (failure.isEmpty()) return;
  if (report) {
    report(failure);
  } else {
    std::fprintf(stderr, "%s\n", failure.toLocal8Bit().constData());
    std::fflush(stderr);
  }
}

void SessionJournal::linkChanged(const QString& text) {
  {
    std::lock_guard lock(mutex_);
    if (text == lastLink_) return;
    lastLink_ = text;
  }
  append(text);
}
