#pragma once

#include <QByteArray>
#include <QString>

// What the G-code protocols need of their stream thread. The thread itself
// (connect sequence, senders, reply parsing) implements this; the protocol owns it.
class GCodeStreamLink
{
public:
    virtual ~GCodeStreamLink() = default;

    virtual bool IsLinkConnected() const = 0;
    // Streaming, or a reset is pending.
    virtual bool IsStreamBusy() const = 0;
    virtual float Progress() const = 0;
    virtual void SetProgress(float value) = 0;
    virtual float ChunkSeconds() const = 0;
    virtual float RemainingSeconds() const = 0;
    virtual bool IsRealtimeKey(quint8 byte) const = 0;
    // One realtime byte, optionally followed by LF.
    virtual bool IsRealtimeCommand(const QByteArray& line) const = 0;
    // Appends to the realtime queue under the thread's own mutex.
    virtual void QueueRealtime(const QByteArray& bytes) = 0;
    // Asks the thread to stop what runs (a job, a command, the machine's
    // motion) at once; it holds before it resets.
    virtual void RequestStop() = 0;
    // Lines the next stop writes once the controller is reset (accessories off).
    virtual void SetStopClosingLines(const QByteArray& /*lines*/) { }
    // Sets the stop flag and waits; false when the thread still runs after the wait.
    virtual bool StopThread(int waitMs) = 0;
    virtual void Terminate() = 0;
    virtual int ClusterSize() const = 0;
    virtual void SetMetricModalCommand(const QByteArray& command) = 0;
    virtual void SetImperialModalCommand(const QByteArray& command) = 0;

    // What the controller reports of itself, for the interface; a link that
    // knows nothing of it answers as an idle, unlocked controller of unknown state.
    // The state as the last status report named it ("Idle", "Hold:1", "Door:0").
    virtual QString MachineStateText() const { return QString(); }
    virtual bool IsPaused() const { return false; }
    // A pause or resume by flag, for controllers whose pause is a block of lines.
    virtual void SetPaused(bool /*on*/) { }
    // Holds back the job's next lines without pausing the machine: lines
    // already written are answered as usual, realtime bytes and stops still
    // go out. Returns the flag's previous value.
    virtual bool ExchangeStreamHold(bool /*on*/) { return false; }
    virtual bool IsStreamHeld() const { return false; }
    // Resumes with the realtime byte once the controller can take it: a
    // controller still slowing into its hold ignores a resume.
    virtual void RequestResume(char /*byte*/) { }
    virtual void CancelResume() { }
    // The controller said it is locked after an alarm, or waits for a reset.
    virtual bool IsAlarmLocked() const { return false; }
    virtual bool WaitsForReset() const { return false; }
    // The machine moves, or runs what it was given (a job, a homing cycle),
    // as far as the link can tell; a link that cannot tell answers busy.
    virtual bool MachineMoves() const { return IsStreamBusy(); }
    // Clears the lock, on the user's word only: a reset first when the
    // controller waits for one.
    virtual void RequestUnlock() { }
    // A setting the controller reported ("$22"); false when it did not.
    virtual bool FirmwareSetting(int /*number*/, float& /*value*/) const { return false; }
    // The controller's last status report said it is idle.
    virtual bool FirmwareIdle() const { return false; }
    // The link is open and the controller has answered (banner or reply).
    virtual bool ControllerAnswered() const { return IsLinkConnected(); }
    // The same, also once a controller that answered fell silent.
    virtual bool ControllerHasAnswered() const { return ControllerAnswered(); }
    // The firmware as its banner named it ("Grbl 1.1h").
    virtual QString FirmwareText() const { return QString(); }
    // The controller's last error or alarm reply with its meaning ("ALARM:3:
    // Reset while in motion. ..."); an alarm's is cleared once the controller
    // is unlocked, and every one when the next job starts.
    virtual QString LastControllerError() const { return QString(); }
};
