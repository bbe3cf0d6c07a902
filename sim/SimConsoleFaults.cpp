// The console's faults on the line, and the rules tarvix-sim's --fault options add.
#include <optional>

#include "core/Numbers.h"
#include "sim/SimBus.h"
#include "sim/SimConsole.h"

namespace {

// Upper bound for both the late and the twice delay, used by setFaultTiming and quoted in the
// console's error reply, so a typed range and a --late-ms or --twice-ms value share one limit.
constexpr long kMaxFaultMs = 60'000;

// "N" or "N-M" within min..max, N <= M.
std::optional<std::pair<long, long>> range(const QString& text, long min, long max) {
  // The search starts at index 1, so a dash in first position is not taken as the separator and
  // the whole text goes to parseNumber instead. "68-76" splits into 68 and 76, while "97" has no
  // dash and gives 97..97.
  const qsizetype dash = text.indexOf('-', 1);
  const std::optional<qint64> low = parseNumber(dash < 0 ? text : text.left(dash), min, max);
  const std::optional<qint64> high = dash < 0 ? low : parseNumber(text.mid(dash + 1), min, max);
  // Either part outside min..max fails parseNumber, and a reversed range such as "76-68" is
  // refused here.
  if (!low || !high || *high < *low) return std::nullopt;
  return std::pair{long(*low), long(*high)};
}

// A rule as typed: KIND[:RATE][@REG[-REG]].
struct FaultRule {
  FaultKind kind;
  double rate = 1.0;
  FaultPlan::Registers on;
};

// The text is cut at '@' first and the head then at ':'. With no colon, left(-1) keeps the whole
// head as the kind. For example, "late:0.5@97" gives kind late, rate 0.5 and registers 97..97.
std::optional<FaultRule> parseRule(const QString& text) {
  const qsizetype at = text.indexOf('@');
  const QString head = at < 0 ? text : text.left(at);
  const qsizetype colon = head.indexOf(':');
  const std::optional<FaultKind> kind = FaultPlan::parse(head.left(colon).toLatin1().constData());
  if (!kind) return std::nullopt;
  FaultRule rule{*kind, 1.0, {}};
  if (colon >= 0) {
    bool ok = false;
    rule.rate = head.mid(colon + 1).toDouble(&ok);
    // The negated test also refuses a NaN rate, which fails both comparisons.
    if (!ok || !(rule.rate >= 0.0 && rule.rate <= 1.0)) return std::nullopt;
  }
  if (at >= 0) {
    const auto registers = range(text.mid(at + 1), 0, 0xFFFF);
    if (!registers) return std::nullopt;
    rule.on = {uint16_t(registers->first), uint16_t(registers->second)};
  }
  return rule;
}

QString registersText(const FaultPlan::Registers& on) {
  // A rule over all registers adds nothing to the reply, so the sentence ends at "reply".
  if (on.all()) return QString();
  return on.first == on.last ? QStringLiteral(" to register %1").arg(on.first)
                             : QStringLiteral(" to registers %1..%2").arg(on.first).arg(on.last);
}

}  // namespace

// A rate of 1 becomes failAlways and a rate between 0 and 1 becomes failRandomly. A rate of 0 is
// valid text, so the function returns true even though it adds no rule.
bool SimConsole::addFault(FaultPlan& plan, const QString& text) {
  const std::optional<FaultRule> rule = parseRule(text);
  if (!rule) return false;
  if (rule->rate >= 1.0)
    plan.failAlways(rule->kind, rule->on);
  else if (rule->rate > 0.0)
    plan.failRandomly(rule->kind, rule->rate, rule->on);
  return true;
}

bool SimConsole::setFaultTiming(FaultPlan& plan, FaultKind kind, const QString& text) {
  const auto ms = range(text, 0, kMaxFaultMs);
  if (!ms) return false;
  // Only Twice sets the twice range; any other kind, which is Late in both callers, sets the late
  // range.
  if (kind == FaultKind::Twice)
    plan.setTwiceRangeMs(uint32_t(ms->first), uint32_t(ms->second));
  else
    plan.setLateRangeMs(uint32_t(ms->first), uint32_t(ms->second));
  return true;
}

QString SimConsole::fault(const QStringList& args) {
  FaultPlan& plan = bus_.faults();
  const QString what = args.value(0).toLower();
  // Only the timing commands take two arguments; every other form must be a single word.
  if (args.size() == 2 && (what == "late-ms" || what == "twice-ms")) {
    const FaultKind kind = what == "late-ms" ? FaultKind::Late : FaultKind::Twice;
    if (!setFaultTiming(plan, kind, args[1]))
      return QStringLiteral("? %1 must be MS or MS-MS within 0..%2, not '%3'")
          .arg(what)
          .arg(kMaxFaultMs)
          .arg(args[1]);
    return kind == FaultKind::Late
               ? QStringLiteral("late replies come %1 ms late").arg(args[1])
               : QStringLiteral("a repeated reply comes again %1 ms after its end").arg(args[1]);
  }
  if (args.size() != 1)
    return QStringLiteral(
        "? usage: fault KIND[:RATE][@REG[-REG]] | fault late-ms MS[-MS] | fault twice-ms "
        "MS[-MS] | fault clear");
  if (what == "clear") {
    plan.clear();
    return QStringLiteral("faults cleared");
  }
  // The lowered text is parsed, but the error reply quotes the argument as it was typed.
  const std::optional<FaultRule> rule = parseRule(what);
  if (!rule)
    return QStringLiteral(
               "? unknown fault '%1'; KIND: drop, late, crc, address, exception, garbage, "
               "short, twice, empty; RATE 0..1; REG 0..65535")
        .arg(args[0]);
  // The text has just parsed, so addFault cannot fail here; parsing it again only repeats the
  // work.
  addFault(plan, what);
  const QString kind = QString::fromLatin1(FaultPlan::name(rule->kind));
  const QString scope =
      plan.benchInScope() ? QStringLiteral("module and bench") : QStringLiteral("module");
  const QString to = registersText(rule->on);
  // A rate of 0 passes parseRule but adds no rule, so the reply says so instead of claiming a
  // fault.
  if (rule->rate <= 0.0) return QStringLiteral("fault %1 at rate 0: nothing added").arg(kind);
  if (rule->rate >= 1.0) return QStringLiteral("fault %1 on every %2 reply%3").arg(kind, scope, to);
  // Each arg fills the lowest remaining marker: kind, then rate, then scope and registers. So
  // "drop:0.25@5" reads "fault … on a share 0.25 of module replies to register 5".
  return QStringLiteral("fault %1 on a share %2 of %3 replies%4")
      .arg(kind)
      .arg(rule->rate)
      .arg(scope, to);
}
