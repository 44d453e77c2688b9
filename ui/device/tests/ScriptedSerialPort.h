#pragma once

#include "CoreGui/laser/Connection_Serial.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <memory>

// A serial port whose controller is a script: lines it greets with once the
// port opens, and the lines it answers each command with. Time is virtual:
// a read that finds nothing waits out its whole time-out at once, and the
// probe's pauses advance the same clock, so a probe runs in no real time.
struct VirtualClock
{
    qint64 now = 0;
};

struct PortScript
{
    QList<QByteArray> banner;
    // By command as sent, without its line end ("$i", "$$", "?", ...).
    QMap<QByteArray, QList<QByteArray>> answers;
    bool opens = true; // Connect succeeds
    bool opensWithDtr = false; // Connect succeeds only with DTR asserted
};

// What one opening of the port saw.
struct PortOpening
{
    int baudRate = 0;
    bool flow = false;
    bool dtr = false;
    bool connected = false;
    QList<QByteArray> commands; // every line sent, without its line end
};

class ScriptedSerialPort : public Connection_Serial
{
public:
    ScriptedSerialPort(const PortScript& script, VirtualClock& clock, QList<PortOpening>& openings)
        : script(script)
        , clock(clock)
        , openings(openings)
    {
    }

    bool IsConnected() override { return connected; }
    bool Connect(int timeoutMs) override
    {
        PortOpening o;
        o.baudRate = baudRate;
        o.flow = useHardwareFlow;
        o.dtr = enableDTR;
        connected = script.opens && (!script.opensWithDtr || enableDTR);
        o.connected = connected;
        openings.append(o);
        if (!connected) {
            clock.now += timeoutMs;
            return false;
        }
        pending = script.banner;
        return true;
    }
    void Connect() override { Connect(1000); }
    void Disconnect() override { connected = false; }
    int Send(const char* data, int length) override
    {
        partial.append(data, length);
        qsizetype end;
        while ((end = partial.indexOf('\n')) >= 0) {
            const QByteArray command = partial.left(end).trimmed();
            partial.remove(0, end + 1);
            openings.last().commands.append(command);
            pending.append(script.answers.value(command));
        }
        return length;
    }
    bool Receive(QByteArray& into) override
    {
        for (const QByteArray& l : std::as_const(pending))
            into.append(l + "\r\n");
        const bool any = !pending.isEmpty();
        pending.clear();
        return any;
    }
    bool ReadLine(QByteArray& line) override { return ReadLine(line, 0); }
    bool ReadLine(QByteArray& line, int timeoutMs) override
    {
        line.clear();
        if (pending.isEmpty()) {
            clock.now += timeoutMs;
            return false;
        }
        line = pending.takeFirst() + "\r\n";
        clock.now += 1;
        return true;
    }

private:
    PortScript script;
    VirtualClock& clock;
    QList<PortOpening>& openings;
    QList<QByteArray> pending;
    QByteArray partial;
    bool connected = false;
};
