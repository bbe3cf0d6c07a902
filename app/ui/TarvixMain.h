#pragma once

#include <QObject>
#include <functional>
#include <memory>

class MainWindow;

// What a program built on Tarvix's start adds to it (the benchmarks' probes in perf/). Each
// hook returns an object to keep, or nothing.
struct StartHooks {
  // Once the application exists, before the window; kept until the program ends.
  std::function<std::unique_ptr<QObject>()> withApplication;
  // Once the window, its dialogs and the end watch exist, before the window shows; kept while
  // the window lives.
  std::function<std::unique_ptr<QObject>(MainWindow&)> withWindow;
};

// The program: the application, the main window on the working directory's settings with its
// dialogs, until the window closes; the exit code. tarvix runs it as it is.
int runTarvix(int argc, char* argv[], const StartHooks& hooks = {});
