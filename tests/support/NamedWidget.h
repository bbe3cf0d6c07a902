#pragma once

#include <QLatin1String>
#include <QObject>
#include <QtGlobal>

// A control of a window found by its form name, as the user's scripts know it. A missing or
// renamed control ends the run with its name, since no test could go on without it.
template <typename Widget>
Widget* named(const QObject& window, const char* name) {
  auto* widget = window.findChild<Widget*>(QLatin1String(name));
  if (!widget)
    qFatal("%s has no %s named %s", qPrintable(window.objectName()),
           Widget::staticMetaObject.className(), name);
  return widget;
}
