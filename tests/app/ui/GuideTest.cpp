/*
 * These tests check that the user guide and the program agree. Every picture the markdown links
 * must exist under TARVIX_DOCS_DIR. Every object name the section map holds must be a heading
 * anchor, and also an anchor of the built HTML when one is found. Every tab, window and dialog
 * must have a section. F1 or the tool button must open GuideWindow at the right section, modal in
 * front of a modal dialog. Each test gets its own MainWindow over a fresh temporary directory.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <functional>
#include <memory>

#include "app/ui/GuideLauncher.h"
#include "app/ui/GuideSections.h"
#include "app/ui/GuideWindow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PasswordDialog.h"
#include "bench/ui/ProtocolsWindow.h"
#include "link/BusMonitor.h"
#include "link/ui/BusMonitorWindow.h"
#include "link/ui/LinkSettingsDialog.h"
#include "link/ui/ModuleScanWindow.h"
#include "link/ui/ProgramSettingsDialog.h"
#include "operation/ui/ProfileButtonDialog.h"
#include "params/ui/MotorVoltageDialog.h"
#include "params/ui/ParameterComparisonDialog.h"
#include "support/ModalAnswerer.h"

namespace {

QString guideText() {
  QFile file(QStringLiteral(TARVIX_GUIDE_MD));
  // An unreadable file yields an empty string; the picture test asserts that the text is not
  // empty, so a missing guide shows up there.
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The anchors the guide's headings carry ("## Title {#anchor}").
QSet<QString> guideAnchors() {
  // With MultilineOption, ^ and $ match at every line of the guide. For example, "## Bus monitor
  // {#bus-monitor}" captures "bus-monitor"; anchors may hold only lowercase letters, digits and
  // dashes.
  static const QRegularExpression mark(QStringLiteral(R"(^#{1,6}\s.*\{#([a-z0-9-]+)\}\s*$)"),
                                       QRegularExpression::MultilineOption);
  QSet<QString> anchors;
  const QString text = guideText();
  for (auto it = mark.globalMatch(text); it.hasNext();) anchors.insert(it.next().captured(1));
  return anchors;
}

void pressF1(QWidget* widget) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  // The key press is delivered synchronously to the widget itself, as if it had focus; no release
  // event follows.
  QApplication::sendEvent(widget, &press);
}

class GuideTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  MainWindow& makeForm() {
    form_ = std::make_unique<MainWindow>(dir_.path());
    form_->setAccessLevelSource([] { return 2; });
    return *form_;
  }

  QTemporaryDir dir_;
  std::unique_ptr<MainWindow> form_;
};

}  // namespace

TEST_F(GuideTest, EveryPictureTheGuideShowsExists) {
  const QString text = guideText();
  ASSERT_FALSE(text.isEmpty()) << TARVIX_GUIDE_MD;
  // This captures the target of each ![alt](target); a target containing a space or ')' does not
  // match.
  static const QRegularExpression image(QStringLiteral(R"(!\[[^\]]*\]\(([^)\s]+)\))"));
  int pictures = 0;
  for (auto it = image.globalMatch(text); it.hasNext(); ++pictures) {
    const QString name = it.next().captured(1);
    EXPECT_TRUE(QFileInfo(QDir(QStringLiteral(TARVIX_DOCS_DIR)).filePath(name)).isFile())
        << "docs/" << name.toStdString();
  }
  // Requiring more than ten pictures guards against the pattern silently matching nothing.
  EXPECT_GT(pictures, 10);
}

// Each object name of the map leads to a heading of the guide, and the built guide keeps it
// as an anchor of the HTML file the program opens.
TEST_F(GuideTest, EverySectionOfTheMapIsAHeadingOfTheGuide) {
  const QSet<QString> anchors = guideAnchors();
  ASSERT_TRUE(anchors.contains(QString::fromLatin1(guidesections::kTop)));
  ASSERT_TRUE(anchors.contains(QString::fromLatin1(guidesections::kMessages)));
  for (const QString& name : guidesections::objectNames())
    EXPECT_TRUE(anchors.contains(guidesections::anchorFor(name)))
        << name.toStdString() << " -> #" << guidesections::anchorFor(name).toStdString();

  const QString built = GuideWindow::findGuideFile();
  // With no built page the markdown checks above still count, and only the HTML check is skipped.
  if (built.isEmpty()) GTEST_SKIP() << "no built guide.html beside the program or in the build";
  QFile html(built);
  ASSERT_TRUE(html.open(QIODevice::ReadOnly));
  const QString page = QString::fromUtf8(html.readAll());
  for (const QString& anchor : anchors)
    EXPECT_TRUE(page.contains(QStringLiteral("<a name=\"%1\">").arg(anchor)))
        << built.toStdString() << " lacks #" << anchor.toStdString();
}

// Every tab of the main window and every window or dialog of the program has its section: the
// ones the main window builds at once are found among its children, the others made here.
TEST_F(GuideTest, EveryTabAndWindowHasASection) {
  MainWindow& form = makeForm();
  const QSet<QString> anchors = guideAnchors();
  QStringList names{form.objectName()};
  for (int i = 0; i < form.pages()->count(); ++i) names << form.pages()->widget(i)->objectName();
  // The windows and dialogs the main window builds at once are found as its children that are
  // top-level windows.
  for (QWidget* child : form.findChildren<QWidget*>())
    if (child->isWindow() && (qobject_cast<QDialog*>(child) || child->windowType() == Qt::Window))
      names << child->objectName();

  BusMonitor monitor;
  // These are windows the main window does not build at once. Each one is made and destroyed
  // straight away, since only its object name is needed.
  const std::vector<std::function<QWidget*()>> made{
      [] { return new PasswordDialog; },
      [] { return new LinkSettingsDialog; },
      [] { return new ProgramSettingsDialog; },
      [] { return new MotorVoltageDialog; },
      [] { return new ParameterComparisonDialog(QStringLiteral("set.txt"), {}, 0); },
      [&] { return new ModuleScanWindow(form.context().link.context()); },
      [&] { return new BusMonitorWindow(monitor); },
      [&] { return new ProtocolsWindow(dir_.path()); },
      [] { return new ProfileButtonDialog; },
  };
  for (const auto& make : made) {
    std::unique_ptr<QWidget> window(make());
    names << window->objectName();
  }
  names.removeDuplicates();
  // No section is kept for a window that is gone.
  for (const QString& mapped : guidesections::objectNames())
    EXPECT_TRUE(names.contains(mapped)) << mapped.toStdString() << " is no window of the program";
  for (const QString& name : names) {
    // The name FormGuide is exempt from needing a section of its own.
    if (name == QLatin1String("FormGuide")) continue;
    const QString anchor = guidesections::anchorFor(name);
    EXPECT_FALSE(anchor.isEmpty()) << name.toStdString() << " has no section in the guide";
    // An empty anchor was already reported above, so this check passes it instead of failing twice
    // for one name.
    EXPECT_TRUE(anchor.isEmpty() || anchors.contains(anchor))
        << name.toStdString() << " -> #" << anchor.toStdString() << " is not a heading";
  }
}

TEST_F(GuideTest, F1OnATabOpensTheGuideAtThatTab) {
  MainWindow& form = makeForm();
  for (int i = 0; i < form.pages()->count(); ++i) {
    form.pages()->setCurrentIndex(i);
    QWidget* page = form.pages()->currentWidget();
    pressF1(page);
    GuideWindow* guide = form.guide()->guideWindow();
    ASSERT_NE(guide, nullptr);
    const QString anchor = guidesections::anchorFor(page->objectName());
    EXPECT_EQ(guide->section(), anchor) << page->objectName().toStdString();
    EXPECT_TRUE(guide->isVisible());
    // The browser's fragment is compared only when a guide file was found, since without one there
    // is no source to check.
    if (!guide->guideFile().isEmpty()) {
      EXPECT_EQ(guide->browser()->source().fragment(), anchor);
    }
  }
  // "Справка" on the tool bar does the same for the tab shown.
  form.pages()->setCurrentWidget(form.pages()->widget(0));
  form.findChild<QToolButton*>(QStringLiteral("ToolButtonGuide"))->click();
  EXPECT_EQ(form.guide()->guideWindow()->section(),
            guidesections::anchorFor(form.pages()->widget(0)->objectName()));
}

// F1 in a modal dialog reaches the guide (a shortcut of the main window would not fire), at the
// dialog's section, and the guide opens in front of the dialog, not blocked by it.
TEST_F(GuideTest, F1InAModalDialogOpensItsSectionInFront) {
  MainWindow& form = makeForm();
  QString section;
  bool guideModal = false;
  // The answerer runs while a modal dialog is open and acts only on Form2. It closes the guide
  // before the dialog, so the dialog's loop ends and the click below returns.
  ModalAnswerer answerer([&](QWidget* modal) {
    if (modal->objectName() != QLatin1String("Form2")) return;
    pressF1(modal);
    GuideWindow* guide = form.guide()->guideWindow();
    if (guide) {
      section = guide->section();
      guideModal = guide->isVisible() && guide->windowModality() == Qt::ApplicationModal;
      guide->close();
    }
    modal->close();
  });
  form.findChild<QToolButton*>(QStringLiteral("ToolButton2"))->click();
  EXPECT_EQ(section, QStringLiteral("dialog-program"));
  EXPECT_TRUE(guideModal);

  // Back in the main window the guide is an ordinary window again.
  form.guide()->openFor(&form);
  EXPECT_EQ(form.guide()->guideWindow()->windowModality(), Qt::NonModal);
}

TEST_F(GuideTest, AWindowWithoutASectionLeadsToItsOwnersOrTheMessages) {
  MainWindow& form = makeForm();
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"), QStringLiteral("x"),
                  QMessageBox::Ok, &form);
  // A message box with no section leads to "messages". An unnamed dialog owned by FormSteps takes
  // its owner's section, and a widget with no owner falls back to "top".
  EXPECT_EQ(form.guide()->sectionFor(&box), QStringLiteral("messages"));
  QDialog unnamed(form.findChild<QWidget*>(QStringLiteral("FormSteps")));
  EXPECT_EQ(form.guide()->sectionFor(&unnamed), QStringLiteral("dialog-steps"));
  QWidget stranger;
  EXPECT_EQ(form.guide()->sectionFor(&stranger), QStringLiteral("top"));
}
