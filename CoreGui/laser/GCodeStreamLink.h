#pragma once

#include <QByteArray>

// What the G-code protocols need of their stream thread. The thread itself
// (connect sequence, senders, reply parsing) implements this; the protocol owns it.
class GCodeStreamLink {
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
    // The job's pause flag: while it is set the sender holds the job back.
    virtual bool IsPaused() const = 0;
    // Sets the pause flag and answers what it was.
    virtual bool ExchangePaused(bool on) = 0;
    virtual void RequestStop() = 0;
    // Sets the stop flag and waits; false when the thread still runs after the wait.
    virtual bool StopThread(int waitMs) = 0;
    virtual void Terminate() = 0;
    virtual int ClusterSize() const = 0;
    virtual void SetMetricModalCommand(const QByteArray& command) = 0;
    virtual void SetImperialModalCommand(const QByteArray& command) = 0;
};
