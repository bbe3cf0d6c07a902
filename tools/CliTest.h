#pragma once

#include <QString>
#include <QTextStream>
#include <optional>

class BenchSession;

// tarvix-cli test: the production test headless, on the same core code as the window, with
// mem.ini and tp.ini from the working directory. Each result row is printed as it is completed
// ("title;state;verdict", verdict ok, fail or empty), then the final message and, last, the
// outcome as the report words it ("Итог;ПРОЙДЕН"); the report goes
// to `reportFile` or, when empty, to reports/, its protocol (PDF) beside it; a file that could not
// be written is said on standard error. The run is recorded under `operatorName`, kept in tp.ini;
// without one, under the operator kept. Ctrl-C stops the test as "Стоп" does, so the bench and the
// module are reset, and so do SIGTERM and SIGHUP. Exit 0 when the test passed, 1 when it failed or
// was aborted (the closing text then on standard error), 4 when its report (CSV) could not be
// written, whatever the outcome. Refused with exit 2 and why on standard error: bench settings
// the run cannot take (BenchSettingsCheck) and a `reportFile` that, or whose PDF, is already
// there (both before the port opens), and a run left unfinished that must be restored first.
// tarvix-cli test --restore-pending: the values a run left unfinished saved go back into the
// unit on the bench (which must be that run's unit: same address and firmware version), and the
// run is recorded as ПРЕРВАН. Exit 0 when restored or when no run was left unfinished, 1 when
// the unit could not be restored (the record stays for the next try).
int restorePendingRun(QTextStream& out, QTextStream& err, BenchSession& session);

int runCliTest(QTextStream& out, QTextStream& err, BenchSession& session, const QString& reportFile,
               const QString& serial, const std::optional<QString>& operatorName);
