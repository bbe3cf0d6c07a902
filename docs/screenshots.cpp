// Takes the README's pictures of the demo: Tarvix's window against tarvix-sim on a
// pseudo-terminal, configured with the demo's mem.ini and tp.ini, each tab shown after the
// module has done what that tab is about (an error raised, a motion drawn, the log fetched,
// production tests run: a unit failed, then passed, and another one passed). The first page of
// the passed unit's protocol is rendered with poppler's pdftoppm, and the window "Протоколы"
// shows the runs; last, "Поиск модулей" finds the module moved from the console. Run it through
// docs/screenshots.sh, which starts it under Xvfb. The dialogs and the traffic monitor are shot
// too, as the user's guide shows them.
//   usage: tarvix-screenshots OUTPUT_DIR [DEMO_DIR | scan | dialogs]   (DEMO_DIR keeps the
//   settings and reports/; scan: the search window alone; dialogs: the dialogs and windows alone)
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>

#include "app/ui/MainWindow.h"
#include "app/ui/PasswordDialog.h"
#include "bench/ReportArchive.h"
#include "bench/TestReport.h"
#include "bench/ui/BenchUi.h"
#include "bench/ui/ProtocolsWindow.h"
#include "bench/ui/TestPage.h"
#include "link/ui/BusMonitorWindow.h"
#include "link/ui/ModuleScanWindow.h"
#include "operation/ui/ControlPage.h"
#include "operation/ui/DiagramPage.h"
#include "operation/ui/LogTimePage.h"
#include "operation/ui/ProfileButtonDialog.h"
#include "params/ui/ErrorsPage.h"
#include "params/ui/MainPage.h"
#include "params/ui/ParameterComparisonDialog.h"
#include "params/ui/ServicePage.h"
#include "sim/SimProcess.h"

namespace {

// A control of the window by its form name.
template <typename Widget>
Widget* named(const QObject& window, const char* name) {
  return window.findChild<Widget*>(QLatin1String(name));
}

void waitMs(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

bool copyDemoFile(const QString& from, const QString& to, const QByteArray& prefix = {}) {
  QFile in(from), out(to);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
  return out.write(prefix + in.readAll()) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool scanOnly = argc == 3 && QByteArray(argv[2]) == "scan";
  const bool dialogsOnly = argc == 3 && QByteArray(argv[2]) == "dialogs";
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: tarvix-screenshots OUTPUT_DIR [DEMO_DIR | scan | dialogs]\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QTemporaryDir temporary;
  const QDir dir(argc == 3 && !scanOnly && !dialogsOnly ? QString::fromLocal8Bit(argv[2])
                                                        : temporary.path());
  if (!dir.exists() && !QDir().mkpath(dir.path())) return 1;
  const QString tp = dir.filePath("tp.ini");
  if (!copyDemoFile(QStringLiteral(TARVIX_DEMO_DIR "/tp.ini"), tp)) return 1;
  SimProcess sim({"--bench", tp});
  if (!sim.started()) {
    std::fprintf(stderr, "tarvix-sim did not start (%s)\n", qPrintable(SimProcess::executable()));
    return 1;
  }
  // As the demo script writes it: the link to the simulated module, then the installation.
  const QByteArray connect =
      "[connect]\r\nport=" + sim.path().toLocal8Bit() + "\r\nadr=100\r\n\r\n";
  if (!copyDemoFile(QStringLiteral(TARVIX_DEMO_DIR "/mem.ini"), dir.filePath("mem.ini"), connect))
    return 1;

  MainWindow form(dir.path());
  form.setAccessLevelSource([] { return 2; });
  // Message boxes (the log's end, the test's verdict) are answered as soon as they show.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
  });
  answer.start(50);
  form.resize(1280, 820);
  form.show();
  if (!waitFor([&] { return bool(form.context().link.flags.moduleOnline); }, 15000)) {
    std::fprintf(stderr, "the simulated module did not come online\n");
    return 1;
  }
  int failures = 0;
  const auto shoot = [&](QWidget* page, const char* name, int settleMs) {
    form.pages()->setCurrentWidget(page);
    waitMs(settleMs);
    const QString path = out.filePath(QString::fromLatin1(name) + ".png");
    if (!form.grab().save(path)) {
      std::fprintf(stderr, "could not write %s\n", qPrintable(path));
      ++failures;
    } else {
      std::printf("%s\n", qPrintable(path));
    }
  };

  // "Поиск модулей" after the module was moved to address 33 at 19200 baud from the console.
  const auto shootScan = [&] {
    sim.command("set 0 33");
    sim.command("set 1 1");
    form.findChild<QToolButton*>(QStringLiteral("ToolButtonScan"))->click();
    ModuleScanWindow* scan = form.moduleScanWindow();
    scan->firstAddress()->setValue(25);
    scan->lastAddress()->setValue(40);
    for (int i : {2, 3, 4}) scan->speedBox(i)->setChecked(false);
    scan->startButton()->click();
    waitFor([&] { return !scan->running(); }, 120000);
    scan->resize(700, 420);
    waitMs(300);
    const QString path = out.filePath(QStringLiteral("scan.png"));
    if (!scan->grab().save(path)) {
      std::fprintf(stderr, "could not write %s\n", qPrintable(path));
      ++failures;
    } else {
      std::printf("%s\n", qPrintable(path));
    }
    scan->close();
  };
  const auto save = [&](QWidget* window, const char* name) {
    const QString path = out.filePath(QString::fromLatin1(name) + ".png");
    if (!window->grab().save(path)) {
      std::fprintf(stderr, "could not write %s\n", qPrintable(path));
      ++failures;
    } else {
      std::printf("%s\n", qPrintable(path));
    }
  };
  // Opens a modal dialog with `open` and photographs it once it shows (object name `form`).
  const auto shootModal = [&](const char* form, const char* name,
                              const std::function<void()>& open) {
    QTimer grabber;
    bool shot = false;
    QObject::connect(&grabber, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (shot || !modal || modal->objectName() != QLatin1String(form)) return;
      shot = true;
      waitMs(400);
      save(modal, name);
      modal->close();
    });
    grabber.start(100);
    open();
    grabber.stop();
    if (!shot) {
      std::fprintf(stderr, "%s (%s) did not show\n", name, form);
      ++failures;
    }
  };
  const auto shootDialogs = [&] {
    PasswordDialog password(&form);
    shootModal("Form3", "password", [&] { password.askAccessLevel(); });
    const auto click = [&](const char* button) {
      return [&form, button] { form.findChild<QToolButton*>(QLatin1String(button))->click(); };
    };
    shootModal("ConparDlg", "link-settings", click("ToolButton1"));
    shootModal("Form2", "program-settings", click("ToolButton2"));
    form.pages()->setCurrentWidget(form.mainPage());
    waitMs(1500);
    shootModal("Form4", "motor-voltage",
               [&] { named<QPushButton>(*form.mainPage(), "ButtonChange")->click(); });
    // A module whose reverse delay was changed after its parameters were saved to a file.
    const QString parameters = QStringLiteral("ВЭ-10.txt");
    ParameterDifference changed;
    changed.table = ParameterTables::caption(ParameterTables::Timers);
    changed.name = QStringLiteral("Задержка реверса, мс");
    changed.reg = 98;
    changed.module = 777;
    changed.file = QStringLiteral("300");
    changed.value = 300;
    changed.id = ParameterTables::Timers;
    changed.row = 2;
    ParameterComparisonDialog comparison(parameters, {changed}, 0, &form);
    shootModal("CompareDlg", "compare", [&] { comparison.exec(); });
    ProfileButtonDialog profile(&form);
    profile.setValues({QStringLiteral("Привод ВЭ-10"), parameters});
    shootModal("FormProfile", "profile", [&] { profile.exec(); });
    form.pages()->setCurrentWidget(form.testPage());
    waitMs(500);
    shootModal("FormSteps", "steps", [&] { form.testPage()->buttonSteps()->click(); });
    shootModal("FormCurrentWindow", "current-windows",
               [&] { form.testPage()->buttonCurrentWindow()->click(); });
    form.findChild<QToolButton*>(QStringLiteral("ToolButtonTraffic"))->click();
    BusMonitorWindow* traffic = form.busMonitorWindow();
    traffic->resize(1000, 480);
    waitMs(2500);
    save(traffic, "traffic");
    traffic->close();
  };
  if (scanOnly) {
    shootScan();
    return failures ? 1 : 0;
  }
  if (dialogsOnly) {
    shootDialogs();
    return failures ? 1 : 0;
  }

  shoot(form.mainPage(), "main", 2500);
  sim.command("error 3 on 10");
  sim.command("input 5 on");
  shoot(form.errorsPage(), "errors", 1500);
  shoot(form.servicePage(), "service", 2500);

  form.pages()->setCurrentWidget(form.diagramPage());
  named<QCheckBox>(*form.diagramPage(), "CheckBoxDiag")->setChecked(true);
  waitMs(500);
  named<QPushButton>(*form.controlPage(), "ButtonPush")->click();
  shoot(form.diagramPage(), "diagram", 4500);

  form.pages()->setCurrentWidget(form.controlPage());
  waitMs(500);
  named<QPushButton>(*form.controlPage(), "ButtonPull")->click();
  shoot(form.controlPage(), "control", 1200);
  waitMs(3000);

  form.pages()->setCurrentWidget(form.logTimePage());
  waitMs(1000);
  form.logTimePage()->buttonReadLog()->click();
  shoot(form.logTimePage(), "logtime", 4000);

  // The unit goes on the bench sound: what the console broke above is mended.
  sim.command("error 3 off");
  sim.command("input 5 off");
  // The line's day: a unit fails on a dead relay output and passes once it is mended, then
  // the next unit passes; each run leaves its report and protocol in reports/.
  form.pages()->setCurrentWidget(form.testPage());
  waitMs(500);
  TestPage* page = form.testPage();
  page->editOperator()->setText(QStringLiteral("Иванова А. С."));
  const auto runUnit = [&](const QString& serial) {
    waitFor([&] { return page->buttonStart()->isEnabled(); }, 60000);
    page->editSerial()->setText(serial);
    page->buttonStart()->click();
    waitFor([&] { return bool(form.context().link.flags.testRunning); }, 5000);
    waitFor([&] { return !form.context().link.flags.testRunning; }, 600000);
  };
  sim.command("defect output 1 dead");
  runUnit(QStringLiteral("ТР-0147"));
  sim.command("defect clear");
  runUnit(QStringLiteral("ТР-0147"));
  runUnit(QStringLiteral("ТР-0148"));
  shoot(form.testPage(), "test", 1000);
  // The protocol of the last unit that passed.
  QString protocol;
  for (const ArchivedRun& run : ReportArchive::read(dir.filePath("reports")))
    if (run.outcome == TestRecord::Outcome::Passed) protocol = TestReport::protocolPath(run.file);

  // The protocol one would file: its first page, as a viewer shows it.
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  if (pdftoppm.isEmpty() || !QFileInfo::exists(protocol) ||
      QProcess::execute(pdftoppm, {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile",
                                   protocol, out.filePath("protocol")}) != 0) {
    std::fprintf(stderr, "could not render the protocol %s with pdftoppm (poppler-utils)\n",
                 qPrintable(protocol));
    ++failures;
  } else {
    std::printf("%s\n", qPrintable(out.filePath("protocol.png")));
  }

  page->buttonProtocols()->click();
  ProtocolsWindow* history = form.benchUi()->protocolsWindow();
  history->resize(900, 420);
  waitMs(1000);
  const QString historyPath = out.filePath("protocols.png");
  if (!history->grab().save(historyPath)) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(historyPath));
    ++failures;
  } else {
    std::printf("%s\n", qPrintable(historyPath));
  }

  shootDialogs();
  shootScan();
  return failures ? 1 : 0;
}
