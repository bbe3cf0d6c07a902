/*
 * Gives each listed object its form name as Qt object name, read as Latin-1.
 */
#include "core/ui/FormNames.h"

#include <QLatin1String>

void nameForm(std::initializer_list<FormName> names) {
  for (const FormName& n : names) n.object->setObjectName(QLatin1String(n.name));
}
