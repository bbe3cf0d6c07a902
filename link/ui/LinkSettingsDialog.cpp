/*
 * Builds the modal dialog for both the program's link and a module's link. A link group holds the
 * address, speed, parity, stop bits, port and the fast and echo boxes; a timing group holds
 * exchange delays and port timeouts. The caller sets the use, which hides port and timing for a
 * module, then moves values in and out as LinkSettingsValues; execute returns true only when
 * confirm's checks passed. The nine text fields go through the one table of member pointers in
 * edits(), so showing and reading them stay in step.
 */
#include "link/ui/LinkSettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/SettingsStore.h"
#include "core/ui/DialogButtons.h"
#include "core/ui/FormNames.h"
#include "core/ui/MessageBoxes.h"
#include "link/LinkEntryCheck.h"
#include "link/LinkSettings.h"

namespace {

QLineEdit* makeEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  return edit;
}

QComboBox* makeCombo(QWidget* parent, const char* name, const QStringList& items) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QLatin1String(name));
  combo->addItems(items);
  return combo;
}

// One "label: field" row of a grid; the label is returned for the rows that show and hide.
QLabel* addRow(QGridLayout* grid, const QString& caption, QWidget* field) {
  // The label is created under the field's parent widget, the group box, so the field's buddy
  // lives beside it.
  auto* label = new QLabel(caption, field->parentWidget());
  label->setBuddy(field);
  // rowCount gives the next row, so each call appends below the rows already added.
  const int row = grid->rowCount();
  grid->addWidget(label, row, 0);
  grid->addWidget(field, row, 1);
  return label;
}

}  // namespace

LinkSettingsDialog::LinkSettingsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Параметры связи"));
  setModal(true);
  buildLinkGroup();
  buildTimingGroup();

  // The OK button starts as "Записать"; setUse renames it "OK" for the program's own settings.
  const DialogButtons buttons =
      makeDialogButtons(this, QStringLiteral("Записать"), "OKBtn", "CancelBtn");
  okBtn_ = buttons.ok;
  cancelBtn_ = buttons.cancel;

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(linkGroup_);
  layout->addWidget(timingGroup_);
  layout->addLayout(buttons.row);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // shrinks when the port and timing hide

  connect(okBtn_, &QPushButton::clicked, this, &LinkSettingsDialog::confirm);
  connect(cancelBtn_, &QPushButton::clicked, this, &LinkSettingsDialog::cancel);

  nameForm({{this, "ConparDlg"},
            {linkGroup_, "GroupBox4"},
            {stopBitsLabel_, "Label11"},
            {portBox_, "ComboBox1"},
            {portLabel_, "Label1"},
            {fastBox_, "CheckBoxFast"},
            {echoBox_, "CheckBoxEcho"},
            {timingGroup_, "GroupBox1"},
            {exchangeTimingGroup_, "GroupBox2"},
            {portTimeoutsGroup_, "GroupBox3"}});
}

void LinkSettingsDialog::buildLinkGroup() {
  linkGroup_ = new QGroupBox(this);
  auto* link = new QGridLayout(linkGroup_);
  editAdr_ = makeEdit(linkGroup_, "EditAdr");
  addRow(link, QStringLiteral("Адрес модуля"), editAdr_);
  speedBox_ = makeCombo(linkGroup_, "ComboBox2", LinkSettingsValues::speedItems());
  addRow(link, QStringLiteral("Скорость, кбит/с"), speedBox_);
  parityBox_ = makeCombo(linkGroup_, "ComboBox3", LinkSettingsValues::parityItems());
  addRow(link, QStringLiteral("Паритет"), parityBox_);
  comboBoxStops_ = makeCombo(linkGroup_, "ComboBoxStops", LinkSettingsValues::stopBitsItems());
  // The label is kept so setStopBitsShown can hide it together with its combo.
  stopBitsLabel_ = addRow(link, QStringLiteral("Кол-во стоп-битов"), comboBoxStops_);
  portBox_ = new QComboBox(linkGroup_);
  // Editable, so a device the system does not report (a pty, an unusual adapter) can be typed.
  portBox_->setEditable(true);
  // Typed text is not added as an item: values() reads it with currentText.
  portBox_->setInsertPolicy(QComboBox::NoInsert);
  // A fixed COM1 to COM20 list; listSystemPorts and selectPort add any other names.
  for (int n = 1; n <= 20; ++n) portBox_->addItem(QStringLiteral("COM%1").arg(n));
  portLabel_ = addRow(link, QStringLiteral("Порт"), portBox_);
  portBox_->setToolTip(
      QStringLiteral("COM-порт из списка, путь устройства или сервер последовательных портов "
                     "в виде АДРЕС:ПОРТ, например 192.168.0.10:4001"));
  fastBox_ = new QCheckBox(QStringLiteral("Быстрый обмен"), linkGroup_);
  fastBox_->setToolTip(
      QStringLiteral("Ответ принимается, как только он пришёл целиком, без постоянной паузы "
                     "Sleep; следующий запрос идёт после паузы в 3,5 символа"));
  // Each checkbox spans both grid columns.
  link->addWidget(fastBox_, link->rowCount(), 0, 1, 2);
  echoBox_ = new QCheckBox(QStringLiteral("Эхо адаптера"), linkGroup_);
  echoBox_->setToolTip(
      QStringLiteral("Адаптер RS-485 возвращает свой запрос перед ответом: эти байты "
                     "отбрасываются"));
  link->addWidget(echoBox_, link->rowCount(), 0, 1, 2);
}

void LinkSettingsDialog::buildTimingGroup() {
  timingGroup_ = new QGroupBox(QStringLiteral("Задержки"), this);
  exchangeTimingGroup_ = new QGroupBox(QStringLiteral("Async Op"), timingGroup_);
  auto* async = new QGridLayout(exchangeTimingGroup_);
  editSend_ = makeEdit(exchangeTimingGroup_, "EditSend");
  addRow(async, QStringLiteral("Send"), editSend_);
  editSleep_ = makeEdit(exchangeTimingGroup_, "EditSleep");
  addRow(async, QStringLiteral("Sleep"), editSleep_);
  editReceive_ = makeEdit(exchangeTimingGroup_, "EditReceive");
  addRow(async, QStringLiteral("Receive"), editReceive_);
  editDrain_ = makeEdit(exchangeTimingGroup_, "EditDrain");
  addRow(async, QStringLiteral("Drain"), editDrain_);
  editDrain_->setToolTip(
      QStringLiteral("Тишина на линии после неудачного обмена перед следующим запросом, мс: "
                     "за это время приходит и отбрасывается запоздавший ответ модуля"));
  portTimeoutsGroup_ = new QGroupBox(QStringLiteral("CTO"), timingGroup_);
  auto* cto = new QGridLayout(portTimeoutsGroup_);
  readIntervalEdit_ = makeEdit(portTimeoutsGroup_, "Edit1");
  addRow(cto, QStringLiteral("ReadIntervalTimeout"), readIntervalEdit_);
  readTotalPerByteEdit_ = makeEdit(portTimeoutsGroup_, "Edit2");
  addRow(cto, QStringLiteral("ReadTotalTimeoutMultiplier"), readTotalPerByteEdit_);
  readTotalConstantEdit_ = makeEdit(portTimeoutsGroup_, "Edit3");
  addRow(cto, QStringLiteral("ReadTotalTimeoutConstant"), readTotalConstantEdit_);
  writeTotalPerByteEdit_ = makeEdit(portTimeoutsGroup_, "Edit5");
  addRow(cto, QStringLiteral("WriteTotalTimeoutMultiplier"), writeTotalPerByteEdit_);
  writeTotalConstantEdit_ = makeEdit(portTimeoutsGroup_, "Edit6");
  addRow(cto, QStringLiteral("WriteTotalTimeoutConstant"), writeTotalConstantEdit_);
  auto* timing = new QHBoxLayout(timingGroup_);
  timing->addWidget(exchangeTimingGroup_);
  timing->addWidget(portTimeoutsGroup_);

  // Shown for reference: of the timing values only cto1 is changed here, the rest in mem.ini.
  for (QLineEdit* edit : {editSend_, editSleep_, editReceive_, editDrain_, readTotalPerByteEdit_,
                          readTotalConstantEdit_, writeTotalPerByteEdit_, writeTotalConstantEdit_})
    edit->setEnabled(false);
}

void LinkSettingsDialog::setUse(Use use) {
  const bool program = use == Use::Program;
  linkGroup_->setTitle(program ? QStringLiteral("Настройки связи программы")
                               : QStringLiteral("Настройки связи модуля"));
  okBtn_->setText(program ? QStringLiteral("OK") : QStringLiteral("Записать"));
  // Port and timing belong to the program, not to the module.
  portBox_->setVisible(program);
  portLabel_->setVisible(program);
  fastBox_->setVisible(program);
  echoBox_->setVisible(program);
  timingGroup_->setVisible(program);
}

void LinkSettingsDialog::setStopBitsShown(bool shown) {
  comboBoxStops_->setVisible(shown);
  stopBitsLabel_->setVisible(shown);
}

// accepted_ is reset first, so a dialog closed by Escape or the window's close box returns false;
// only confirm sets it true.
bool LinkSettingsDialog::execute() {
  accepted_ = false;
  exec();
  return accepted_;
}

// The edits of the dialog and the values they show, in one list for showing and taking back.
std::array<std::pair<QLineEdit*, QString LinkSettingsValues::*>, 9> LinkSettingsDialog::edits()
    const {
  // Each pair joins an edit with the LinkSettingsValues member it shows, so one loop fills them
  // and one reads them back.
  return {{{editSend_, &LinkSettingsValues::send},
           {editSleep_, &LinkSettingsValues::sleep},
           {editReceive_, &LinkSettingsValues::receive},
           {editDrain_, &LinkSettingsValues::drain},
           {readIntervalEdit_, &LinkSettingsValues::readInterval},
           {readTotalPerByteEdit_, &LinkSettingsValues::readTotalPerByte},
           {readTotalConstantEdit_, &LinkSettingsValues::readTotalConstant},
           {writeTotalPerByteEdit_, &LinkSettingsValues::writeTotalPerByte},
           {writeTotalConstantEdit_, &LinkSettingsValues::writeTotalConstant}}};
}

LinkSettingsValues LinkSettingsDialog::values() const {
  LinkSettingsValues values;
  values.address = editAdr_->text();
  // These are indexes; -1 comes back when setValues gave an index the list has no item for.
  values.speed = speedBox_->currentIndex();
  values.parity = parityBox_->currentIndex();
  values.stopBits = comboBoxStops_->currentIndex();
  // For the editable combo this is the typed text even when it matches no item.
  values.port = portBox_->currentText();
  values.fast = fastBox_->isChecked();
  values.echo = echoBox_->isChecked();
  for (const auto& [edit, field] : edits()) values.*field = edit->text();
  return values;
}

void LinkSettingsDialog::setValues(const LinkSettingsValues& values) {
  editAdr_->setText(values.address);
  // An index the list has no item for shows none.
  speedBox_->setCurrentIndex(values.speed);
  parityBox_->setCurrentIndex(values.parity);
  comboBoxStops_->setCurrentIndex(values.stopBits);
  selectPort(values.port);
  fastBox_->setChecked(values.fast);
  echoBox_->setChecked(values.echo);
  for (const auto& [edit, field] : edits()) edit->setText(values.*field);
}

void LinkSettingsDialog::selectPort(const QString& port) {
  // No port configured yet: show none rather than store COM1 unasked.
  if (port.isEmpty()) return portBox_->setCurrentIndex(-1);
  // The match is exact and case-sensitive, so a name differing only in case gets an item of its
  // own.
  int index = portBox_->findText(port, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // A port the list does not have (a pty, a device now unplugged) must survive the dialog.
  if (index < 0) {
    portBox_->addItem(port);
    index = portBox_->count() - 1;
  }
  portBox_->setCurrentIndex(index);
}

void LinkSettingsDialog::listSystemPorts(const QStringList& names) {
  // Each system port is matched to an item by its name or by its device path, so an item typed as
  // a path and the system's name count as one port. An unmatched name is appended. Every system
  // port ends up bold with a tooltip, so the user sees which ports exist now.
  for (const QString& name : names) {
    const QString path = LinkSettings::devicePath(name);
    int index = -1;
    for (int i = 0; i < portBox_->count() && index < 0; ++i)
      if (portBox_->itemText(i) == name || LinkSettings::devicePath(portBox_->itemText(i)) == path)
        index = i;
    if (index < 0) {
      portBox_->addItem(name);
      index = portBox_->count() - 1;
    }
    QFont bold = portBox_->font();
    bold.setBold(true);
    portBox_->setItemData(index, bold, Qt::FontRole);
    portBox_->setItemData(index, QStringLiteral("Порт есть в системе"), Qt::ToolTipRole);
  }
}

void LinkSettingsDialog::confirm() {
  // The timing values are checked only where they are shown and stored.
  const QString refusal =
      timingGroup_->isHidden()
          ? linkentry::moduleRefusal(editAdr_->text())
          : linkentry::programRefusal({editAdr_->text(), editSend_->text(), editSleep_->text(),
                                       editReceive_->text(), readIntervalEdit_->text()});
  // A refusal closes the dialog with accepted_ false, so execute returns false and the caller
  // stores nothing.
  if (!refusal.isEmpty()) return refuse(refusal);
  accepted_ = true;
  accept();
}

void LinkSettingsDialog::cancel() {
  accepted_ = false;
  reject();
}

void LinkSettingsDialog::refuse(const QString& text) {
  showMessageBox(this, QMessageBox::Critical, QStringLiteral("Ошибка"), text);
  accepted_ = false;
  // OKBtn closes the dialog in every case; nothing is stored after a failed check.
  reject();
}
