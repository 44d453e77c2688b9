// The state documents of the bridge's poll.
#include "net/rest/RestBridge.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "net/rest/RestMachine.h"
#include "net/rest/RestNumbers.h"
#include "net/rest/RestServer.h"

#include <cmath>

namespace {

double Rounded(double value, int decimals)
{
    return RestRounded(value, decimals);
}

// An axis without a value leaves its key out of the object, so a reader can tell an unknown
// position from a true 0. With only x and y known the result holds just those two keys, and with
// none known it is empty.
QJsonObject PositionObject(const AxisPosition& position)
{
    QJsonObject object;
    if (position.x.hasValue) object.insert(QStringLiteral("x"), Rounded(position.x.value, 6));
    if (position.y.hasValue) object.insert(QStringLiteral("y"), Rounded(position.y.value, 6));
    if (position.z.hasValue) object.insert(QStringLiteral("z"), Rounded(position.z.value, 6));
    return object;
}

QString SpeedUnitName(int type)
{
    return RestSpeedUnitName(type);
}

// Types 2 to 5 are shown in inches; every other value, including one outside the known range,
// falls back to millimetres.
QString DistanceUnitName(int type)
{
    return type >= 2 && type <= 5 ? QStringLiteral("in") : QStringLiteral("mm");
}

// Gives an empty string for 0 and for any unlisted type; pollState then leaves "run_type" out of
// the job document.
QString RunTypeName(int runType)
{
    switch (runType) {
    case 1:
        return QStringLiteral("job");
    case 2:
        return QStringLiteral("frame");
    case 3:
        return QStringLiteral("oframe");
    default:
        return QString();
    }
}

} // namespace

// The order of the tests matters: a null restMachine or one without a protocol ends the chain
// before isConnected is called, and counts as not connected.
bool RestBridge::connected() const
{
    return restMachine && restMachine->hasProtocol() && restMachine->isConnected();
}

bool RestBridge::busy() const
{
    return restMachine && restMachine->hasProtocol() && restMachine->isBusy();
}

bool RestBridge::withMachineControl() const
{
    return restMachine && restMachine->hasMachineControl();
}

// Gathers the machine's state from theApp and restMachine into a value of its own. It takes no
// lock; pollState stores the result under snapshotMutex.
RestMachineSnapshot RestBridge::snapshotNow() const
{
    RestMachineSnapshot machine;
    machine.known = true;
    machine.connected = connected();
    // Both conditions are needed: a machine that is busy while runType is 0 does not count as
    // running a job.
    machine.jobRunning = busy() && theApp.runType != 0;
    machine.supportsZ = restMachine && restMachine->hasProtocol() && restMachine->supportsZ();
    const UnitInfo& units = theApp.controlUnits;
    // A scale that is zero, negative or NaN is not taken over, so the snapshot keeps its own
    // default.
    if (units.distanceScale > 0.0) machine.distanceScale = units.distanceScale;
    if (units.speedScale > 0.0) machine.speedScale = units.speedScale;
    const ToolSettings& settings = theApp.toolModel.settings();
    machine.xyJogStep = settings.xyJogDistance();
    machine.zJogStep = settings.zJogDistance();

    if (const UserDeviceDef* device = theApp.currentDevice) {
        // As the G-code protocols clamp their moves: each axis from 0 toward
        // the side its range lies on.
        const auto travel = [](float length, bool positive) -> std::optional<RestMachineSnapshot::Travel> {
            // The negated comparison also rejects NaN, which a plain "length <= 0" would let
            // through; isfinite then rejects infinity. The axis is left without a travel range.
            if (!(length > 0.0f) || !std::isfinite(length)) return std::nullopt;
            // A length of 400 gives 0 to 400 on a positive axis and -400 to 0 on a negative one.
            return positive ? RestMachineSnapshot::Travel { 0.0, double(length) }
                            : RestMachineSnapshot::Travel { -double(length), 0.0 };
        };
        machine.travel[0] = travel(device->Width, device->XRangePositive());
        machine.travel[1] = travel(device->Height, device->YRangePositive());
        machine.travel[2] = travel(device->Depth, device->ZRangePositive());
        for (const UserCoord& coord : device->UserCoords)
            machine.savedPositions.append(
                { coord.XPos, coord.YPos, coord.ZPos, coord.IncludeZ, coord.WorkpieceCoord });
    }
    const ToolState& state = theApp.toolModel.state();
    const AxisPosition inMachine = state.GetPosition(1);
    const AxisPosition inWork = state.GetPosition(2);
    const AxisPosition::Axis* machineAxes[3] = { &inMachine.x, &inMachine.y, &inMachine.z };
    const AxisPosition::Axis* workAxes[3] = { &inWork.x, &inWork.y, &inWork.z };
    // The offset is the machine position minus the work position: 150 in machine and 20 in work
    // coordinates give 130. An axis that lacks either reading keeps the snapshot's default offset.
    for (int axis = 0; axis < 3; ++axis) {
        if (machineAxes[axis]->hasValue && workAxes[axis]->hasValue)
            machine.workOffset[axis] = double(machineAxes[axis]->value) - double(workAxes[axis]->value);
    }
    return machine;
}

// Brings one server up to date in full, whether or not anything changed. Polling first refreshes
// the cached documents; the signals it emits reach whoever is connected as well.
void RestBridge::sendCurrentState(RestServer* server)
{
    if (!server) return;
    pollState();
    // The lambda runs later, on the server's thread, so it must own its data. Using the cached
    // members inside it would capture this and read them while a later poll may be replacing them.
    const QJsonObject machine = cachedMachinePosition;
    const QJsonObject work = cachedWorkPosition;
    const QJsonObject job = cachedJob;
    const QJsonObject settings = cachedSettings;
    const QJsonObject overrides = cachedOverrides;
    const QJsonObject aux = cachedAux;
    const QJsonObject connection = cachedConnection;
    const QJsonArray saved = cachedSavedPositions;
    // With the server as context, Qt drops the queued call if the server is destroyed before it
    // runs.
    QMetaObject::invokeMethod(
        server,
        [=] {
            server->onPositionChanged(machine, work);
            server->onJobChanged(job);
            // The settings document stays empty until a poll has found preferences; an empty one
            // is not sent.
            if (!settings.isEmpty()) server->onSettingsChanged(settings);
            server->onOverridesChanged(overrides);
            server->onAuxChanged(aux);
            server->onConnectionChanged(connection);
            server->onSavedPositionsChanged(saved);
        },
        Qt::QueuedConnection);
}

// Rebuilds each document from the program's current state, caches it and signals it. Position and
// job go out on every poll; the others only when they differ from the cached copy, so the cache
// must be updated together with each signal.
void RestBridge::pollState()
{
    {
        // The snapshot is built before the lock is taken, which keeps the lock down to one
        // assignment. The enclosing block releases it before any signal is emitted, so a directly
        // connected slot can take the mutex itself.
        const RestMachineSnapshot machine = snapshotNow();
        QMutexLocker lock(&snapshotMutex);
        polledSnapshot = machine;
    }
    const ToolState& state = theApp.toolModel.state();
    const ToolSettings& settings = theApp.toolModel.settings();
    const bool protocol = restMachine && restMachine->hasProtocol();

    cachedMachinePosition = PositionObject(state.GetPosition(1));
    cachedWorkPosition = PositionObject(state.GetPosition(2));
    emit positionChanged(cachedMachinePosition, cachedWorkPosition);

    QJsonObject job;
    // A negative progress means that none is known, and the key is then left out. A progress of
    // 0.4567 is sent as 45.7.
    const float progress = protocol ? restMachine->jobProgress() : -1.0f;
    // A true busy() also proves that restMachine is not null, so the branch can use it unchecked.
    if (busy()) {
        job.insert(QStringLiteral("state"),
            restMachine->isPaused() ? QStringLiteral("paused") : QStringLiteral("running"));
        const QString runType = RunTypeName(theApp.runType);
        if (!runType.isEmpty()) job.insert(QStringLiteral("run_type"), runType);
        wasBusy = true;
        if (progress >= 0.0f) job.insert(QStringLiteral("progress"), Rounded(double(progress) * 100.0, 1));
    } else {
        job.insert(QStringLiteral("state"), QStringLiteral("idle"));
        // A run type left over from the run that just ended.
        if (wasBusy) {
            // Cleared only on the first idle poll after a busy one. Clearing it on every idle poll
            // would also wipe a run type set while the machine does not yet report busy.
            theApp.runType = 0;
            wasBusy = false;
        }
    }
    cachedJob = job;
    emit jobChanged(job);

    // Without preferences the unit type is unknown, so the cached settings stay as they are and no
    // signal is sent.
    if (Preferences* prefs = theApp.preferences) {
        const int type = prefs->GetControlUnits();
        const UnitInfo& units = theApp.controlUnits;
        // Distances and speeds are multiplied by their unit scales before rounding: a step of 10
        // with a scale of 0.03937 is sent as 0.3937. Since the comparison below sees rounded
        // values, a difference lost in rounding sends no signal.
        const QJsonObject current {
            { QStringLiteral("xy_distance"),
                Rounded(double(settings.xyJogDistance()) * units.distanceScale, 6) },
            { QStringLiteral("z_distance"),
                Rounded(double(settings.zJogDistance()) * units.distanceScale, 6) },
            { QStringLiteral("xy_speed"), Rounded(double(settings.xyJogSpeed()) * units.speedScale, 3) },
            { QStringLiteral("z_speed"), Rounded(double(settings.zJogSpeed()) * units.speedScale, 3) },
            { QStringLiteral("units"), SpeedUnitName(type) },
            { QStringLiteral("distance_units"), DistanceUnitName(type) },
        };
        if (current != cachedSettings) {
            cachedSettings = current;
            emit settingsChanged(current);
        }
    }

    const bool control = withMachineControl();
    // Without machine control both overrides read 100 percent, so the keys are present either way.
    const QJsonObject overrides {
        { QStringLiteral("speed_percent"), control ? restMachine->speedOverridePercent() : 100 },
        { QStringLiteral("power_percent"), control ? restMachine->powerOverridePercent() : 100 },
    };
    if (overrides != cachedOverrides) {
        cachedOverrides = overrides;
        emit overridesChanged(overrides);
    }

    const QJsonObject aux {
        { QStringLiteral("spindle_on"), state.spindleOn() },
        { QStringLiteral("spindle_rpm"), int(settings.spindleSpeed()) },
        { QStringLiteral("coolant_on"), state.coolantOn() },
        { QStringLiteral("vacuum_on"), state.vacuumOn() },
    };
    if (aux != cachedAux) {
        cachedAux = aux;
        emit auxChanged(aux);
    }

    const UserDeviceDef* device = theApp.currentDevice;
    // With no current device the name is an empty string; the document is still built, so losing
    // the device shows up as a change.
    const QJsonObject connection {
        { QStringLiteral("connected"), connected() },
        { QStringLiteral("device_name"), device ? device->DisplayName : QString() },
        { QStringLiteral("supports_z"), protocol && restMachine->supportsZ() },
        { QStringLiteral("supports_overrides"), protocol && restMachine->supportsOverrides() },
    };
    if (connection != cachedConnection) {
        cachedConnection = connection;
        emit connectionChanged(connection);
    }

    QJsonArray saved;
    if (device) {
        // The index is the entry's place in UserCoords, not a lasting identifier: removing an
        // entry renumbers those after it.
        for (int i = 0; i < device->UserCoords.size(); ++i) {
            const UserCoord& coord = device->UserCoords.at(i);
            saved.append(QJsonObject {
                { QStringLiteral("index"), i },
                { QStringLiteral("name"), coord.Name },
                { QStringLiteral("x"), Rounded(coord.XPos, 6) },
                { QStringLiteral("y"), Rounded(coord.YPos, 6) },
                { QStringLiteral("z"), Rounded(coord.ZPos, 6) },
                { QStringLiteral("include_z"), coord.IncludeZ },
                { QStringLiteral("workpiece"), coord.WorkpieceCoord },
            });
        }
    }
    // An empty list equals the initial empty cache, so comparing alone would never announce it.
    // The flag forces the first signal even when there are no saved positions.
    if (!savedPositionsSent || saved != cachedSavedPositions) {
        cachedSavedPositions = saved;
        savedPositionsSent = true;
        emit savedPositionsChanged(saved);
    }
}
