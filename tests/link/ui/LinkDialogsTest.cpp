// The link settings dialogs as the user meets them: filled from mem.ini or from the module,
// checked on OK, and what they leave behind.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/AppContext.h"
#include "link/ui/LinkSettingsActions.h"
#include "link/ui/LinkSettingsDialog.h"
#include "link/ui/ProgramSettingsDialog.h"
#include "support/ModalAnswerer.h"
#include "support/NamedWidget.h"
#include "support/ScriptedLine.h"
#include "support/TypedInputs.h"

namespace {

// Each test calls start() before touching core_. A test that calls start() in a loop replaces the
// AppContext each time, but timerSwitches_ keeps every switch recorded since the fixture was
// built.
class LinkDialogsTest : public ::testing::Test {
 protected:
  // mem.ini is written before the core reads it.
  void start(const QByteArray& memIni = QByteArray()) {
    ASSERT_TRUE(dir_.isValid());
    QFile file(memPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An empty memIni leaves an empty file, so the core falls back to its defaults: address 100,
    // send 50, sleep 70, receive 50, drain 300, cto1 10, cto5 1000.
    file.write(memIni);
    file.close();
    // The core is given the same virtual clock as its scripted line, so no step in these tests
    // waits on real time for the line.
    core_ = std::make_unique<AppContext>(dir_.path(), prompter_,
                                         std::make_unique<ScriptedLine>(clock_), clock_);
    // The window's poll timer, as the dialogs switch it.
    QObject::connect(&core_->link.status, &StatusLine::pollTimerChanged,
                     [this](bool on) { timerSwitches_.push_back(on); });
  }
  // The poll timer stood still while the dialog was open and runs again.
  bool timerStoppedAndRestarted() const {
    // Passes only when the first recorded switch was a stop and the last a start. For example,
    // {false, true} passes, while {true} or an empty list fails.
    return timerSwitches_.size() >= 2 && !timerSwitches_.front() && timerSwitches_.back();
  }
  QString memPath() const { return QDir(dir_.path()).filePath("mem.ini"); }
  QByteArray memOnDisk() const {
    QFile file(memPath());
    // A missing or unreadable file reads as empty, so comparing it with an earlier snapshot still
    // gives a plain answer.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // A fresh store reads the file itself, so the values checked are what reached the disk, not what
  // the core holds in memory.
  SettingsStore fileStore() const { return SettingsStore(memPath()); }

  QTemporaryDir dir_;
  VirtualClock clock_;
  RecordingPrompter prompter_;
  std::unique_ptr<AppContext> core_;
  std::vector<bool> timerSwitches_;
};

// Runs the event loop until `done` holds (at most about 5 s).
void waitFor(const std::function<bool()>& done) {
  // At most 500 slices of about 10 ms each. Every slice runs a nested event loop that a
  // single-shot timer ends, so queued signals, timers and modal dialogs get processed between
  // checks.
  for (int i = 0; i < 500 && !done(); ++i) {
    QEventLoop slice;
    QTimer::singleShot(10, &slice, &QEventLoop::quit);
    slice.exec();
  }
}

// Acts once on the first LinkSettingsDialog (or ProgramSettingsDialog) that becomes modal.
template <typename Dialog>
class OnDialog {
 public:
  // The answerer is called for each widget that becomes modal. The cast skips message boxes and
  // other dialogs, and done_ keeps the action to the first matching dialog.
  explicit OnDialog(std::function<void(Dialog&)> action)
      : answerer_([this, action](QWidget* modal) {
          auto* dialog = qobject_cast<Dialog*>(modal);
          if (!dialog || done_) return;
          done_ = true;
          action(*dialog);
        }) {}
  bool seen() const { return done_; }

 private:
  // done_ is declared before answerer_, so it is already false when the answerer is built and can
  // call back.
  bool done_ = false;
  ModalAnswerer answerer_;
};

// A snapshot of one dialog's fields. The -2 values stay as they are if the dialog was never seen,
// so such a case cannot pass for any real combo index.
struct Shown {
  QString adr, port, send, sleep, receive, drain, cto1, cto5, group, ok;
  int speed = -2, parity = -2, stops = -2;
  bool stopsVisible = false, portVisible = false, timingVisible = false, timingEditable = true;
};

Shown shownBy(const LinkSettingsDialog& d) {
  const LinkSettingsValues v = d.values();
  Shown s;
  s.adr = v.address;
  s.speed = v.speed;
  s.parity = v.parity;
  s.stops = v.stopBits;
  s.port = v.port;
  s.send = v.send;
  s.sleep = v.sleep;
  s.receive = v.receive;
  s.drain = v.drain;
  s.cto1 = v.readInterval;
  s.cto5 = v.writeTotalConstant;
  s.group = named<QGroupBox>(d, "GroupBox4")->title();
  s.ok = named<QPushButton>(d, "OKBtn")->text();
  // A control counts as shown only when both the combo box and its label are visible.
  s.stopsVisible =
      named<QComboBox>(d, "ComboBoxStops")->isVisible() && named<QLabel>(d, "Label11")->isVisible();
  s.portVisible =
      named<QComboBox>(d, "ComboBox1")->isVisible() && named<QLabel>(d, "Label1")->isVisible();
  s.timingVisible = named<QGroupBox>(d, "GroupBox1")->isVisible();
  // timingEditable stays true only when Edit1 (cto1) is enabled and all eight other timing edits
  // are disabled. One enabled EditSend makes it false.
  s.timingEditable = named<QLineEdit>(d, "Edit1")->isEnabled();
  for (const char* name :
       {"EditSend", "EditSleep", "EditReceive", "EditDrain", "Edit2", "Edit3", "Edit5", "Edit6"})
    if (named<QLineEdit>(d, name)->isEnabled()) s.timingEditable = false;
  return s;
}

// mem.ini sets every [connect] key; OK is pressed without any edits.
TEST_F(LinkDialogsTest, ProgramLinkDialogShowsMemIniAndStoresItOnOk) {
  // A path inside the temporary folder that the system's port list cannot contain.
  const QString pty = QDir(dir_.path()).filePath("ttySIM");
  start(QStringLiteral("[connect]\r\nadr=12\r\nspeed=2\r\nparity=1\r\nstopbits=0\r\nport=%1\r\n"
                       "send=40\r\nsleep=60\r\nreceive=45\r\ndrain=450\r\ncto1=20\r\ncto2=0\r\n"
                       "cto3=900\r\ncto4=100\r\ncto5=800\r\n")
            .arg(pty)
            .toUtf8());
  const QByteArray before = memOnDisk();
  Shown shown;
  QStringList ports;
  // The action runs inside the modal loop that programLinkSettings starts. It reads the fields and
  // the port list first, then presses OK.
  OnDialog<LinkSettingsDialog> answer([&](LinkSettingsDialog& d) {
    shown = shownBy(d);
    const auto* portBox = named<QComboBox>(d, "ComboBox1");
    for (int i = 0; i < portBox->count(); ++i) ports << portBox->itemText(i);
    named<QPushButton>(d, "OKBtn")->click();
  });
  programLinkSettings(nullptr, core_->link.context());
  ASSERT_TRUE(answer.seen());
  EXPECT_EQ(shown.adr, "12");
  EXPECT_EQ(shown.speed, 2);
  EXPECT_EQ(shown.parity, 1);
  EXPECT_EQ(shown.stops, 0);
  EXPECT_EQ(shown.port, pty);  // a pty the system does not list stays chosen
  EXPECT_EQ(shown.send, "40");
  EXPECT_EQ(shown.sleep, "60");
  EXPECT_EQ(shown.receive, "45");
  EXPECT_EQ(shown.drain, "450");
  EXPECT_EQ(shown.cto1, "20");
  EXPECT_EQ(shown.cto5, "800");
  EXPECT_EQ(shown.group, "Настройки связи программы");
  EXPECT_EQ(shown.ok, "OK");
  EXPECT_TRUE(shown.stopsVisible);
  EXPECT_TRUE(shown.portVisible);
  EXPECT_TRUE(shown.timingVisible);
  EXPECT_TRUE(shown.timingEditable);  // cto1 alone
  // The first twenty entries of the port list run from COM1 to COM20, whatever else the system
  // adds after them.
  EXPECT_EQ(ports.mid(0, 20).first(), "COM1");
  EXPECT_EQ(ports.mid(0, 20).last(), "COM20");

  // Unchanged values are stored as they were, and the port is reopened all the same.
  EXPECT_EQ(memOnDisk(), before);
  // Pressing OK leaves a port-reopen request for the worker even when no value changed.
  EXPECT_TRUE(core_->link.commands.takePortReopen());
  EXPECT_TRUE(timerStoppedAndRestarted());
}

// The file starts empty, so the dialog shows the defaults; then the address, speed (ComboBox2),
// port, cto1 and the fast flag are changed before OK.
TEST_F(LinkDialogsTest, ProgramLinkDialogDefaultsAndChangedValues) {
  start();
  Shown shown;
  bool fastShown = false;
  QString fastText;
  OnDialog<LinkSettingsDialog> answer([&](LinkSettingsDialog& d) {
    shown = shownBy(d);
    named<QLineEdit>(d, "EditAdr")->setText("5");
    named<QComboBox>(d, "ComboBox2")->setCurrentIndex(4);
    named<QComboBox>(d, "ComboBox1")->setCurrentText("/dev/ttyUSB7");
    named<QLineEdit>(d, "Edit1")->setText("15");
    auto* fastBox = named<QCheckBox>(d, "CheckBoxFast");
    fastShown = fastBox->isVisible() && !fastBox->isChecked() &&
                !named<QCheckBox>(d, "CheckBoxEcho")->isChecked();
    fastText = fastBox->text();
    fastBox->setChecked(true);
    named<QPushButton>(d, "OKBtn")->click();
  });
  programLinkSettings(nullptr, core_->link.context());
  EXPECT_TRUE(fastShown);
  EXPECT_EQ(fastText, "Быстрый обмен");
  EXPECT_EQ(shown.adr, "100");
  EXPECT_EQ(shown.speed, 0);
  EXPECT_EQ(shown.parity, 0);
  EXPECT_EQ(shown.stops, 1);
  EXPECT_EQ(shown.port, "");
  EXPECT_EQ(shown.send, "50");
  EXPECT_EQ(shown.sleep, "70");
  EXPECT_EQ(shown.receive, "50");
  EXPECT_EQ(shown.drain, "300");
  EXPECT_EQ(shown.cto1, "10");
  EXPECT_EQ(shown.cto5, "1000");
  const SettingsStore mem = fileStore();
  EXPECT_EQ(mem.readString("connect", "adr", "-"), "5");
  EXPECT_EQ(mem.readString("connect", "speed", "-"), "4");
  // stopbits and cto3 are written with their default values although untouched, while echo is not
  // written and drain is never stored by this dialog.
  EXPECT_EQ(mem.readString("connect", "stopbits", "-"), "1");
  EXPECT_EQ(mem.readString("connect", "port", "-"), "/dev/ttyUSB7");
  EXPECT_EQ(mem.readString("connect", "cto1", "-"), "15");
  EXPECT_EQ(mem.readString("connect", "cto3", "-"), "1000");
  EXPECT_EQ(mem.readString("connect", "fast", "-"), "1");
  EXPECT_EQ(mem.readString("connect", "echo", "-"), "-");   // unchanged, not written
  EXPECT_EQ(mem.readString("connect", "drain", "-"), "-");  // shown only
}

// The first case types a bad address. The other three cases take a bad value already in mem.ini (a
// letter in send, an empty sleep, a bare 0x prefix in receive) and press OK unchanged.
TEST_F(LinkDialogsTest, RefusedEntriesCloseTheDialogAndStoreNothing) {
  struct Case {
    QByteArray memIni;
    QString typedAddress;
    QString message;
  };
  const Case cases[] = {
      {"[connect]\r\nadr=12\r\n", "1a", "Некорректное значение адреса модуля"},
      {"[connect]\r\nsend=5O\r\n", "", "Некорректное значение параметра Send"},
      {"[connect]\r\nsleep=\r\n", "", "Некорректное значение Sleep"},
      {"[connect]\r\nreceive=0x\r\n", "", "Некорректное значение Receive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    // Each case builds a new core over a rewritten mem.ini in the same folder.
    start(c.memIni);
    const QByteArray before = memOnDisk();
    // The answerer is built inside the loop, so seen() counts only the boxes of this case.
    MessageBoxAnswerer boxes;
    bool stillOpen = true;
    OnDialog<LinkSettingsDialog> answer([&](LinkSettingsDialog& d) {
      if (!c.typedAddress.isEmpty()) named<QLineEdit>(d, "EditAdr")->setText(c.typedAddress);
      named<QPushButton>(d, "OKBtn")->click();
      // This is read straight after the click. A refused entry closes this dialog, unlike the
      // program settings dialog, which stays open.
      stillOpen = d.isVisible();
    });
    programLinkSettings(nullptr, core_->link.context());
    ASSERT_TRUE(answer.seen());
    EXPECT_FALSE(stillOpen);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, "Ошибка");
    EXPECT_EQ(boxes.seen()[0].text, c.message);
    EXPECT_EQ(memOnDisk(), before);
    // A refused entry leaves no reopen request, and nothing is written to disk.
    EXPECT_FALSE(core_->link.commands.takePortReopen());
    EXPECT_TRUE(timerStoppedAndRestarted());
  }
}

// The typed address 13 must not reach the file, and Cancel asks for no port reopen.
TEST_F(LinkDialogsTest, CancelStoresNothing) {
  start("[connect]\r\nadr=12\r\n");
  const QByteArray before = memOnDisk();
  OnDialog<LinkSettingsDialog> answer([](LinkSettingsDialog& d) {
    named<QLineEdit>(d, "EditAdr")->setText("13");
    named<QPushButton>(d, "CancelBtn")->click();
  });
  programLinkSettings(nullptr, core_->link.context());
  EXPECT_EQ(memOnDisk(), before);
  EXPECT_FALSE(core_->link.commands.takePortReopen());
}

// A plain ModalAnswerer is used because the same dialog is handed over more than once. periodShown
// is empty only on the first call, and that selects the bad-period step.
TEST_F(LinkDialogsTest, ProgramSettingsKeepTheWindowOpenOnABadPeriod) {
  start("[measure]\r\nperiod=1000\r\ntype=0\r\n");
  MessageBoxAnswerer boxes;
  bool openAfterBadPeriod = false;
  QString periodShown;
  ModalAnswerer answer([&](QWidget* modal) {
    auto* form = qobject_cast<ProgramSettingsDialog*>(modal);
    if (!form) return;
    if (periodShown.isEmpty()) {
      periodShown = form->values().period;
      // A period with a space in it is refused. The dialog stays visible and one error box is
      // raised.
      named<QLineEdit>(*form, "Edit1")->setText("1 000");
      named<QPushButton>(*form, "Button1")->click();
      openAfterBadPeriod = form->isVisible();
      return;
    }
    named<QLineEdit>(*form, "Edit1")->setText("500");
    named<QComboBox>(*form, "ComboBoxType")->setCurrentIndex(1);
    named<QPushButton>(*form, "Button1")->click();
  });
  programSettings(nullptr, core_->link.context());
  EXPECT_EQ(periodShown, "1000");
  EXPECT_TRUE(openAfterBadPeriod);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].title, "Ошибка");
  EXPECT_EQ(boxes.seen()[0].text, "Некорректное значение периода опроса");
  EXPECT_EQ(fileStore().readString("measure", "period", "-"), "500");
  EXPECT_EQ(fileStore().readString("measure", "type", "-"), "1");
  // The drive type changed from 0 to 1, so the worker is asked to identify the module again.
  EXPECT_TRUE(
      core_->link.commands.takeReidentify());  // the worker identifies again for the new names
  EXPECT_TRUE(timerStoppedAndRestarted());
}

// The type stays 1, so OK asks for no identification; with no period key the dialog shows 1000.
TEST_F(LinkDialogsTest, ProgramSettingsWithTheSameDriveTypeAskNoIdentification) {
  start("[measure]\r\ntype=1\r\n");
  OnDialog<ProgramSettingsDialog> answer([](ProgramSettingsDialog& form) {
    EXPECT_EQ(form.values().driveType, 1);
    EXPECT_EQ(form.values().period, "1000");
    named<QLineEdit>(form, "Edit1")->setText("250");
    named<QPushButton>(form, "Button1")->click();
  });
  programSettings(nullptr, core_->link.context());
  EXPECT_FALSE(core_->link.commands.takeReidentify());

  // Button2 cancels, so neither the typed 9 nor the changed type is stored; the period stays at
  // 250.
  OnDialog<ProgramSettingsDialog> cancel([](ProgramSettingsDialog& form) {
    named<QLineEdit>(form, "Edit1")->setText("9");
    named<QComboBox>(form, "ComboBoxType")->setCurrentIndex(0);
    named<QPushButton>(form, "Button2")->click();
  });
  programSettings(nullptr, core_->link.context());
  EXPECT_FALSE(core_->link.commands.takeReidentify());
  EXPECT_EQ(fileStore().readString("measure", "period", "-"), "250");
}

// Firmware 201 offers no stop-bits control and 202 does. The read then delivers 3 or 4 registers
// to match.
TEST_F(LinkDialogsTest, ModuleDialogHasStopBitsFromFirmware202) {
  struct Case {
    int firmware;
    bool stops;
  };
  for (const Case c : {Case{201, false}, Case{202, true}}) {
    SCOPED_TRACE(c.firmware);
    start();
    core_->link.flags.firmwareVersion = c.firmware;
    // The worker's side: serves the read request as a good pass would.
    QTimer worker;
    QObject::connect(&worker, &QTimer::timeout, [&] {
      if (!core_->link.commands.pending(WorkerCommands::LinkParamsRead)) return;
      const uint16_t registers[] = {100, 3, 2, 1};
      // The registers are address 100, speed 3, parity 2 and stop bits 1. With only three
      // registers (firmware 201), stop bits show as 0.
      core_->link.linkParams.storeRead(registers, c.stops ? 4 : 3);
      core_->link.commands.withdraw(WorkerCommands::LinkParamsRead);
      emit core_->link.commands.served(WorkerCommands::LinkParamsRead, true);
    });
    worker.start(1);
    Shown shown;
    OnDialog<LinkSettingsDialog> answer([&](LinkSettingsDialog& d) {
      shown = shownBy(d);
      named<QLineEdit>(d, "EditAdr")->setText("101");
      // ComboBox3 is set to index 0, so the stored entry's parity becomes 0 while speed stays at
      // the read 3.
      named<QComboBox>(d, "ComboBox3")->setCurrentIndex(0);
      named<QPushButton>(d, "OKBtn")->click();  // send, sleep and receive are not checked here
    });
    ModuleLinkSettings settings(nullptr, core_->link.context(), core_->link.linkParams);
    // The dialog opens only after served arrives through the event loop, which is why the test
    // waits with waitFor instead of checking at once.
    settings.editModuleLink();
    waitFor([&] { return answer.seen(); });
    ASSERT_TRUE(answer.seen());
    EXPECT_EQ(shown.stopsVisible, c.stops);
    EXPECT_FALSE(shown.portVisible);
    EXPECT_FALSE(shown.timingVisible);
    EXPECT_EQ(shown.group, "Настройки связи модуля");
    EXPECT_EQ(shown.ok, "Записать");
    EXPECT_EQ(shown.adr, "100");
    EXPECT_EQ(shown.speed, 3);
    EXPECT_EQ(shown.parity, 2);
    EXPECT_EQ(shown.stops, c.stops ? 1 : 0);

    // OK on the module dialog leaves a write request for the worker, and the entry holds the typed
    // address as text.
    EXPECT_TRUE(core_->link.commands.pending(WorkerCommands::LinkParamsWrite));
    const ModuleLinkParams::Entry entry = core_->link.linkParams.entry();
    EXPECT_EQ(entry.address, "101");
    EXPECT_EQ(entry.speed, 3);
    EXPECT_EQ(entry.parity, 0);
    EXPECT_EQ(entry.stopBits, c.stops ? 1 : 0);  // register 3 is not read before 202
    EXPECT_EQ(memOnDisk(), QByteArray());        // the worker stores what it wrote, not the dialog
  }
}

// The read is served as failed, yet the dialog still opens. The letter in the address then raises
// the box, and no write is requested.
TEST_F(LinkDialogsTest, ModuleDialogWithAnAddressLetterRequestsNoWrite) {
  start();
  core_->link.flags.firmwareVersion = 205;
  QTimer worker;
  QObject::connect(&worker, &QTimer::timeout, [&] {
    if (!core_->link.commands.pending(WorkerCommands::LinkParamsRead)) return;
    core_->link.commands.withdraw(WorkerCommands::LinkParamsRead);
    emit core_->link.commands.served(WorkerCommands::LinkParamsRead, false);
  });
  worker.start(1);
  MessageBoxAnswerer boxes;
  OnDialog<LinkSettingsDialog> answer([](LinkSettingsDialog& d) {
    named<QLineEdit>(d, "EditAdr")->setText("1a");
    named<QPushButton>(d, "OKBtn")->click();
  });
  ModuleLinkSettings settings(nullptr, core_->link.context(), core_->link.linkParams);
  settings.editModuleLink();
  waitFor([&] { return answer.seen(); });
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, "Некорректное значение адреса модуля");
  EXPECT_FALSE(core_->link.commands.pending(WorkerCommands::LinkParamsWrite));
}

TEST_F(LinkDialogsTest, ModuleDialogTimesOutWhenTheWorkerDoesNotServeTheRead) {
  start();
  OnDialog<LinkSettingsDialog> answer(
      [](LinkSettingsDialog& d) { named<QPushButton>(d, "CancelBtn")->click(); });
  ModuleLinkSettings settings(nullptr, core_->link.context(), core_->link.linkParams);
  // The read waits 3 s once by default. The test shortens this to 5 ms so the time-out comes at
  // once.
  EXPECT_EQ(settings.readTimer()->interval(), 3000);
  EXPECT_TRUE(settings.readTimer()->isSingleShot());
  settings.readTimer()->setInterval(5);  // nobody serves the request
  settings.editModuleLink();
  EXPECT_TRUE(core_->link.commands.pending(WorkerCommands::LinkParamsRead));
  // The window goes on while it waits: events keep flowing.
  waitFor([&] { return !settings.readTimer()->isActive(); });
  EXPECT_FALSE(answer.seen());
  // On time-out the read request is withdrawn, the status line reports it and the module is marked
  // offline.
  EXPECT_FALSE(core_->link.commands.pending(WorkerCommands::LinkParamsRead));
  EXPECT_EQ(core_->link.status.text(StatusLine::Link),
            "Тайм-аут чтения параметров связи из модуля");
  EXPECT_FALSE(core_->link.flags.moduleOnline);
  // A late answer after the time-out opens nothing.
  emit core_->link.commands.served(WorkerCommands::LinkParamsRead, true);
  QCoreApplication::processEvents();
  EXPECT_FALSE(answer.seen());
}

}  // namespace

namespace {

// Every kind of typed or pasted text in every editable field of the link dialogs: the
// field's message and mem.ini untouched, or the text stored as typed.
TEST_F(LinkDialogsTest, EveryTypedValueOfTheEditableFields) {
  // adr and cto1 are typed into the link dialog, and period into the program settings dialog.
  struct Field {
    const char* key;  // of [connect] or [measure]
    qint64 min, max;
    const char* message;
  };
  const Field fields[] = {
      {"adr", 1, 247, "Некорректное значение адреса модуля"},
      {"cto1", 0, INT32_MAX, "Некорректное значение ReadIntervalTimeout"},
      {"period", 1, INT32_MAX, "Некорректное значение периода опроса"},
  };
  for (const Field& f : fields)
    for (const TypedInput& in : typedInputs()) {
      SCOPED_TRACE(std::string(f.key) + ": " + in.label);
      const bool period = QLatin1String(f.key) == QLatin1String("period");
      // Each field and input pair starts from a fresh mem.ini and core, so one case cannot leave
      // values for the next.
      start(period ? "[measure]\r\nperiod=1000\r\n" : "[connect]\r\nadr=12\r\ncto1=10\r\n");
      const QByteArray before = memOnDisk();
      MessageBoxAnswerer boxes;
      if (period) {
        OnDialog<ProgramSettingsDialog> answer([&](ProgramSettingsDialog& form) {
          auto* period = named<QLineEdit>(form, "Edit1");
          period->clear();
          period->insert(in.text);  // as a paste does
          named<QPushButton>(form, "Button1")->click();
          // A refused period keeps this dialog open, so Button2 closes it. The link dialog closes
          // on its own after a refusal.
          if (form.isVisible()) named<QPushButton>(form, "Button2")->click();
        });
        programSettings(nullptr, core_->link.context());
      } else {
        OnDialog<LinkSettingsDialog> answer([&](LinkSettingsDialog& d) {
          QLineEdit* edit = named<QLineEdit>(
              d, QLatin1String(f.key) == QLatin1String("adr") ? "EditAdr" : "Edit1");
          edit->clear();
          edit->insert(in.text);
          named<QPushButton>(d, "OKBtn")->click();
        });
        programLinkSettings(nullptr, core_->link.context());
      }
      const QString section = period ? QStringLiteral("measure") : QStringLiteral("connect");
      // Accepted text is stored exactly as typed, with no normalising. A refused text leaves the
      // file byte for byte as it was.
      if (in.within(f.min, f.max)) {
        EXPECT_TRUE(boxes.seen().empty());
        EXPECT_EQ(fileStore().readString(section, QLatin1String(f.key), "-"), in.text);
      } else {
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].text, QString::fromUtf8(f.message));
        EXPECT_EQ(memOnDisk(), before);
      }
      // Every case, accepted or refused, stops the poll timer while the dialog is open and starts
      // it again afterwards.
      EXPECT_TRUE(timerStoppedAndRestarted());
    }
}

}  // namespace
