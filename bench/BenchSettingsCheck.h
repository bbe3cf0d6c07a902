#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "bench/BenchContext.h"

class SettingsStore;
class TestSettings;

// The bench settings a production test run would take, checked as a whole before it starts:
// the test tab's texts (the run saves them to tp.ini) and the keys of tp.ini its enabled steps
// read. A setting the bench cannot run with (a count beyond the inputs wired, a relay the D8R4
// does not have, a bench address that is the module's, a time that would wrap, a text that is
// no number) refuses the start: it is the bench's setup that is wrong, not the unit, so nothing
// goes on the bus and no record is written. The steps keep their own refusals behind this one.
class BenchSettingsCheck {
 public:
  // `firmware`: the module's version when known. Unknown, the runs of any version are checked.
  BenchSettingsCheck(const TestSettings& settings, const SettingsStore& tp, int moduleAddress,
                     std::optional<int> firmware);
  // The session's settings; the firmware is known while the module is online.
  explicit BenchSettingsCheck(const BenchContext& ctx);

  // One line per bad setting, "[section] key = «value»: why; допустимо ...", in the order the
  // run takes them; empty when the run can start.
  QStringList problems() const;
  // The one message that refuses the start, every bad setting in it; empty when there is none.
  QString refusal() const;

  static constexpr int kMaxPasses = 10000;
  // No step of the bench holds or waits an hour: a longer time is a slip of digits.
  static constexpr int kMaxTimeMs = 3600000;
  // Module inputs the bench drives (R16 through the wiring), D8R4 inputs the outputs reach.
  static constexpr int kWiredInputs = 12;
  static constexpr int kD8r4Inputs = 8;

 private:
  class Lines;
  void checkAddresses(Lines& out) const;
  void checkEnables(Lines& out) const;
  void checkInputTest(Lines& out) const;
  void checkOutputTest(Lines& out) const;
  void checkMotorRuns(Lines& out) const;
  void checkWindows(Lines& out) const;
  void checkOverload(Lines& out) const;
  bool modern() const { return !firmware_ || *firmware_ >= 200; }

  const TestSettings& settings_;
  const SettingsStore& tp_;
  int moduleAddress_;
  std::optional<int> firmware_;
};
