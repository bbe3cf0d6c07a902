#pragma once

#include <QObject>
#include <initializer_list>

// A window's controls and the form names they keep as Qt object names: the names the user's
// scripts, the tests and the screenshots find them by. Each window gives them in one table at
// the end of its constructor, so the old names sit in one place and nowhere else.
struct FormName {
  QObject* object;
  const char* name;
};

void nameForm(std::initializer_list<FormName> names);
