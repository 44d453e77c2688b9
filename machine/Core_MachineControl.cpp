#include "machine/Core_MachineControl.h"

#include "CoreGui/laser/ProbeEntries.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "CoreGui/laser/ZeroZSequence.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "project/Project.h"

#include <QDebug>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

ToolSettings& settings()
{
    return theApp.toolModel.settings();
}

ToolState& state()
{
    return theApp.toolModel.state();
}

// The spindle value every move carries: the speed while the spindle is requested.
float spindleValue()
{
    return settings().spindleEnabled() ? settings().spindleSpeed() : 0.0f;
}

bool ready(Protocol* protocol)
{
    return protocol && protocol->IsConnected();
}

bool readyAndIdle(Protocol* protocol)
{
    return protocol && !protocol->IsBusy() && protocol->IsConnected();
}

// Below this a step does not move the machine at all.
constexpr float kZeroDistance = 0.0001f;

} // namespace

float JogModifierFactor(int index)
{
    switch (index) {
    case 1:
        return 5.0f;
    case 2:
        return 0.2f;
    case 3:
        return 0.1f;
    case 4:
        return 0.02f;
    default:
        return 1.0f;
    }
}

bool IsJobStreaming(Protocol* protocol)
{
    auto* gcode = dynamic_cast<Protocol_GCode_Base*>(protocol);
    return gcode && gcode->IsBusy() && gcode->GetJobProgress() >= 0.0f && !gcode->frameRun;
}

Core_MachineControl::Core_MachineControl(QObject* parent)
    : QObject(parent)
{
    // The probe entries ask the application's machine control, whichever
    // object that is when they run; without one the machine is not ready.
    SetProbeReadyCheck([] { return TheMachineControl && TheMachineControl->CheckMachineReady(); });
}

Core_MachineControl::~Core_MachineControl()
{
    if (TheMachineControl == this) TheMachineControl = nullptr;
}

float Core_MachineControl::jogModifierScale(int index)
{
    return JogModifierFactor(index);
}

float Core_MachineControl::ApplyJogModifiers(float step) const
{
    const Qt::KeyboardModifiers held
        = keyboardModifiers ? keyboardModifiers() : QGuiApplication::queryKeyboardModifiers();
    const bool ctrl = held.testFlag(Qt::ControlModifier);
    const bool shift = held.testFlag(Qt::ShiftModifier);
    int index = 0;
    if (ctrl && shift)
        index = 3;
    else if (ctrl)
        index = 2;
    else if (shift)
        index = 1;
    else if (held.testFlag(Qt::AltModifier))
        index = 4;
    return step * JogModifierFactor(index);
}

bool Core_MachineControl::isZeroDistance(float a, float b)
{
    // A NaN step fails both tests and counts as zero too.
    if (std::fabs(a) >= kZeroDistance || std::fabs(b) >= kZeroDistance) return false;
    const QString title = tr("Move distance is zero");
    const QString text = tr("You have entered a zero move distance");
    if (showCritical)
        showCritical(title, text);
    else
        qWarning() << title;
    return true;
}

bool Core_MachineControl::jogTarget(
    Protocol& protocol, const AxisPosition& offset, const char* failure, AxisPosition& target, int& frame)
{
    frame = protocol.NeedsPositionBeforeJog();
    if (frame != OT_RELATIVE && !QueryPos_clicked()) {
        qDebug() << failure;
        return false;
    }
    target = state().ConvertPosition(offset, OT_RELATIVE, frame);
    return true;
}

void Core_MachineControl::JogXY(float dx, float dy, bool useModifiers)
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol)) {
        qDebug() << "Core_MachineControl::JogXY Aborted: no protocol or protocol not ready";
        return;
    }
    float step = settings().xyJogDistance();
    if (useModifiers) step = ApplyJogModifiers(step);
    float x = step * dx;
    float y = step * dy;
    if (const Preferences* preferences = theApp.preferences) {
        if (preferences->mirrorX) x = -x;
        if (preferences->mirrorY) y = -y;
    }
    if (isZeroDistance(x, y)) return;
    AxisPosition target;
    int frame = OT_RELATIVE;
    if (!jogTarget(
            *protocol, AxisPosition(x, y), "JogXY aborted - cannot query current position.", target, frame))
        return;
    if (!protocol->JogXY(target.x.value, target.y.value, settings().xyJogSpeed(), spindleValue(), frame))
        qDebug() << "Core_MachineControl::JogXY failed: Protocol::JogXY failed";
    protocol->InvalidatePosition();
}

void Core_MachineControl::JogZ(float dz, bool useModifiers)
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol)) {
        qDebug() << "Core_MachineControl::JogZ Aborted: no protocol or protocol not ready";
        return;
    }
    float step = settings().zJogDistance() * dz;
    if (protocol->IsZInverted()) step = -step;
    if (useModifiers) step = ApplyJogModifiers(step);
    if (isZeroDistance(step, 0.0f)) return;
    AxisPosition offset;
    offset.z = { step, true };
    AxisPosition target;
    int frame = OT_RELATIVE;
    if (!jogTarget(*protocol, offset, "JogZ aborted - cannot query current position.", target, frame)) return;
    if (!protocol->JogZ(target.z.value, settings().zJogSpeed(), spindleValue(), frame))
        qDebug() << "Core_MachineControl::JogZ failed: Protocol::JogZ failed";
    protocol->InvalidatePosition();
}

void Core_MachineControl::JogA(float da)
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol)) {
        qDebug() << "Core_MachineControl::JogA Aborted: no protocol or protocol not ready";
        return;
    }
    const float step = ApplyJogModifiers(std::fabs(settings().xyJogDistance()) * da);
    if (isZeroDistance(step, 0.0f)) return;
    AxisPosition offset;
    offset.u = { step, true };
    AxisPosition target;
    int frame = OT_RELATIVE;
    if (!jogTarget(*protocol, offset, "JogA aborted - cannot query current position.", target, frame)) return;
    if (!protocol->JogA(target.u.value, settings().xyJogSpeed(), spindleValue(), frame))
        qDebug() << "Core_MachineControl::JogA failed: Protocol::JogA failed";
    protocol->InvalidatePosition();
}

bool Core_MachineControl::continuousFor(Protocol& protocol, Axes axes) const
{
    if (!settings().continuousJog()) return false;
    switch (axes) {
    case Axes::XY:
        return protocol.SupportsContinuousJogXY();
    case Axes::Z:
        return protocol.SupportsContinuousJogZ();
    case Axes::A:
        return protocol.SupportsContinuousJogA();
    }
    return false;
}

namespace {

// Speed of a press-and-hold jog: Z has its own, A shares the XY speed.
float jogSpeed(char axis)
{
    return axis == 'Z' ? settings().zJogSpeed() : settings().xyJogSpeed();
}

} // namespace

void Core_MachineControl::pressed(char axis, int direction)
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol)) return;
    const Axes axes = axis == 'Z' ? Axes::Z : axis == 'A' ? Axes::A : Axes::XY;
    if (!continuousFor(*protocol, axes)) return;
    // A controller that cannot hold-jog the rotary axis still gets one step.
    if (!protocol->ContinuousJogStart(axis, direction, jogSpeed(axis)) && axes == Axes::A)
        JogA(float(direction));
}

void Core_MachineControl::released(char axis, int direction)
{
    Q_UNUSED(direction);
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol)) return;
    const Axes axes = axis == 'Z' ? Axes::Z : axis == 'A' ? Axes::A : Axes::XY;
    if (!continuousFor(*protocol, axes)) return;
    protocol->ContinuousJogStop();
    QueryPos_clicked();
}

void Core_MachineControl::clickedXY(float dx, float dy, bool useModifiers)
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol) || continuousFor(*protocol, Axes::XY)) return;
    JogXY(dx, dy, useModifiers);
}

void Core_MachineControl::clickedZ(int direction)
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol) || continuousFor(*protocol, Axes::Z)) return;
    if (protocol->SupportsZJog()) JogZ(float(direction), true);
}

void Core_MachineControl::clickedA(int direction)
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol) || continuousFor(*protocol, Axes::A)) return;
    if (protocol->SupportsAJog()) JogA(float(direction));
}

void Core_MachineControl::JogXPos_pressed()
{
    pressed('X', 1);
}

void Core_MachineControl::JogXNeg_pressed()
{
    pressed('X', -1);
}

void Core_MachineControl::JogYPos_pressed()
{
    pressed('Y', 1);
}

void Core_MachineControl::JogYNeg_pressed()
{
    pressed('Y', -1);
}

void Core_MachineControl::JogXPos_clicked()
{
    clickedXY(1, 0, true);
}

void Core_MachineControl::JogXNeg_clicked()
{
    clickedXY(-1, 0, true);
}

void Core_MachineControl::JogYPos_clicked()
{
    clickedXY(0, 1, true);
}

void Core_MachineControl::JogYNeg_clicked()
{
    clickedXY(0, -1, true);
}

void Core_MachineControl::JogXPos_released()
{
    released('X', 1);
}

void Core_MachineControl::JogXNeg_released()
{
    released('X', -1);
}

void Core_MachineControl::JogYPos_released()
{
    released('Y', 1);
}

void Core_MachineControl::JogYNeg_released()
{
    released('Y', -1);
}

void Core_MachineControl::JogZPos_pressed()
{
    pressed('Z', 1);
}

void Core_MachineControl::JogZNeg_pressed()
{
    pressed('Z', -1);
}

void Core_MachineControl::JogAPos_pressed()
{
    pressed('A', 1);
}

void Core_MachineControl::JogANeg_pressed()
{
    pressed('A', -1);
}

void Core_MachineControl::JogZPos_clicked()
{
    clickedZ(1);
}

void Core_MachineControl::JogZNeg_clicked()
{
    clickedZ(-1);
}

void Core_MachineControl::JogAPos_clicked()
{
    clickedA(1);
}

void Core_MachineControl::JogANeg_clicked()
{
    clickedA(-1);
}

void Core_MachineControl::JogZPos_released()
{
    released('Z', 1);
}

void Core_MachineControl::JogZNeg_released()
{
    released('Z', -1);
}

void Core_MachineControl::JogAPos_released()
{
    released('A', 1);
}

void Core_MachineControl::JogANeg_released()
{
    released('A', -1);
}

// The diagonals step by the plain distance: a modifier held for the pad's
// arrows does not scale them.
void Core_MachineControl::JogXNegYPos_clicked()
{
    clickedXY(-1, 1, false);
}

void Core_MachineControl::JogXPosYPos_clicked()
{
    clickedXY(1, 1, false);
}

void Core_MachineControl::JogXPosYNeg_clicked()
{
    clickedXY(1, -1, false);
}

void Core_MachineControl::JogXNegYNeg_clicked()
{
    clickedXY(-1, -1, false);
}

void Core_MachineControl::ContinuousJog_clicked(bool toggled)
{
    settings().setContinuousJog(toggled, this);
}

void Core_MachineControl::FireOffIfOn()
{
    Protocol* protocol = theApp.protocol;
    if (!protocol || !protocol->CanFire()) return;
    // The test fire sets only the reported state, a tool request only the
    // request until the controller took it: either means the beam is on.
    const bool requested = settings().spindleEnabled();
    const bool firing = state().spindleOn();
    if (!requested && !firing) return;
    settings().setSpindleEnabled(false, this);
    if (firing) {
        state().setSpindleOn(false, this);
        state().setToolLevel(0.0f, this);
    }
    protocol->SendRawCommand(protocol->FireOffCommand(), true);
}

void Core_MachineControl::ZeroAxis(int axis)
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol) || !protocol->CanZeroAxis(axis)) return;
    FireOffIfOn();
    auto* custom
        = axis == 2 && protocol->SupportsProbing() ? dynamic_cast<Protocol_GCode_Custom*>(protocol) : nullptr;
    if (!custom) {
        protocol->ZeroAxis(axis);
        if (axis == 2) {
            if (protocol->SupportsProbing()) state().Reset(nullptr);
            state().SetFlagA(true);
        }
        protocol->InvalidatePosition();
        return;
    }
    if (zeroZ) {
        qDebug() << "Zero Z ignored: the one before has not ended";
        return;
    }
    // Not counted as set until the controller has confirmed the zero; the
    // probe contacts and the measured tool length do not hold past it.
    state().Reset(nullptr);
    auto* run = new ZeroZSequence(*custom, zeroZStallMs, this);
    zeroZ = run;
    connect(run, &ZeroZSequence::finished, this, [this, run](ZeroZSequence::Outcome outcome) {
        zeroZ = nullptr;
        run->deleteLater();
        reportZeroZ(outcome);
    });
    run->Start();
}

void Core_MachineControl::reportZeroZ(ZeroZSequence::Outcome outcome)
{
    using Outcome = ZeroZSequence::Outcome;
    state().Reset(nullptr);
    // Not set, the Z zero is not counted as set, so a job start asks for it again.
    state().SetFlagA(outcome == Outcome::Set);
    if (outcome != Outcome::Set) {
        QString title, text;
        switch (outcome) {
        case Outcome::OffsetNotCleared:
            title = tr("Tool length offset not cleared");
            text
                = tr("The controller was busy or refused it, so the tool length offset was not cleared and Z "
                     "zero was not set. Set Z zero again before you start a job.");
            break;
        case Outcome::OffsetUnconfirmed:
            title = tr("Tool length offset not confirmed");
            text = tr(
                "The controller has not yet answered the command that clears the tool length offset: it "
                "may have cleared the offset already or clear it later, and the work Z then moves by the "
                "offset. Z zero was not set. Set Z zero again before you start a job.");
            break;
        case Outcome::ZeroNotSet:
            title = tr("Z zero not set");
            text = tr(
                "The tool length offset was cleared, but the controller was busy or refused it, so Z zero "
                "was not set. Set Z zero again before you start a job.");
            break;
        case Outcome::NotAnswering:
            title = tr("Z zero not set");
            text = tr("The controller does not answer, so nothing was sent and Z zero was not set. Set Z "
                      "zero once it answers again.");
            break;
        case Outcome::ZeroUnconfirmed:
            title = tr("Z zero not confirmed");
            text = tr(
                "The tool length offset was cleared, but the controller has not yet answered the command "
                "that sets Z zero: it may have set it already or set it later. Set Z zero again before you "
                "start a job.");
            break;
        default:
            title = tr("Zero Z did not finish");
            text = tr(
                "Zero Z was stopped or ended before the controller confirmed it, so Z zero may not be set "
                "and the tool length offset may have changed. Set Z zero again before you start a job.");
            break;
        }
        if (showLateCritical)
            showLateCritical(title, text);
        else if (showCritical)
            showCritical(title, text);
        else
            qWarning() << title;
    }
    if (Protocol* protocol = theApp.protocol) protocol->InvalidatePosition();
}

void Core_MachineControl::SetWorkpieceZero(int axis, float value)
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol)) return;
    FireOffIfOn();
    protocol->OverrideWorkpieceZero(axis, value);
    if (axis == 2) state().SetFlagA(true);
    protocol->InvalidatePosition();
}

bool Core_MachineControl::SetLaserPosition(const QPointF& target)
{
    sendLaserEvent(LE_MACHINE_MOVED);
    Protocol* protocol = theApp.protocol;
    if (!protocol) {
        qDebug() << "Cannot SetLaserPosition: No Protocol";
        return false;
    }
    if (!theApp.currentDevice) {
        qDebug() << "Cannot SetLaserPosition: No Device Definition";
        return false;
    }
    const WorkArea& area = theApp.workArea;
    // The stock in work coordinates: shifted by the project origin's place on
    // it, so that every point of the stock reaches the machine unchanged.
    const Point2 origin = theApp.project ? theApp.project->GetOriginOffset() : Point2();
    const double lowX = area.deviceOrigin.x() - double(origin.x);
    const double lowY = area.deviceOrigin.y() - double(origin.y);
    // max after min: an empty stock leaves the point on the origin.
    const double x = std::max(lowX, std::min(target.x(), lowX + double(area.stockSize.width)));
    const double y = std::max(lowY, std::min(target.y(), lowY + double(area.stockSize.height)));
    if (!protocol->JogXY(float(x), float(y), settings().xyJogSpeed(), spindleValue(), OT_WORKPIECE)) {
        qDebug() << "Cannot SetLaserPosition: Protocol::JogXY failed.";
        return false;
    }
    return true;
}

void Core_MachineControl::ZeroX_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol)) return;
    FireOffIfOn();
    protocol->ZeroAxis(0);
    protocol->InvalidatePosition();
}

void Core_MachineControl::ZeroY_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol)) return;
    FireOffIfOn();
    protocol->ZeroAxis(1);
    protocol->InvalidatePosition();
}

void Core_MachineControl::ZeroZ_clicked()
{
    ZeroAxis(2);
}

void Core_MachineControl::ZeroAll_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol)) return;
    FireOffIfOn();
    protocol->ZeroAll();
    state().SetFlagA(true);
    protocol->InvalidatePosition();
}

void Core_MachineControl::HomeX_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol)) return;
    FireOffIfOn();
    protocol->HomeAxis(0, settings().xyJogSpeed());
}

void Core_MachineControl::HomeY_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol)) return;
    FireOffIfOn();
    protocol->HomeAxis(1, settings().xyJogSpeed());
}

void Core_MachineControl::HomeZ_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol)) return;
    FireOffIfOn();
    protocol->HomeAxis(2, settings().zJogSpeed());
}

void Core_MachineControl::HomeXY_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!ready(protocol)) return;
    FireOffIfOn();
    protocol->Home(settings().xyJogSpeed());
}

void Core_MachineControl::GoToPos_clicked(ToolPosition& position, OriginType origin)
{
    if (origin == OT_RELATIVE) {
        qDebug() << "GoToPos canceled: Relative target provided.";
        return;
    }
    Protocol* protocol = theApp.protocol;
    if (!protocol) {
        qDebug() << "GoToPos canceled: Null protocol provided.";
        return;
    }
    if (origin == OT_MACHINE && !protocol->SupportsG53()) {
        // The same point, written in the frame the controller can take.
        position = state().ConvertPosition(position, OT_MACHINE, OT_WORKPIECE);
        origin = OT_WORKPIECE;
    }
    if (!position.x.hasValue && !position.y.hasValue && !position.z.hasValue) {
        qDebug() << "GoToPos canceled: No x, y, or z position provided.";
        return;
    }
    if (!protocol->JogXYZ(position, settings().xyJogSpeed(), settings().zJogSpeed(), spindleValue(), origin))
        qDebug() << "GoToPos failed: Protocol::JogXYZ failed";
}

bool Core_MachineControl::QueryPos_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!protocol) {
        qDebug() << "Cannot query positions: No protocol.";
        return false;
    }
    if (!protocol->QueryPosition()) {
        qDebug() << "Failed to get positions from protocol.";
        return false;
    }
    return true;
}

bool Core_MachineControl::QueryMachinePosition(int frame, AxisPosition& position)
{
    const bool queried = QueryPos_clicked();
    position = state().GetPosition(frame);
    return queried;
}

bool Core_MachineControl::CheckMachineReady()
{
    Protocol* protocol = theApp.protocol;
    if (!protocol) {
        qDebug() << "Machine not ready - no protocol.";
        return false;
    }
    if (protocol->IsBusy()) {
        qDebug() << "Machine not ready - serial port busy.";
        return false;
    }
    if (!protocol->IsConnected()) {
        qDebug() << "Machine not ready - cannot send command.";
        return false;
    }
    if (!QueryPos_clicked()) {
        qDebug() << "Machine not ready - failed to query position";
        return false;
    }
    return true;
}

void Core_MachineControl::SetOrigin_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!protocol || !protocol->CanSetUserOrigin() || !readyAndIdle(protocol)) return;
    protocol->SetUserOrigin(OT_MACHINE);
    protocol->InvalidatePosition();
}

void Core_MachineControl::ClearOrigin_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!protocol || !protocol->CanSetUserOrigin() || !readyAndIdle(protocol)) return;
    protocol->ClearUserOrigin();
    protocol->InvalidatePosition();
}

void Core_MachineControl::SetFinishPos_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!protocol || !protocol->CanSetFinishPosition() || !readyAndIdle(protocol)) return;
    protocol->SetFinishPosition();
}

void Core_MachineControl::GoToUserOrigin()
{
    Protocol* protocol = theApp.protocol;
    if (!protocol || !protocol->CanGoToUserOrigin() || !readyAndIdle(protocol)) return;
    float origin[2] = { 0.0f, 0.0f };
    if (protocol->GetUserOrigin(origin)) SetLaserPosition(QPointF(origin[0], origin[1]));
}

void Core_MachineControl::Fire_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!readyAndIdle(protocol)) return;
    QByteArray command;
    if (state().spindleOn()) {
        state().setSpindleOn(false, this);
        state().setToolLevel(0.0f, this);
        command = protocol->FireOffCommand();
    } else if (protocol->CanFire() && theApp.currentDevice) {
        float power = 0.0f;
        ReadJsonFloat(theApp.currentDevice->Settings, QLatin1StringView("LaserFire_Power"), power);
        state().setSpindleOn(true, this);
        state().setToolLevel(power, this);
        command = protocol->FireOnCommand(power);
    }
    if (!command.isEmpty()) protocol->SendRawCommand(command, false);
}

void Core_MachineControl::ToolEnable_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!readyAndIdle(protocol)) return;
    QByteArray command;
    if (state().spindleOn()) {
        settings().setSpindleEnabled(false, this);
        command = protocol->ToolOffCommand();
    } else {
        settings().setSpindleEnabled(true, this);
        command = protocol->ToolOnCommand(settings().spindleSpeed());
    }
    if (!command.isEmpty() && protocol->SendRawCommand(command, false))
        state().setSpindleOn(settings().spindleEnabled(), this);
}

void Core_MachineControl::ToolDisable_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!readyAndIdle(protocol)) return;
    settings().setSpindleEnabled(false, this);
    const QByteArray command = protocol->ToolOffCommand();
    if (!command.isEmpty() && protocol->SendRawCommand(command, false))
        state().setSpindleOn(settings().spindleEnabled(), this);
}

void Core_MachineControl::showMissingCommand(const QString& text)
{
    // Not translated: the texts name the device settings' own terms.
    const QString title = QStringLiteral("Missing G-code command");
    if (showWarning)
        showWarning(title, text);
    else
        qWarning() << title << text;
}

void Core_MachineControl::Coolant_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!readyAndIdle(protocol)) return;
    const bool on = !state().coolantOn();
    settings().setCoolantEnabled(on, this);
    const QByteArray command = on ? protocol->CoolantOnCommand() : protocol->CoolantOffCommand();
    if (command.isEmpty()) {
        showMissingCommand(
            QStringLiteral("The command to modify the coolant state is not defined in the device settings."));
        return;
    }
    if (protocol->SendRawCommand(command, false)) state().setCoolantOn(settings().coolantEnabled(), this);
}

void Core_MachineControl::CoolantStop_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!readyAndIdle(protocol)) return;
    const QByteArray command = protocol->CoolantOffCommand();
    settings().setCoolantEnabled(false, this);
    if (!command.isEmpty() && protocol->SendRawCommand(command, false))
        state().setCoolantOn(settings().coolantEnabled(), this);
}

void Core_MachineControl::Vacuum_clicked()
{
    if (!CheckMachineReady()) return;
    Protocol* protocol = theApp.protocol;
    const bool on = !state().vacuumOn();
    settings().setVacuumEnabled(on, this);
    const QByteArray command = on ? protocol->VacuumOnCommand() : protocol->VacuumOffCommand();
    if (command.isEmpty()) {
        showMissingCommand(
            QStringLiteral("The command to modify the vacuum state is not defined in the device settings."));
        return;
    }
    if (protocol->SendRawCommand(command, false)) state().setVacuumOn(settings().vacuumEnabled(), this);
}

void Core_MachineControl::VacuumStop_clicked()
{
    if (!CheckMachineReady()) return;
    Protocol* protocol = theApp.protocol;
    const QByteArray command = protocol->VacuumOffCommand();
    settings().setVacuumEnabled(false, this);
    if (!command.isEmpty() && protocol->SendRawCommand(command, false))
        state().setVacuumOn(settings().vacuumEnabled(), this);
}

// During a job the output buttons send the controller's realtime toggles,
// which only the Grbl family has; otherwise they are the plain toggles.
void Core_MachineControl::OverrideSpindle_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!protocol) return;
    if (!protocol->IsBusy())
        ToolEnable_clicked();
    else if (protocol->IsGrblFamily())
        protocol->ToggleSpindleOverride();
}

void Core_MachineControl::OverrideCoolant_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!protocol) return;
    if (!protocol->IsBusy())
        Coolant_clicked();
    else if (protocol->IsGrblFamily())
        protocol->ToggleCoolantOverride();
}

void Core_MachineControl::OverrideVacuum_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!protocol) return;
    if (!protocol->IsBusy())
        Vacuum_clicked();
    else if (protocol->IsGrblFamily())
        protocol->ToggleVacuumOverride();
}

void Core_MachineControl::Focus_clicked()
{
    Protocol* protocol = theApp.protocol;
    if (!protocol) {
        qDebug() << "Focus Z canceled: Null protocol provided.";
        return;
    }
    if (protocol->SupportsZJog() && protocol->SupportsAutoFocus())
        protocol->AutoFocus(settings().zJogSpeed());
    else
        qDebug() << "Focus Z canceled: unsupported by protocol.";
}

void Core_MachineControl::stepOverride(int code, bool power)
{
    Protocol* protocol = theApp.protocol;
    if (!protocol || !protocol->IsGrblFamily()) {
        qDebug() << "Device does not support override";
        return;
    }
    std::atomic<int>& stored = power ? m_powerOverride : m_speedOverride;
    const char* failure = power ? "failed to set power override" : "failed to set speed override";
    int percent = stored.load();
    switch (code) {
    case 0:
        percent = 100;
        break;
    case 1:
        percent += 1;
        break;
    case 2:
        percent += 10;
        break;
    case -1:
        percent -= 1;
        break;
    case -2:
        percent -= 10;
        break;
    default:
        break;
    }
    // The controller clamps at its own limits; a step past them is not sent,
    // so the stored value keeps mirroring the controller.
    if (code != 0 && (percent < 10 || percent > 200)) {
        qDebug() << failure;
        return;
    }
    if (!(power ? protocol->OverridePower(code) : protocol->OverrideFeed(code))) {
        qDebug() << failure;
        return;
    }
    stored = percent;
    if (power)
        emit powerOverridePercentUpdated(percent);
    else
        emit speedOverridePercentUpdated(percent);
}

void Core_MachineControl::OverridePower_clicked(int code)
{
    stepOverride(code, true);
}

void Core_MachineControl::OverrideSpeed_clicked(int code)
{
    stepOverride(code, false);
}

void Core_MachineControl::ResetOverridePercents()
{
    m_speedOverride = 100;
    m_powerOverride = 100;
    // Queued even on this object's own thread: receivers are widgets, and the
    // caller is usually the stream thread finishing a job.
    QMetaObject::invokeMethod(
        this,
        [this] {
            emit speedOverridePercentUpdated(speedOverridePercent());
            emit powerOverridePercentUpdated(powerOverridePercent());
        },
        Qt::QueuedConnection);
}

int Core_MachineControl::probeMove(
    const cncProbeDef& probe, char axis, float direction, const AxisPosition& start)
{
    Protocol* protocol = theApp.protocol;
    auto* custom = qobject_cast<Protocol_GCode_Custom*>(protocol);
    if (!custom || !protocol->SupportsProbing()) return 5;
    if (!CheckMachineReady()) return 3;
    return custom->ProbeMove(probe, axis, direction, start);
}

int Core_MachineControl::ProbeXNeg(const cncProbeDef& probe, const AxisPosition& start)
{
    return probeMove(probe, 'x', -1, start);
}

int Core_MachineControl::ProbeXPos(const cncProbeDef& probe, const AxisPosition& start)
{
    return probeMove(probe, 'x', +1, start);
}

int Core_MachineControl::ProbeYNeg(const cncProbeDef& probe, const AxisPosition& start)
{
    return probeMove(probe, 'y', -1, start);
}

int Core_MachineControl::ProbeYPos(const cncProbeDef& probe, const AxisPosition& start)
{
    return probeMove(probe, 'y', +1, start);
}

int Core_MachineControl::ProbeZ(const cncProbeDef& probe, const AxisPosition& start)
{
    return probeMove(probe, 'z', -1, start);
}

int Core_MachineControl::ProbeToolLength(const std::function<bool()>& keepGoing)
{
    Protocol* protocol = theApp.protocol;
    auto* custom = qobject_cast<Protocol_GCode_Custom*>(protocol);
    if (!custom || !protocol->SupportsProbing()) return 5;
    if (!CheckMachineReady()) return 3;
    return custom->TLOMove(keepGoing);
}

bool Core_MachineControl::EditProbeLibrary(QWidget* parent)
{
    if (!probeLibraryEditor) {
        qDebug() << "Core_MachineControl::EditProbeLibrary: no probe library dialog.";
        return false;
    }
    return probeLibraryEditor(parent);
}
