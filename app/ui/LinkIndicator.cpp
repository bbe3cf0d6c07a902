/*
 * Draws a fixed 25-pixel round lamp, green while online and grey otherwise, and repaints only when
 * the state actually changes.
 */
#include "app/ui/LinkIndicator.h"

#include <QPainter>

const QColor LinkIndicator::kOnlineColor(0, 255, 0);
// Stands in for the system's inactive-caption colour, which toolkits no longer expose.
const QColor LinkIndicator::kOfflineColor(160, 160, 160);

LinkIndicator::LinkIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(25, 25); }

void LinkIndicator::setOnline(bool online) {
  if (online == online_) return;
  online_ = online;
  update();
}

QColor LinkIndicator::color() const { return online_ ? kOnlineColor : kOfflineColor; }

void LinkIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(color());
  // The ellipse is inset by 1.5 pixels so that the 1-pixel antialiased outline stays inside the
  // widget's rectangle.
  painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}
