// Tarvix as shipped (the same start, window and worker) with the probes the long-run benchmarks
// read on standard error, each on when its environment variable is set: TARVIX_UI_PROBE (the
// window thread's stalls, perf/ui_stall.sh) and TARVIX_ENDURANCE_RUN (cycles with the diagram
// drawn and the poll passes' times, perf/long_run.sh).
#include "app/ui/TarvixMain.h"
#include "perf/EnduranceRunHook.h"
#include "perf/UiStallProbe.h"

int main(int argc, char* argv[]) {
  StartHooks hooks;
  hooks.withApplication = []() -> std::unique_ptr<QObject> {
    if (!qEnvironmentVariableIsSet(UiStallProbe::kEnvironmentVariable)) return nullptr;
    auto probe = std::make_unique<UiStallProbe>();
    probe->start();
    return probe;
  };
  hooks.withWindow = [](MainWindow& form) -> std::unique_ptr<QObject> {
    if (!qEnvironmentVariableIsSet(EnduranceRunHook::kEnvironmentVariable)) return nullptr;
    auto run = std::make_unique<EnduranceRunHook>(form);
    run->start();
    return run;
  };
  return runTarvix(argc, argv, hooks);
}
