#pragma once

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>

// Fills a choice list from what the module has, `index` chosen, without telling anyone: the
// list's signals are for what the user picks.
inline void showChoiceList(QComboBox* box, const QStringList& names, int index) {
  const QSignalBlocker quiet(box);
  box->clear();
  box->addItems(names);
  box->setCurrentIndex(names.isEmpty() ? -1 : index);
}
