#pragma once

#include "CoreGui/laser/GCodeStreamLink.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

// A stream thread stand-in that records what the protocol hands it.
class FakeStreamLink : public GCodeStreamLink
{
public:
    bool IsLinkConnected() const override { return connected; }
    bool IsStreamBusy() const override { return busy; }
    // While advancing, every read shows progress, as a thread streaming a long command would.
    float Progress() const override { return advancing ? progress.fetch_add(1.0f) : progress.load(); }
    void SetProgress(float v) override { progress = v; }
    float ChunkSeconds() const override { return 1.5f; }
    float RemainingSeconds() const override { return 2.5f; }
    bool IsRealtimeKey(quint8 b) const override
    {
        return b == 0x18 || b == '!' || b == '~' || b == '?' || (b >= 0x84 && b <= 0xA1);
    }
    bool IsRealtimeCommand(const QByteArray& line) const override
    {
        return !line.isEmpty() && IsRealtimeKey(quint8(line[0])) && (line.size() == 1 || line.mid(1) == "\n");
    }
    void QueueRealtime(const QByteArray& bytes) override
    {
        QMutexLocker lock(&mutex);
        realtime.append(bytes);
    }
    void RequestStop() override { stopRequested = true; }
    void SetStopClosingLines(const QByteArray& lines) override { closingLines = lines; }
    bool StopThread(int) override
    {
        ++stopCalls;
        return stopsCleanly;
    }
    void Terminate() override { ++terminateCalls; }
    int ClusterSize() const override { return 8; }
    void SetMetricModalCommand(const QByteArray& c) override { metric = c; }
    void SetImperialModalCommand(const QByteArray& c) override { imperial = c; }
    bool FirmwareSetting(int number, float& value) const override
    {
        QMutexLocker lock(&mutex);
        if (!settings.contains(number)) return false;
        value = settings.value(number);
        return true;
    }
    bool FirmwareIdle() const override { return idle; }

    std::atomic<bool> connected { true };
    std::atomic<bool> busy { false };
    mutable std::atomic<float> progress { 0 };
    std::atomic<bool> advancing { false };
    bool stopRequested = false;
    QByteArray closingLines;
    bool stopsCleanly = true;
    int stopCalls = 0;
    int terminateCalls = 0;
    std::atomic<bool> idle { false };
    QMap<int, float> settings;
    mutable QMutex mutex;
    QByteArray realtime;
    QByteArray metric, imperial;
};
