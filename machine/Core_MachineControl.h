#pragma once

#include "CoreGui/laser/ZeroZSequence.h"
#include "core/AxisPosition.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <atomic>
#include <functional>

class Protocol;
class QWidget;
class cncProbeDef;

// The one object through which panels, tools, the probing wizard and the REST
// bridge drive the connected machine directly: jogs, homing, zeroing, go-to
// moves, the user origin, outputs, overrides and focus. It keeps no machine
// state but the two override percentages: every operation reads the current
// protocol, the tool model and the preferences of the application context and
// turns the request into protocol calls.
//
// The slots, in this order, are the table that connections by name and the
// REST bridge's queued calls rely on: add no slot without need, and put other
// operations outside the slot sections. Each operation checks for a protocol
// (and where it sends, a live and idle one); a failed check only logs on the
// debug channel. The only messages the user sees are the zero-distance jog,
// a Z zero the controller did not confirm, and the missing coolant and vacuum
// commands, shown through showCritical and showWarning.
//
// GUI thread, except ResetOverridePercents and the two percentage readers.
class Core_MachineControl : public QObject
{
    Q_OBJECT

public:
    explicit Core_MachineControl(QObject* parent = nullptr);
    ~Core_MachineControl() override;

    // Step jogs; dx and dy are -1, 0 or +1. With useModifiers the keyboard
    // modifiers held at that moment scale the step.
    void JogXY(float dx, float dy, bool useModifiers);
    void JogZ(float dz, bool useModifiers);
    // The rotary axis steps by the XY distance, always scaled by the modifiers.
    void JogA(float da);

    // A protocol that is idle, connected and answers a position query.
    bool CheckMachineReady();
    // Queries the position, then copies the tool state's position of the
    // frame (1 machine, 2 work) whatever the query answered.
    bool QueryMachinePosition(int frame, AxisPosition& position);
    // A test fire that is on goes off before anything moves the machine.
    void FireOffIfOn();
    float ApplyJogModifiers(float step) const;
    // The factor of a jog modifier index (JogModifierFactor).
    static float jogModifierScale(int index);

    // Work zero at the current position; for Z on a probing protocol the
    // tool-length offset is cleared with it. On a custom G-code protocol
    // that Z zero runs on after the call returns, and its outcome is shown
    // when it ends (see ZeroZSequence).
    void ZeroAxis(int axis);
    // A Z zero still runs; a second one meanwhile is ignored.
    bool ZeroZPending() const { return !zeroZ.isNull(); }
    // How long the Z zero waits for what runs, and for each of its replies.
    int zeroZStallMs = 3000;
    // Writes one axis (0 X, 1 Y, 2 Z) of the work offset.
    void SetWorkpieceZero(int axis, float value);
    // Moves the head to a point in work coordinates, kept within the stock
    // measured from the device origin and shifted by the project origin's
    // place on the stock; true when the protocol took the move.
    bool SetLaserPosition(const QPointF& target);

    // The probing wizard's jobs. Results: 0 sent (the tool length probe: the
    // offset was set), 2 cancelled, 3 machine not ready or not sent, 4 tool
    // length offset not set, 5 the protocol cannot probe, 6 no probe result
    // in time.
    int ProbeXNeg(const cncProbeDef& probe, const AxisPosition& start);
    int ProbeXPos(const cncProbeDef& probe, const AxisPosition& start);
    int ProbeYNeg(const cncProbeDef& probe, const AxisPosition& start);
    int ProbeYPos(const cncProbeDef& probe, const AxisPosition& start);
    int ProbeZ(const cncProbeDef& probe, const AxisPosition& start);
    // Runs the tool length probe to its end; keepGoing is asked while it waits.
    int ProbeToolLength(const std::function<bool()>& keepGoing);

    // The probe library dialog on the current device's probes; true when it
    // was accepted and the probes were written back.
    bool EditProbeLibrary(QWidget* parent);

    // The last percentages the controller accepted.
    int speedOverridePercent() const { return m_speedOverride.load(); }
    int powerOverridePercent() const { return m_powerOverride.load(); }
    // Back to 100 % when a job ended on the controller; safe from the stream
    // thread. The signals follow on this object's thread.
    void ResetOverridePercents();

    // Where the user-visible messages go; without them they are logged.
    std::function<void(const QString& title, const QString& text)> showCritical;
    std::function<void(const QString& title, const QString& text)> showWarning;
    // A result that comes later than the click that asked for it (Zero Z);
    // showCritical when not set.
    std::function<void(const QString& title, const QString& text)> showLateCritical;
    // Shows the probe library dialog; installed by the machine widgets.
    std::function<bool(QWidget* parent)> probeLibraryEditor;
    // The modifiers held now; tests replace it.
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;

signals:
    void speedOverridePercentUpdated(int percent);
    void powerOverridePercentUpdated(int percent);

public slots:
    void JogXPos_pressed();
    void JogXNeg_pressed();
    void JogYPos_pressed();
    void JogYNeg_pressed();
    void JogXPos_clicked();
    void JogXNeg_clicked();
    void JogYPos_clicked();
    void JogYNeg_clicked();
    void JogXPos_released();
    void JogXNeg_released();
    void JogYPos_released();
    void JogYNeg_released();
    void JogZPos_pressed();
    void JogZNeg_pressed();
    void JogAPos_pressed();
    void JogANeg_pressed();
    void JogZPos_clicked();
    void JogZNeg_clicked();
    void JogAPos_clicked();
    void JogANeg_clicked();
    void JogZPos_released();
    void JogZNeg_released();
    void JogAPos_released();
    void JogANeg_released();
    void JogXNegYPos_clicked();
    void JogXPosYPos_clicked();
    void JogXPosYNeg_clicked();
    void JogXNegYNeg_clicked();
    void ZeroX_clicked();
    void ZeroY_clicked();
    void ZeroZ_clicked();
    void ZeroAll_clicked();
    void HomeX_clicked();
    void HomeY_clicked();
    void HomeZ_clicked();
    void HomeXY_clicked();
    void GoToPos_clicked(ToolPosition& position, OriginType origin);
    bool QueryPos_clicked();
    void SetOrigin_clicked();
    void ClearOrigin_clicked();
    void SetFinishPos_clicked();
    void Fire_clicked();
    void ToolEnable_clicked();
    void ToolDisable_clicked();
    void Coolant_clicked();
    void CoolantStop_clicked();
    void Vacuum_clicked();
    void VacuumStop_clicked();
    void OverrideSpindle_clicked();
    void OverrideCoolant_clicked();
    void OverrideVacuum_clicked();
    void Focus_clicked();
    void GoToUserOrigin();
    void ContinuousJog_clicked(bool toggled);
    void OverridePower_clicked(int code);
    void OverrideSpeed_clicked(int code);

private:
    enum class Axes
    {
        XY,
        Z,
        A
    };
    // Press-and-hold chosen by the user and offered by the protocol.
    bool continuousFor(Protocol& protocol, Axes axes) const;
    void pressed(char axis, int direction);
    void released(char axis, int direction);
    void clickedXY(float dx, float dy, bool useModifiers);
    void clickedZ(int direction);
    void clickedA(int direction);
    // The target of a relative jog in the frame the protocol takes jogs in;
    // false when the position that needs could not be queried.
    bool jogTarget(Protocol& protocol, const AxisPosition& offset, const char* failure, AxisPosition& target,
        int& frame);
    // Shows the zero-distance message when both steps are too small to move.
    bool isZeroDistance(float a, float b);
    void stepOverride(int code, bool power);
    void showMissingCommand(const QString& text);
    int probeMove(const cncProbeDef& probe, char axis, float direction, const AxisPosition& start);
    void reportZeroZ(ZeroZSequence::Outcome outcome);

    std::atomic<int> m_speedOverride { 100 };
    std::atomic<int> m_powerOverride { 100 };
    QPointer<ZeroZSequence> zeroZ;
};

// The factor of a jog modifier: 1 Shift 5, 2 Ctrl 0.2, 3 Ctrl+Shift 0.1,
// 4 Alt 0.02, any other index 1.
float JogModifierFactor(int index);

// What the main window's timer hands the control panel: a G-code protocol
// streams a job that is not a frame run.
bool IsJobStreaming(Protocol* protocol);
