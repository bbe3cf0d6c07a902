/*
 * Shows the guide's HTML in a text browser inside a window of its own, with back, contents and PDF
 * buttons. The file path is looked up once, at construction. showSection loads that file with the
 * anchor as the URL fragment, or shows a page explaining where the file is searched for when none
 * was found. openPdf looks for guide.pdf in the HTML file's folder and hands it to the desktop,
 * warning when that fails.
 */
#include "app/ui/GuideWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "app/ui/GuideSections.h"
#include "core/ui/MessageBoxes.h"

// Qt::Window makes it a separate top-level window, although the parent still owns it and deletes
// it.
GuideWindow::GuideWindow(QWidget* parent) : QWidget(parent, Qt::Window), file_(findGuideFile()) {
  setObjectName(QStringLiteral("FormGuide"));
  setWindowTitle(QStringLiteral("Руководство пользователя"));
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("BrowserGuide"));
  browser_->setOpenExternalLinks(true);

  const auto addButton = [this](const char* name, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(name));
    return button;
  };
  QPushButton* back = addButton("ButtonBack", QStringLiteral("Назад"));
  QPushButton* contents = addButton("ButtonContents", QStringLiteral("Содержание"));
  QPushButton* pdf = addButton("ButtonPdf", QStringLiteral("Открыть PDF"));
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  // Back follows the browser's history: it starts disabled and is enabled only while there is a
  // page to go back to.
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  back->setEnabled(false);
  connect(contents, &QPushButton::clicked, this,
          [this] { showSection(QString::fromLatin1(guidesections::kTop)); });
  connect(pdf, &QPushButton::clicked, this, &GuideWindow::openPdf);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(back);
  buttons->addWidget(contents);
  buttons->addStretch(1);
  buttons->addWidget(pdf);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_, 1);
  resize(960, 760);
}

QString GuideWindow::findGuideFile() {
  const QDir program(QCoreApplication::applicationDirPath());
  const QStringList candidates{
      program.filePath(QStringLiteral("guide/guide.html")),
      program.filePath(QStringLiteral("../share/tarvix/guide/guide.html")),
      QStringLiteral(TARVIX_GUIDE_BUILD_DIR "/guide.html"),
  };
  // The first candidate that exists as a file wins, in the listed order. absoluteFilePath turns
  // the ../share form into a plain path.
  for (const QString& path : candidates)
    if (QFileInfo(path).isFile()) return QFileInfo(path).absoluteFilePath();
  return {};
}

void GuideWindow::showSection(const QString& anchor) {
  section_ = anchor.isEmpty() ? QString::fromLatin1(guidesections::kTop) : anchor;
  // With no file found, every section request shows the same not-found page, and the application
  // folder is HTML-escaped before it is put into the markup.
  if (file_.isEmpty()) {
    browser_->setHtml(
        QStringLiteral("<h2>Руководство пользователя не найдено</h2>"
                       "<p>Файл guide.html ищется в папке guide рядом с программой (%1) и в "
                       "папке share/tarvix/guide её установки. Установите программу заново или "
                       "скопируйте туда папку guide из архива программы.</p>")
            .arg(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toHtmlEscaped()));
    return;
  }
  QUrl url = QUrl::fromLocalFile(file_);
  // The anchor becomes the URL's fragment, so the browser scrolls to the heading with that id; for
  // example, tab-errors for the errors tab.
  url.setFragment(section_);
  browser_->setSource(url);
}

void GuideWindow::openPdf() {
  // The path is built even when file_ is empty. The checks below look at file_ before relying on
  // it, so no PDF is opened without an HTML file.
  const QString pdf = QFileInfo(file_).absoluteDir().filePath(QStringLiteral("guide.pdf"));
  if (!file_.isEmpty() && QFileInfo(pdf).isFile() &&
      QDesktopServices::openUrl(QUrl::fromLocalFile(pdf)))
    return;
  // The warning names the PDF's path only when the file exists but no application opened it. A
  // missing HTML file or PDF gives the plain not-found text.
  showMessageBox(this, QMessageBox::Warning, QStringLiteral("Руководство пользователя"),
                 QFileInfo(pdf).isFile() && !file_.isEmpty()
                     ? QStringLiteral("Нет программы, которая открывает файлы PDF. Руководство "
                                      "в PDF: %1")
                           .arg(QDir::toNativeSeparators(pdf))
                     : QStringLiteral("Руководство в PDF не найдено."));
}
