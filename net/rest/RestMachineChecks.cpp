/*
 * Turns the JSON bodies of the machine-control routes into commands and decides whether a machine
 * snapshot takes them. Parsing stops at the first bad member; an empty result means accepted, and
 * after a refusal the command may be partly filled and must not be used. Jog steps and jog
 * settings are measured while parsing, since their limits depend on the snapshot's units, whereas
 * the targets of a go-to or a zero edit are measured in CheckAgainstMachine. Both passes share the
 * same helpers, so a limit changed in one place holds for both. No state is kept between calls.
 */
#include "net/rest/RestMachineChecks.h"

#include "core/ToolSettings.h"
#include "net/rest/RestNumbers.h"

#include <QJsonValue>
#include <QStringList>

#include <cfloat>
#include <cmath>

const char* const RestJobRunningText = "a job is running";
const char* const RestNotConnectedText = "the machine is not connected";
const char* const RestNoJobText = "no job is running";

namespace {

// Joins several lambdas into one callable for std::visit. Overload resolution picks the lambda for
// the held type, and a generic one taking const auto& is chosen where no exact match exists.
template<class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template<class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Travel ends are met within a rounding of the controller's three decimals.
constexpr double TravelSlack = 0.001;

const QStringList& JogDirections()
{
    // Diagonals name X first and do not include Z, so "y+x+" and "x+z+" are refused. CheckJogStep
    // relies on this: a direction that starts with z moves Z alone.
    static const QStringList directions { QStringLiteral("x+"), QStringLiteral("x-"), QStringLiteral("y+"),
        QStringLiteral("y-"), QStringLiteral("z+"), QStringLiteral("z-"), QStringLiteral("x+y+"),
        QStringLiteral("x-y+"), QStringLiteral("x+y-"), QStringLiteral("x-y-") };
    return directions;
}

RestRefusal Invalid(const QString& message)
{
    // 400 is for a request whose values are wrong for this machine; sending it again unchanged
    // does not help.
    return RestRefusal { 400, message };
}

RestRefusal Busy(const char* text)
{
    // 409 is for a request that the machine's present state rules out and that may succeed later.
    return RestRefusal { 409, QString::fromLatin1(text) };
}

QString Millimetres(double value)
{
    // Fixed notation keeps a large limit readable: 100000 becomes "100000.000", without an
    // exponent.
    return QString::number(value, 'f', 3);
}

// A member that must be a number when present: absent (and null, where null
// means absent) gives nothing. A number a float cannot hold is no number
// here: it would reach the machine as infinity.
RestCheck ReadNumber(
    const QJsonObject& body, const QString& name, bool nullIsAbsent, std::optional<double>& out)
{
    // Cleared first, so that an absent member cannot leave an older value in the caller's
    // optional.
    out.reset();
    if (!body.contains(name)) return std::nullopt;
    const QJsonValue value = body.value(name);
    if (nullIsAbsent && value.isNull()) return std::nullopt;
    // The size is tested while the value is still a double: 1e39 is finite here but beyond
    // FLT_MAX, so it is refused.
    if (!value.isDouble() || !std::isfinite(value.toDouble())
        || std::fabs(value.toDouble()) > double(FLT_MAX))
        return Invalid(QStringLiteral("'%1' must be a finite number").arg(name));
    out = value.toDouble();
    return std::nullopt;
}

RestCheck ReadBool(const QJsonObject& body, const QString& name, bool fallback, bool& out)
{
    // The fallback stands for an absent member only. A null, a 1 or the string "true" is refused.
    out = fallback;
    if (!body.contains(name)) return std::nullopt;
    const QJsonValue value = body.value(name);
    if (!value.isBool()) return Invalid(QStringLiteral("'%1' must be a boolean").arg(name));
    out = value.toBool();
    return std::nullopt;
}

std::optional<float> AsFloat(const std::optional<double>& value)
{
    // Relies on ReadNumber having bounded the value, so the narrowing cannot overflow.
    return value ? std::optional<float>(float(*value)) : std::nullopt;
}

// How far an axis reaches; without a travel, as far as any coordinate may lie.
double Extent(const RestMachineSnapshot& machine, int axis)
{
    const auto& travel = machine.travel[axis];
    // A length and not a coordinate: a travel of -400 to 0 gives 400.
    return travel ? travel->high - travel->low : RestUnknownTravelLimit;
}

// One coordinate of a target in the machine's frame or the work frame.
RestCheck CheckCoordinate(
    const QString& name, double value, int axis, bool machineFrame, const RestMachineSnapshot& machine)
{
    const auto& travel = machine.travel[axis];
    // Without a travel these limits hold in both frames, and the work offset is not used.
    double low = -RestUnknownTravelLimit;
    double high = RestUnknownTravelLimit;
    if (travel) {
        low = travel->low;
        high = travel->high;
        if (!machineFrame) {
            if (const auto& offset = machine.workOffset[axis]) {
                // The offset is machine minus work, so subtracting it moves the limits into the
                // work frame. A travel of 0 to 300 with an offset of 100 allows work coordinates
                // from -100 to 200.
                low -= *offset;
                high -= *offset;
            } else {
                // Where work zero lies is not known: no farther than the travel is long.
                high = travel->high - travel->low;
                low = -high;
            }
        }
    }
    // With a high end of 300, 300.0005 passes and 300.002 is refused. A NaN would fail both
    // comparisons and so pass, which is why values must be known to be finite before they get
    // here.
    if (value < low - TravelSlack || value > high + TravelSlack)
        return Invalid(QStringLiteral("'%1' is outside the machine's travel (%2 to %3 mm)")
                           .arg(name, Millimetres(low), Millimetres(high)));
    return std::nullopt;
}

RestCheck CheckTarget(
    const std::optional<float> (&axes)[3], bool machineFrame, const RestMachineSnapshot& machine)
{
    static const char* const names[3] = { "x", "y", "z" };
    // The index order X, Y, Z must match travel and workOffset in the snapshot. An axis without a
    // value is not going to move and is skipped; the first one out of range gives the answer.
    for (int axis = 0; axis < 3; ++axis) {
        if (!axes[axis]) continue;
        if (RestCheck refused
            = CheckCoordinate(QString::fromLatin1(names[axis]), *axes[axis], axis, machineFrame, machine))
            return refused;
    }
    return std::nullopt;
}

// A command that moves the machine or sends it a program line.
RestCheck CheckReady(const RestMachineSnapshot& machine, bool idle)
{
    if (!machine.known) return std::nullopt;
    // The connection comes before the job, so a lost connection is what the client hears about
    // even if the snapshot still shows a job.
    if (!machine.connected) return Busy(RestNotConnectedText);
    // Callers pass idle as true for what must not happen during a job, such as jogs, homing and
    // zeroing. Output toggles and overrides pass false and stay usable while a job runs.
    if (idle && machine.jobRunning) return Busy(RestJobRunningText);
    return std::nullopt;
}

// The step a jog will move by, against the machine: the distance it gives
// in control-panel units, or else the jog step kept in the settings. Run
// again on the GUI thread, the units and the kept step are those the jog
// will use, whatever changed since the poll the server checked against.
RestCheck CheckJogStep(const RestCmd::Jog& jog, const RestMachineSnapshot& machine)
{
    const bool z = jog.axis.startsWith(u'z');
    // A diagonal moves both axes by the step: the shorter one bounds it.
    const double reach = z ? Extent(machine, 2)
                           : std::min(jog.axis.contains(u'x') ? Extent(machine, 0) : RestUnknownTravelLimit,
                               jog.axis.contains(u'y') ? Extent(machine, 1) : RestUnknownTravelLimit);
    const QString travel = Millimetres(reach);
    // A distance of 0 stands for "not given" and leads to the kept step below.
    if (jog.distance > 0.0f) {
        // Dividing by the scale gives millimetres: with inches the scale is 1/25.4, so a distance
        // of 2 becomes 50.8 mm.
        const double millimetres = double(jog.distance) / machine.distanceScale;
        // Both sides are narrowed to float because the distance was stored as one. 0.01 as a float
        // is slightly less than 0.01 as a double, so a comparison in double would refuse the
        // smallest step allowed.
        if (float(millimetres) < float(RestMinJogStep))
            return Invalid(QStringLiteral("'distance' is too small to move the machine"));
        if (millimetres > reach + TravelSlack)
            return Invalid(
                QStringLiteral("'distance' is longer than the machine's travel (%1 mm)").arg(travel));
        return std::nullopt;
    }
    // Before the first poll the kept steps in the snapshot are their default 0, which would be
    // refused below as a zero step.
    if (!machine.known) return std::nullopt;
    // The kept step may come from the control panel, which takes any length.
    const double step = z ? machine.zJogStep : machine.xyJogStep;
    if (float(step) < float(RestMinJogStep))
        return Invalid(QStringLiteral("'distance' is needed: the jog step is zero"));
    if (step > reach + TravelSlack)
        return Invalid(
            QStringLiteral("'distance' is needed: the jog step is longer than the machine's travel (%1 mm)")
                .arg(travel));
    return std::nullopt;
}

// Ties a JSON name to the command field it fills, through a pointer to member. Parsing and the
// later recheck both walk this table, so a setting added here is covered by both. The speed flag
// chooses between the speed limits and the step limits.
struct JogSetting
{
    const char* name;
    std::optional<float> RestCmd::JogSettings::*target;
    bool speed;
};
const JogSetting JogSettingMembers[] = {
    { "xy_distance", &RestCmd::JogSettings::xyDistance, false },
    { "z_distance", &RestCmd::JogSettings::zDistance, false },
    { "xy_speed", &RestCmd::JogSettings::xySpeed, true },
    { "z_speed", &RestCmd::JogSettings::zSpeed, true },
};

// One jog setting in control-panel units against what the control panel's
// fields take, in the units the machine snapshot has.
RestCheck CheckJogSetting(const JogSetting& member, double number, const RestMachineSnapshot& machine)
{
    const QString name = QString::fromLatin1(member.name);
    if (member.speed) {
        // The upper limit is in control units, so the number is compared as the client sent it,
        // without conversion.
        if (number > RestMaxJogSpeed)
            return Invalid(QStringLiteral("'%1' must be at most %2").arg(name).arg(RestMaxJogSpeed));
        // Stored as the program keeps it (a float of mm/s), a slower
        // speed would go out as F0.
        const auto tooSlow
            = [&](double speed) { return float(speed / machine.speedScale) < ToolSettings::MinJogSpeed; };
        if (tooSlow(number)) {
            // The least speed of three decimals that is taken: the bound
            // itself rarely has so few in the client's units.
            double least = RestRounded(ToolSettings::MinJogSpeed * machine.speedScale, 3);
            // Rounding to the nearest can land below the bound: 0.0424 would round to 0.042, still
            // too slow, so the message names 0.043 instead. The client can then send the named
            // value and have it taken.
            if (tooSlow(least)) least = RestRounded(least + 0.001, 3);
            return Invalid(QStringLiteral("'%1' must be at least %2").arg(name).arg(least));
        }
        return std::nullopt;
    }
    const double millimetres = number / machine.distanceScale;
    // The limits are in millimetres, but the message converts them back to the client's units.
    // With inches the upper one, 10000 mm, reads as about 393.7.
    if (float(millimetres) < float(RestMinJogStep) || millimetres > RestMaxJogStep)
        return Invalid(QStringLiteral("'%1' must be between %2 and %3")
                           .arg(name)
                           .arg(RestMinJogStep * machine.distanceScale)
                           .arg(RestMaxJogStep * machine.distanceScale));
    return std::nullopt;
}

} // namespace

RestCheck ParseJog(const QJsonObject& body, const RestMachineSnapshot& machine, RestCmd::Jog& command)
{
    // A value that is not a string reads as empty here, so it gets the same answer as a missing
    // axis.
    command.axis = body.value(QStringLiteral("axis")).toString();
    if (command.axis.isEmpty()) return Invalid(QStringLiteral("Missing 'axis' parameter"));
    if (!JogDirections().contains(command.axis)) return Invalid(QStringLiteral("Invalid 'axis' value"));
    command.distance = 0.0f;
    if (body.contains(QStringLiteral("distance"))) {
        const QJsonValue value = body.value(QStringLiteral("distance"));
        // An explicit 0 has to be refused, since CheckJogStep would take it for an absent distance
        // and use the kept step. The negated comparison also catches a NaN.
        if (!value.isDouble() || !(value.toDouble() > 0.0) || value.toDouble() > double(FLT_MAX))
            return Invalid(QStringLiteral("'distance' must be a number greater than 0"));
        command.distance = float(value.toDouble());
    }
    return CheckJogStep(command, machine);
}

RestCheck ParseJogSettings(
    const QJsonObject& body, const RestMachineSnapshot& machine, RestCmd::JogSettings& command)
{
    // Tells a body that set something from an empty one or one with only unknown names, which
    // would otherwise be accepted and change nothing.
    bool any = false;
    for (const JogSetting& member : JogSettingMembers) {
        const QString name = QString::fromLatin1(member.name);
        if (!body.contains(name)) continue;
        const QJsonValue value = body.value(name);
        if (!value.isDouble() || !(value.toDouble() > 0.0))
            return Invalid(QStringLiteral("'%1' must be a number greater than 0").arg(name));
        // Each member is checked before it is stored, but members stored earlier stay in the
        // command when a later one is refused.
        if (RestCheck refused = CheckJogSetting(member, value.toDouble(), machine)) return refused;
        command.*member.target = float(value.toDouble());
        any = true;
    }
    if (!any) return Invalid(QStringLiteral("No jog settings given"));
    return std::nullopt;
}

RestCheck ParseZeroEdit(const QJsonObject& body, RestCmd::ZeroEdit& command)
{
    std::optional<double> x, y, z;
    // A null means that the axis keeps its zero, the same as leaving it out.
    if (RestCheck refused = ReadNumber(body, QStringLiteral("x"), true, x)) return refused;
    if (RestCheck refused = ReadNumber(body, QStringLiteral("y"), true, y)) return refused;
    if (RestCheck refused = ReadNumber(body, QStringLiteral("z"), true, z)) return refused;
    if (!x && !y && !z) return Invalid(QStringLiteral("At least one of 'x', 'y' and 'z' is needed"));
    // Assigned as a whole once all three axes are read, so a refused body leaves the command as it
    // was. The travel is not looked at here; CheckAgainstMachine does that.
    command = RestCmd::ZeroEdit { AsFloat(x), AsFloat(y), AsFloat(z) };
    return std::nullopt;
}

RestCheck ParseGoTo(const QJsonObject& body, RestCmd::GoTo& command)
{
    const QJsonValue origin = body.value(QStringLiteral("origin"));
    // Without an origin string the target is taken in the work frame.
    command.origin = origin.isString() ? origin.toString() : QStringLiteral("workpiece");
    if (command.origin != u"workpiece" && command.origin != u"machine")
        return Invalid(QStringLiteral("Invalid 'origin' value"));
    std::optional<double> x, y, z;
    if (RestCheck refused = ReadNumber(body, QStringLiteral("x"), true, x)) return refused;
    if (RestCheck refused = ReadNumber(body, QStringLiteral("y"), true, y)) return refused;
    if (RestCheck refused = ReadNumber(body, QStringLiteral("z"), true, z)) return refused;
    // A go-to may name a single axis; the others stay empty and are neither checked against the
    // travel nor given a value.
    if (!x && !y && !z) return Invalid(QStringLiteral("At least one of 'x', 'y' and 'z' is needed"));
    command.x = AsFloat(x);
    command.y = AsFloat(y);
    command.z = AsFloat(z);
    return std::nullopt;
}

RestCheck ParseAddSavedPosition(const QJsonObject& body, RestCmd::AddSavedPosition& command)
{
    command.name = body.value(QStringLiteral("name")).toString();
    if (command.name.isEmpty()) return Invalid(QStringLiteral("Missing 'name' parameter"));
    // Z is left out unless asked for, and the position counts as one in the work frame unless the
    // body says otherwise.
    if (RestCheck refused = ReadBool(body, QStringLiteral("include_z"), false, command.includeZ))
        return refused;
    if (RestCheck refused = ReadBool(body, QStringLiteral("workpiece"), true, command.workpiece))
        return refused;
    std::optional<double> x, y, z;
    // Here a null is not the same as absent: {"x": null} is refused as not being a number.
    if (RestCheck refused = ReadNumber(body, QStringLiteral("x"), false, x)) return refused;
    if (RestCheck refused = ReadNumber(body, QStringLiteral("y"), false, y)) return refused;
    if (RestCheck refused = ReadNumber(body, QStringLiteral("z"), false, z)) return refused;
    // A position is somewhere: X and Y, and Z when a go-to includes it.
    if (!x) return Invalid(QStringLiteral("'x' must be a finite number"));
    if (!y) return Invalid(QStringLiteral("'y' must be a finite number"));
    if (command.includeZ && !z) return Invalid(QStringLiteral("'z' must be a finite number"));
    command.x = float(*x);
    command.y = float(*y);
    // A Z that is given is kept even when a go-to will not include it; without one, 0 is stored.
    // The travel is not checked on saving but each time the machine is sent to the position,
    // because the work offset can change in between.
    command.z = float(z.value_or(0.0));
    return std::nullopt;
}

RestCheck ParseSpindleSpeed(const QJsonObject& body, RestCmd::SpindleSpeed& command)
{
    const QJsonValue value = body.value(QStringLiteral("rpm"));
    // A missing or non-numeric rpm reads as -1. The value must be whole, from 0 to 60000: 1200.0
    // is taken, 1200.5 is not, and the conversion to int below is exact.
    const double rpm = value.toDouble(-1.0);
    if (!value.isDouble() || !std::isfinite(rpm) || std::floor(rpm) != rpm || rpm < 0.0
        || rpm > RestMaxSpindleRpm)
        return Invalid(QStringLiteral("Missing or invalid 'rpm' parameter"));
    command.rpm = int(rpm);
    return std::nullopt;
}

RestCheck CheckAgainstMachine(const RestCommand& command, const RestMachineSnapshot& machine)
{
    // Commands without a lambda of their own reach the generic one at the end and are accepted in
    // whatever state the machine is. A new command that moves the machine therefore needs its own
    // entry here.
    return std::visit(
        Overloaded {
            [&](const RestCmd::Jog& jog) -> RestCheck {
                // Readiness is asked first, so a jog during a job gets 409 even if its step is
                // also too long.
                if (RestCheck refused = CheckReady(machine, true)) return refused;
                if (machine.known && jog.axis.startsWith(u'z') && !machine.supportsZ)
                    return Busy("the machine cannot move Z");
                return CheckJogStep(jog, machine);
            },
            [&](const RestCmd::JogSettings& settings) -> RestCheck {
                // The units may have changed since the poll the route checked against.
                for (const JogSetting& member : JogSettingMembers) {
                    // Only settings that were given are checked. Neither a connection nor an idle
                    // machine is asked for, so jog settings are accepted during a job.
                    if (const std::optional<float>& value = settings.*member.target) {
                        if (RestCheck refused = CheckJogSetting(member, double(*value), machine))
                            return refused;
                    }
                }
                return std::nullopt;
            },
            [&](const RestCmd::Home&) { return CheckReady(machine, true); },
            [&](const RestCmd::Zero&) { return CheckReady(machine, true); },
            [&](const RestCmd::ZeroEdit& edit) -> RestCheck {
                // G10 L2 takes the machine coordinates of the new work zero.
                const std::optional<float> axes[3] = { edit.x, edit.y, edit.z };
                // The target comes before readiness, so a coordinate out of range answers 400 even
                // while a job runs. The true selects the machine frame, and the work offset plays
                // no part.
                if (RestCheck refused = CheckTarget(axes, true, machine)) return refused;
                return CheckReady(machine, true);
            },
            [&](const RestCmd::GoTo& goTo) -> RestCheck {
                const std::optional<float> axes[3] = { goTo.x, goTo.y, goTo.z };
                // Only "machine" selects the machine frame; with "workpiece" the travel is shifted
                // by the work offset first.
                if (RestCheck refused = CheckTarget(axes, goTo.origin == u"machine", machine)) return refused;
                return CheckReady(machine, true);
            },
            [&](const RestCmd::GoToSaved& saved) -> RestCheck {
                // Before the first poll the list of positions is empty, and each index would look
                // wrong.
                if (machine.known) {
                    if (saved.index < 0 || saved.index >= machine.savedPositions.size())
                        return Invalid(QStringLiteral("Missing or invalid 'index' parameter"));
                    const RestMachineSnapshot::SavedPosition& at = machine.savedPositions.at(saved.index);
                    // Z takes part only when the position includes it, so an unusable stored Z
                    // does not block a move in X and Y.
                    const std::optional<float> axes[3] = { float(at.x), float(at.y),
                        at.includeZ ? std::optional<float>(float(at.z)) : std::nullopt };
                    // Has to come before CheckTarget, whose range comparison lets a NaN through.
                    // Testing after the narrowing also finds a stored double too large for a
                    // float.
                    for (const std::optional<float>& axis : axes) {
                        if (axis && !std::isfinite(*axis))
                            return Invalid(
                                QStringLiteral("'index' names a position without finite coordinates"));
                    }
                    // The refusal from CheckTarget is replaced because it would name 'x', 'y' or
                    // 'z', while the client sent only an index.
                    if (CheckTarget(axes, !at.workpiece, machine))
                        return Invalid(
                            QStringLiteral("'index' names a position outside the machine's travel"));
                }
                return CheckReady(machine, true);
            },
            [&](const RestCmd::CoolantToggle&) { return CheckReady(machine, false); },
            [&](const RestCmd::VacuumToggle&) { return CheckReady(machine, false); },
            [&](const RestCmd::SpeedOverride&) { return CheckReady(machine, false); },
            [&](const RestCmd::PowerOverride&) { return CheckReady(machine, false); },
            [](const auto&) -> RestCheck { return std::nullopt; },
        },
        command);
}

RestCheck CheckAgainstMachine(const RestSimpleCommand& command, const RestMachineSnapshot& machine)
{
    // Starting a job needs an idle machine and pausing needs a running job. The remaining simple
    // commands need just the connection, so they also pass while a job runs.
    return std::visit(Overloaded {
                          [&](const RestSimple::JobStart&) { return CheckReady(machine, true); },
                          [&](const RestSimple::JobPause&) -> RestCheck {
                              if (RestCheck refused = CheckReady(machine, false)) return refused;
                              // The known test matters here: before the first poll jobRunning is
                              // false by default and would refuse a pause without cause.
                              if (machine.known && !machine.jobRunning) return Busy(RestNoJobText);
                              return std::nullopt;
                          },
                          [&](const auto&) { return CheckReady(machine, false); },
                      },
        command);
}
