#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

// "Руководство пользователя": the guide's HTML file in a window of its own, opened at the
// section asked for. Object name FormGuide.
class GuideWindow : public QWidget {
  Q_OBJECT
 public:
  explicit GuideWindow(QWidget* parent = nullptr);

  // The guide's HTML file where the program finds it: beside the program (the Windows folder,
  // guide/guide.html), in the installed share folder (Linux, ../share/tarvix/guide), or in the
  // build tree; empty when there is none.
  static QString findGuideFile();

  // Shows the guide at the anchor (a section's id); the guide's start for an empty one.
  void showSection(const QString& anchor);

  // The section last asked for, whether or not the guide was found.
  QString section() const { return section_; }
  QTextBrowser* browser() const { return browser_; }
  void setGuideFile(const QString& path) { file_ = path; }
  QString guideFile() const { return file_; }

 private:
  void openPdf();

  QTextBrowser* browser_;
  QString file_;
  QString section_;
};
