/*
 * Reports link state to the user: a failure goes to the status line and clears moduleOnline, and
 * after an open the port's pending notices are shown, each also written to the session journal.
 */
#include "link/LinkContext.h"

#include "core/Prompter.h"
#include "core/SessionJournal.h"
#include "core/StatusLine.h"
#include "link/LinkFlags.h"
#include "link/SerialPortLink.h"

void LinkContext::showLinkFailure(const QString& text) const {
  status.setText(StatusLine::Link, text);
  flags.moduleOnline = false;
}

void LinkContext::tellOpenNotices() const {
  const QString refused = port.takeLineSettingsError();
  if (!refused.isEmpty()) {
    journal.append(QStringLiteral("Порт не принял настройки линии: ") + refused);
    prompter.showMessage(QStringLiteral("GetLastError"), refused, Prompter::Icon::Information);
  }
  for (const QString& text : port.takeSettingsRefusals()) {
    journal.append(text);
    prompter.notify(QStringLiteral("Настройки связи"), text, Prompter::Icon::Warning);
  }
}
