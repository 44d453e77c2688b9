// Machine commands of the custom protocol: jogs, homing, zeroing, positions
// and the clamp to the machine's travel.
#include "CoreGui/laser/Protocol_GCode_Custom.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/GCodeEmitState.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "core/ToolSettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

QLatin1StringView key(const char* k)
{
    return QLatin1StringView(k);
}

QByteArray Num(float value, int decimals)
{
    return GCodeTemplateEngine::FormatNumber(value, decimals);
}

bool EndsLine(QByteArray& text)
{
    if (!text.isEmpty() && !text.endsWith('\n')) text.append('\n');
    return !text.isEmpty();
}

} // namespace

Protocol_GCode_Thread* Protocol_GCode_Custom::Thread() const
{
    return dynamic_cast<Protocol_GCode_Thread*>(streamThread);
}

float Protocol_GCode_Custom::MaxRate(int axis) const
{
    // Grbl reports its maximum rates in mm/min; feeds here are in mm/s.
    const Protocol_GCode_Thread* t = Thread();
    return t ? t->FirmwareSettings().value(110 + axis, 0.0f) / 60.0f : 0.0f;
}

float Protocol_GCode_Custom::JogFeed(float feed, int axis) const
{
    if (feed > 0) return feed;
    if (const float rate = MaxRate(axis); rate > 0) return rate;
    // The controller's rates were not read: a jog line needs a feed all the
    // same, and F0 moves nothing. The speed the user set is one to move at.
    const ToolSettings& settings = theApp.toolModel.settings();
    const float set = axis == 2 ? settings.zJogSpeedSetting() : settings.xyJogSpeedSetting();
    return ToolSettings::BoundedJogSpeed(std::max(set, ToolSettings::MinJogSpeed));
}

QByteArray Protocol_GCode_Custom::UnitsLine(GCodeEmitState& state)
{
    QByteArray out;
    templateEngine->RestoreModalState(IsMetricUnits() ? 3 : 4, out, state);
    return out;
}

QByteArray Protocol_GCode_Custom::G53Prefix() const
{
    if (!supportsG53) return QByteArray();
    switch (Flavor()) {
    case Flavor_Grbl:
    case Flavor_GrblM3:
    case Flavor_GrblHal:
    case Flavor_FluidNC:
    case Flavor_GerbilStm:
    case Flavor_Marlin:
    case Flavor_LinuxCNC:
    case Flavor_UCCNC:
    case Flavor_RRF:
        return QByteArrayLiteral("G53 ");
    default:
        return QByteArray();
    }
}

QByteArray Protocol_GCode_Custom::EmitWith(const char* block, GCodeEmitState& state, const QByteArray& prefix)
{
    QByteArray out = prefix;
    templateEngine->EmitBlock(QString::fromLatin1(block), out, state, false);
    return out;
}

// A "$J=" line: XY (xy true) or Z with an optional A.
QByteArray Protocol_GCode_Custom::GrblJogLine(
    int originType, float x, float y, float feed, bool xy, float z, float a)
{
    const UnitInfo& units = theApp.designUnits;
    const bool metric = IsMetricUnits();
    coordinateDecimals = metric ? 3 : 4;
    const float scale = units.distanceScale;
    QByteArray line = "$J=";
    if (originType == OT_RELATIVE)
        line += "G91";
    else if (originType == OT_MACHINE && AllowsG53Jog())
        line += "G53G90";
    else
        line += "G90";
    line += metric ? "G21" : "G20";
    QList<QByteArray> words;
    if (xy) {
        words << QByteArray(1, xAxisLetter) + Num(x * scale * ySign, coordinateDecimals);
        words << QByteArray(1, yAxisLetter) + Num(y * scale * ySign, coordinateDecimals);
    } else {
        words << "Z" + Num(z * scale, coordinateDecimals);
        if (a != 0) words << "A" + Num(a * scale, coordinateDecimals);
    }
    // A step finer than the line writes would go out as a jog of 0: none is sent.
    if (originType == OT_RELATIVE && std::all_of(words.cbegin(), words.cend(), [](const QByteArray& word) {
            return word.mid(1) == "0" || word.mid(1) == "-0";
        })) {
        qDebug() << "Jog not sent: the step rounds to 0 at the line's resolution";
        return QByteArray();
    }
    for (const QByteArray& word : words)
        line += ' ' + word;
    feed = JogFeed(feed, xy ? 0 : 2);
    feed *= 60.0f;
    feed = (units.type == 4 || units.type == 5) ? feed / 25.4f : feed * scale;
    line += " F" + Num(feed, coordinateDecimals - 1);
    if (!xy) qDebug() << "Z jog:" << line;
    return line;
}

bool Protocol_GCode_Custom::JogXY(float x, float y, float feed, float power, int originType)
{
    if (IsBusy() || !IsConnected()) return false;
    if (RefuseMotionWhileLocked()) return false;
    if (SupportsJogCommand() && enableGrblJCommand) {
        const QByteArray line = GrblJogLine(originType, x, y, feed, true, 0, 0);
        return !line.isEmpty() && SendJob(line, 0, 1) == 0;
    }
    QByteArray out;
    {
        QMutexLocker lock(&engineMutex);
        commandEmitState->Reset();
        out += UnitsLine(*commandEmitState);
        templateEngine->RestoreModalState(originType == OT_RELATIVE ? 2 : 1, out, *commandEmitState);
        // Without G53 a machine target is written in the work frame it corresponds to.
        if (originType == OT_MACHINE && G53Prefix().isEmpty()) {
            const AxisPosition work
                = theApp.toolModel.state().ConvertPosition(AxisPosition(x, y), OT_MACHINE, OT_WORKPIECE);
            x = work.x.value;
            y = work.y.value;
            originType = OT_WORKPIECE;
        }
        const char* block = feed != 0 ? "move_cut" : "move_rapid";
        if (feed != 0) {
            commandEmitState->SetFeed(feed);
            commandEmitState->SetPower(power);
        }
        commandEmitState->SetValue(GCodeEmitState::X, x);
        commandEmitState->SetValue(GCodeEmitState::Y, y);
        out += EmitWith(block, *commandEmitState, originType == OT_MACHINE ? G53Prefix() : QByteArray());
        templateEngine->RestoreModalState(1, out, *commandEmitState);
        templateEngine->EmitBlock(QStringLiteral("end_cmd"), out, *commandEmitState, false);
        if (power != 0) templateEngine->EmitBlock(QStringLiteral("fire_on"), out, *commandEmitState, false);
    }
    return SendJob(out, 0, 1) == 0;
}

bool Protocol_GCode_Custom::JogZ(float z, float feed, float power, int originType)
{
    if (IsBusy() || !IsConnected()) return false;
    if (RefuseMotionWhileLocked()) return false;
    if (SupportsJogCommand() && enableGrblJCommand) {
        const QByteArray line = GrblJogLine(originType, 0, 0, feed, false, z, 0);
        return !line.isEmpty() && SendJob(line, 0, 1) == 0;
    }
    QByteArray out;
    {
        QMutexLocker lock(&engineMutex);
        commandEmitState->Reset();
        templateEngine->EmitBlock(QStringLiteral("select_wco"), out, *commandEmitState, false);
        EndsLine(out);
        out += UnitsLine(*commandEmitState);
        templateEngine->RestoreModalState(originType == OT_RELATIVE ? 2 : 1, out, *commandEmitState);
        bool negativeZ = false;
        if (device) ReadJsonBool(device->Settings, key("NegativeZ"), negativeZ);
        if (feed != 0) {
            commandEmitState->SetFeed(feed);
            commandEmitState->SetPower(power);
        }
        commandEmitState->SetValue(GCodeEmitState::Z, negativeZ ? -z : z);
        out += EmitWith(feed != 0 ? "move_cut" : "move_rapid", *commandEmitState,
            originType == OT_MACHINE ? G53Prefix() : QByteArray());
        templateEngine->RestoreModalState(1, out, *commandEmitState);
    }
    return SendJob(out, 0, 1) == 0;
}

bool Protocol_GCode_Custom::JogA(float a, float feed, float power, int originType)
{
    if (IsBusy() || !IsConnected()) return false;
    if (RefuseMotionWhileLocked()) return false;
    if (SupportsJogCommand() && enableGrblJCommand) {
        const QByteArray line = GrblJogLine(originType, 0, 0, feed, false, 0, a);
        return !line.isEmpty() && SendJob(line, 0, 1) == 0;
    }
    QByteArray out;
    {
        QMutexLocker lock(&engineMutex);
        commandEmitState->Reset();
        templateEngine->RestoreModalState(3, out, *commandEmitState);
        templateEngine->RestoreModalState(originType == OT_RELATIVE ? 2 : 1, out, *commandEmitState);
        if (feed != 0) {
            commandEmitState->SetFeed(feed);
            commandEmitState->SetPower(power);
        }
        commandEmitState->SetValue(GCodeEmitState::Rot, a);
        out += EmitWith(feed != 0 ? "move_cut" : "move_rapid", *commandEmitState,
            originType == OT_MACHINE ? G53Prefix() : QByteArray());
        templateEngine->RestoreModalState(1, out, *commandEmitState);
        templateEngine->EmitBlock(QStringLiteral("end_cmd"), out, *commandEmitState, false);
        if (power != 0) templateEngine->EmitBlock(QStringLiteral("fire_on"), out, *commandEmitState, false);
    }
    return SendJob(out, 0, 1) == 0;
}

bool Protocol_GCode_Custom::JogXYZ(
    const AxisPosition& target, float xyFeed, float zFeed, float power, int originType)
{
    if (originType == OT_RELATIVE) {
        qDebug() << "JogXYZ canceled: only available for OT_MACHINE and OT_WORKPIECE";
        return false;
    }
    if (IsBusy() || !IsConnected()) {
        qDebug() << "JogXYZ canceled: resource unavailable.";
        return false;
    }
    if (RefuseMotionWhileLocked()) return false;
    QByteArray out;
    {
        QMutexLocker lock(&engineMutex);
        commandEmitState->Reset();
        out += UnitsLine(*commandEmitState);
        if (originType == OT_WORKPIECE) {
            templateEngine->EmitBlock(QStringLiteral("work_offset"), out, *jobEmitState, false);
            EndsLine(out);
        }
        templateEngine->RestoreModalState(1, out, *commandEmitState);
        const QByteArray prefix = originType == OT_MACHINE ? G53Prefix() : QByteArray();
        if (target.x.hasValue) commandEmitState->SetValue(GCodeEmitState::X, target.x.value);
        if (target.y.hasValue) commandEmitState->SetValue(GCodeEmitState::Y, target.y.value);
        if (xyFeed != 0) {
            commandEmitState->SetFeed(xyFeed);
            commandEmitState->SetPower(power);
        }
        if (target.x.hasValue || target.y.hasValue)
            out += EmitWith(xyFeed != 0 ? "move_cut" : "move_rapid", *commandEmitState, prefix);
        commandEmitState->Reset();
        if (target.z.hasValue) {
            commandEmitState->SetValue(GCodeEmitState::Z, target.z.value);
            if (zFeed != 0) commandEmitState->SetFeed(zFeed);
            out += EmitWith(zFeed != 0 ? "move_cut" : "move_rapid", *commandEmitState, prefix);
            templateEngine->RestoreModalState(1, out, *commandEmitState);
            templateEngine->EmitBlock(QStringLiteral("end_cmd"), out, *commandEmitState, false);
            if (power != 0)
                templateEngine->EmitBlock(QStringLiteral("fire_on"), out, *commandEmitState, false);
        }
    }
    return SendJob(out, 0, 1) == 0;
}

bool Protocol_GCode_Custom::JogTo(
    float x, float y, float z, float xyFeed, float zFeed, float power, int originType)
{
    // A combined move needs a frame; relative distances go as two jogs.
    if (originType == OT_RELATIVE) return Protocol::JogTo(x, y, z, xyFeed, zFeed, power, originType);
    return JogXYZ(AxisPosition(x, y, z), xyFeed, zFeed, power, originType);
}

float Protocol_GCode_Custom::ClampAxis(int axis, float value) const
{
    if (!device) return value;
    float lo = 0, hi = 0;
    if (axis == 0) {
        const bool positive = device->XRangePositive();
        const float w = device->Width;
        lo = positive ? 0 : 1 - w;
        hi = positive ? w - 1 : 0;
    } else if (axis == 1) {
        const bool positive = device->YRangePositive();
        const float h = device->Height;
        lo = positive ? 0 : 1 - h;
        hi = positive ? h - 1 : 0;
    } else {
        const bool positive = device->ZRangePositive();
        float d = device->Depth;
        if (d <= 0) d = 10000;
        lo = positive ? 0 : -d;
        hi = positive ? d : 0;
    }
    return std::clamp(value, std::min(lo, hi), std::max(lo, hi));
}

AxisPosition Protocol_GCode_Custom::ClampToMachine(const AxisPosition& position, int frame) const
{
    if (!device) {
        qDebug() << "Could not clamp to machine - no device definition.";
        return position;
    }
    const ToolState& tool = theApp.toolModel.state();
    const AxisPosition machineNow = tool.GetPosition(OT_MACHINE);
    AxisPosition m = position;
    if (frame == OT_RELATIVE) {
        for (auto [axis, now] :
            { std::pair { &m.x, &machineNow.x }, { &m.y, &machineNow.y }, { &m.z, &machineNow.z } })
            if (axis->hasValue) axis->value += now->value;
    } else if (frame == OT_WORKPIECE) {
        m = tool.ConvertPosition(position, OT_WORKPIECE, OT_MACHINE);
    }
    AxisPosition::Axis* axes[3] = { &m.x, &m.y, &m.z };
    for (int i = 0; i < 3; ++i)
        if (axes[i]->hasValue) axes[i]->value = std::trunc(ClampAxis(i, axes[i]->value) * 1000.0f) / 1000.0f;
    if (frame == OT_RELATIVE) {
        for (auto [axis, now] :
            { std::pair { &m.x, &machineNow.x }, { &m.y, &machineNow.y }, { &m.z, &machineNow.z } })
            if (axis->hasValue) axis->value -= now->value;
        return m;
    }
    return frame == OT_WORKPIECE ? tool.ConvertPosition(m, OT_MACHINE, OT_WORKPIECE) : m;
}

bool Protocol_GCode_Custom::ContinuousJogStart(char axis, int direction, float feed)
{
    if (RefuseMotionWhileLocked()) return false;
    const bool metric = IsMetricUnits();
    const UnitInfo& units = theApp.designUnits;
    coordinateDecimals = metric ? 2 : 4;
    QByteArray line = "$J=";
    line += metric ? "G21 " : "G20 ";
    if (AllowsG53Jog()) line += "G53";
    line += "G90 ";
    int index = -1;
    char letter = axis;
    if (axis == 'X') {
        letter = xAxisLetter;
        index = 0;
    } else if (axis == 'Y') {
        letter = yAxisLetter;
        index = 1;
    } else if (axis == 'Z') {
        index = 2;
    }
    const float toward = float(direction) * ySign;
    float target = toward * 10000.0f;
    if (index >= 0) {
        target = ClampAxis(index, target);
        // A machine already past the travel's edge (the device's travel is set
        // up the other way round, or it was moved there by hand) would be sent
        // back to that edge: against the pressed direction.
        const AxisPosition now = theApp.toolModel.state().GetPosition(OT_MACHINE);
        const AxisPosition::Axis* held[3] = { &now.x, &now.y, &now.z };
        if (held[index]->hasValue && (target - held[index]->value) * toward < 0) {
            qDebug() << "Jog not sent: the machine is past the travel in the pressed direction";
            return true;
        }
    }
    // The rotary axis has the fourth maximum rate and jogs at the XY speed.
    feed = JogFeed(feed, index >= 0 ? index : 3);
    if (!metric) target /= 25.4f;
    feed *= 60.0f;
    feed = (units.type == 4 || units.type == 5) ? feed / 25.4f : feed * units.distanceScale;
    line += letter + Num(target, coordinateDecimals) + " F" + Num(feed, coordinateDecimals - 1) + '\n';
    jogActive = true;
    SendCommandWithTimeout(line, true);
    return true;
}

bool Protocol_GCode_Custom::ContinuousJogStop()
{
    if (jogActive) {
        jogActive = false;
        SendCommandWithTimeout(QByteArray("\x85\n"), true);
    }
    return true;
}

bool Protocol_GCode_Custom::ZeroAll()
{
    qDebug() << "zero all";
    QByteArray out;
    {
        QMutexLocker lock(&engineMutex);
        commandEmitState->Reset();
        templateEngine->EmitBlock(QStringLiteral("zero_all"), out, *commandEmitState, false);
    }
    return SendJob(out, 0, 1) == 0;
}

QByteArray Protocol_GCode_Custom::ZeroAxisCommand(int axis)
{
    static const char* const blocks[4] = { "zero_all", "zero_x", "zero_y", "zero_z" };
    if (axis < -1 || axis > 2) return QByteArray();
    QByteArray out;
    QMutexLocker lock(&engineMutex);
    commandEmitState->Reset();
    templateEngine->EmitBlock(QString::fromLatin1(blocks[axis + 1]), out, *commandEmitState, false);
    return out;
}

bool Protocol_GCode_Custom::ZeroAxis(int axis)
{
    qDebug() << "zero " << axis;
    if (axis < -1 || axis > 2) return false;
    return SendJob(ZeroAxisCommand(axis), 0, 1) == 0;
}

bool Protocol_GCode_Custom::OverrideWorkpieceZero(int axis, float value)
{
    qDebug() << "OverrideWorkpieceZero " << axis << value;
    QByteArray text = "G10 L2 P0 ";
    if (axis >= 0 && axis <= 2) text += "XYZ"[axis];
    text += QByteArray::number(double(value), 'g', 6);
    return SendJob(text, 0, 1) == 0;
}

bool Protocol_GCode_Custom::HomeAxis(int axis, float feed)
{
    static const char* const blocks[3] = { "home_x", "home_y", "home_z" };
    if (axis < 0 || axis > 2) return false;
    QByteArray out;
    {
        QMutexLocker lock(&engineMutex);
        if (!templateEngine->HasBlock(QString::fromLatin1(blocks[axis]))) return false;
        commandEmitState->SetFeed(feed);
        templateEngine->EmitBlock(QString::fromLatin1(blocks[axis]), out, *commandEmitState, true);
    }
    if (!EndsLine(out)) return false;
    return SendCommandWithTimeout(out, false);
}

bool Protocol_GCode_Custom::Home(float feed)
{
    QByteArray out;
    {
        QMutexLocker lock(&engineMutex);
        if (!templateEngine->HasBlock(QStringLiteral("home"))) return false;
        commandEmitState->SetFeed(feed);
        templateEngine->EmitBlock(QStringLiteral("home"), out, *commandEmitState, true);
    }
    if (!EndsLine(out)) return false;
    // Grbl would only answer error:5.
    if (ReportsHomingOff()) return false;
    if (Protocol_GCode_Thread* t = Thread(); t && device) {
        bool detected = false, disabled = false;
        ReadJsonBool(device->Settings, key("DeviceOriginDetected"), detected);
        ReadJsonBool(device->Settings, key("DisableOriginDetection"), disabled);
        if (!detected) {
            t->originCheckDisabled = disabled;
            t->originCheckPending = true;
        }
    }
    // Handed over, not waited for: a homing cycle takes long, and Stop must
    // act at once meanwhile. Its outcome comes as the controller's reply.
    return SendCommandWithTimeout(out, false);
}

bool Protocol_GCode_Custom::AutoFocus(float feed)
{
    if (IsBusy() || !IsConnected()) return false;
    if (RefuseMotionWhileLocked()) return false;
    PrepareAutoFocus();
    QByteArray out;
    {
        QMutexLocker lock(&engineMutex);
        commandEmitState->SetFeed(feed);
        templateEngine->EmitBlock(QStringLiteral("focus_z"), out, *commandEmitState, true);
    }
    if (!EndsLine(out)) return false;
    return SendCommandWithTimeout(out, false);
}

bool Protocol_GCode_Custom::SetUserOrigin(int frame)
{
    if (IsBusy() || !IsConnected() || (frame != OT_MACHINE && frame != OT_WORKPIECE) || !QueryPosition())
        return false;
    const AxisPosition p = theApp.toolModel.state().GetPosition(frame);
    userOriginX = p.x.hasValue ? p.x.value : 0.0f;
    userOriginY = p.y.hasValue ? p.y.value : 0.0f;
    if (device) {
        WriteJsonFloat(device->Settings, key("UserOriginX"), userOriginX);
        WriteJsonFloat(device->Settings, key("UserOriginY"), userOriginY);
    }
    return true;
}

bool Protocol_GCode_Custom::ClearUserOrigin()
{
    userOriginX = userOriginY = 0;
    if (device) {
        WriteJsonFloat(device->Settings, key("UserOriginX"), 0);
        WriteJsonFloat(device->Settings, key("UserOriginY"), 0);
    }
    return true;
}

bool Protocol_GCode_Custom::SetFinishPosition()
{
    if (IsBusy() || !IsConnected()) return false;
    float x = 0, y = 0;
    if (!GetPositionXY(x, y)) return false;
    const float w = device ? device->Width : 0.0f;
    const float h = device ? device->Height : 0.0f;
    if (x < 0 || x > w || y < 0 || y > h) {
        const QString title
            = QCoreApplication::translate("CoreGui/laser/protocol_gcode_custom", "Coordinate out of bounds");
        const QString text = QCoreApplication::translate("CoreGui/laser/protocol_gcode_custom",
            "The current position (%1 x, %2 y) is outside the workspace.  Are you sure?")
                                 .arg(double(x))
                                 .arg(double(y));
        if (!askYesNo || !askYesNo(title, text)) return false;
    }
    userFinishX = x;
    userFinishY = y;
    enableUserFinish = true;
    if (device) {
        WriteJsonBool(device->Settings, key("EnableUserFinish"), true);
        WriteJsonFloat(device->Settings, key("UserFinishX"), x);
        WriteJsonFloat(device->Settings, key("UserFinishY"), y);
    }
    return true;
}

bool Protocol_GCode_Custom::GetPosition(float& x, float& y, float& z, bool& zValid, float& a, bool& aValid)
{
    if (!IsConnected()) return false;
    const QByteArray command = GetPositionCommand();
    Protocol_GCode_Thread* t = Thread();
    if (t && t->IsRealtimeCommand(command)) {
        const int interval = connection ? std::max(1, connection->GetPollInterval()) : 200;
        const int timeout = connection ? connection->GetReplyTimeout() : 1000;
        const int tries = std::max(1, timeout / interval);
        std::shared_future<bool> reply = t->PositionSignal().Take();
        bool seen = false;
        for (int i = 0; i < tries && !seen; ++i) {
            t->QueueRealtime(command.left(1));
            seen = reply.wait_for(std::chrono::milliseconds(interval)) == std::future_status::ready;
        }
        if (!seen) return false;
    } else if (IsBusy() || !SendCommandWithTimeout(command, true)) {
        return false;
    }
    ReadReportedPosition(OT_MACHINE, x, y, z, zValid, a, aValid);
    return true;
}

void Protocol_GCode_Custom::ReadReportedPosition(
    int frame, float& x, float& y, float& z, bool& zValid, float& a, bool& aValid)
{
    const AxisPosition p = theApp.toolModel.state().GetPosition(frame);
    x = p.x.hasValue ? p.x.value : 0.0f;
    y = p.y.hasValue ? p.y.value : 0.0f;
    z = p.z.value;
    zValid = p.z.hasValue;
    a = p.u.value;
    aValid = p.u.hasValue;
}
