/*
 * A raised, fixed-size frame laid over its parent that shows a large bold message, an optional
 * count line and an optional stop button. showText sets the text, centres the frame, raises it
 * above its siblings and shows it. The event filter on the parent recentres the frame on every
 * resize, so it stays in the middle without taking part in the parent's layout.
 */
#include "app/ui/ProgressPanel.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/FormNames.h"

ProgressPanel::ProgressPanel(QWidget* covered) : QFrame(covered) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(2);
  setAutoFillBackground(true);
  setFixedSize(460, 140);

  label_ = new QLabel(this);
  label_->setAlignment(Qt::AlignCenter);
  QFont big = label_->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  label_->setFont(big);

  count_ = new QLabel(this);
  count_->setAlignment(Qt::AlignCenter);
  QFont countFont = count_->font();
  countFont.setPointSize(countFont.pointSize() + 2);
  count_->setFont(countFont);
  // The count line stays hidden until setCount gives it non-empty text.
  count_->hide();

  buttonStop_ = new QPushButton(QStringLiteral("Остановить"), this);
  buttonStop_->hide();
  connect(buttonStop_, &QPushButton::clicked, this, &ProgressPanel::stopPressed);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_, 1);
  layout->addWidget(count_);
  layout->addWidget(buttonStop_, 0, Qt::AlignHCenter);

  // eventFilter compares against parent() and centre uses parentWidget(), so the covered widget
  // must also be the parent.
  covered->installEventFilter(this);
  hide();

  nameForm({{this, "Panel3"},
            {label_, "Panel3Text"},
            {count_, "Panel3Count"},
            {buttonStop_, "ButtonStopReadingLog"}});
}

void ProgressPanel::showStopButton(bool visible) { buttonStop_->setVisible(visible); }

void ProgressPanel::showText(const QString& text) {
  setText(text);
  centre();
  // Raising puts the panel above siblings created after it, such as the pages it covers.
  raise();
  show();
}

void ProgressPanel::setText(const QString& text) { label_->setText(text); }

QString ProgressPanel::text() const { return label_->text(); }

void ProgressPanel::setCount(const QString& count) {
  count_->setText(count);
  count_->setVisible(!count.isEmpty());
}

QString ProgressPanel::count() const { return count_->text(); }

bool ProgressPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) centre();
  // The base filter's result is returned, so the parent still receives its resize.
  return QFrame::eventFilter(watched, event);
}

void ProgressPanel::centre() {
  const QWidget* covered = parentWidget();
  // For a 1000×700 parent the panel moves to (270, 280); a parent narrower than 460 gives a
  // negative x, which leaves the panel overhanging both sides equally.
  move((covered->width() - width()) / 2, (covered->height() - height()) / 2);
}
