#pragma once

#include "CoreGui/laser/WakeSignal.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>

// Ids a device definition stores for its transport.
enum ConnectionType
{
    ConnectionType_Serial = 0,
    ConnectionType_UDP = 2,
    ConnectionType_TCP = 3,
    ConnectionType_TCP_Relay = 4,
    ConnectionType_TCP_Packet = 5,
    ConnectionType_LibUSB = 6,
    ConnectionType_HTTP_Sync = 9,
    ConnectionType_WebApi = 12,
    ConnectionType_None = 13,
};

// The byte transport under every device protocol. The order of the virtual
// operations is part of the contract every transport keeps.
class Connection : public QObject
{
    Q_OBJECT
public:
    Connection() = default;
    ~Connection() override = default;

    virtual int GetType() = 0;
    virtual void Close() { }
    virtual int GetMaxPacketSize() { return 0; }
    virtual int GetSendBufferSize() { return 0; }
    virtual int GetReceiveBufferSize() { return 0; }
    virtual bool IsPortAvailable() { return true; }
    virtual bool IsConnected() = 0;
    virtual bool Connect(int timeoutMs) = 0;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void DisconnectAfterSend() { Disconnect(); }
    virtual QString GetInfoText() { return QString(); }
    virtual void ResetDevice() { }
    virtual int Send(const char* data, int length) = 0;
    virtual void WaitForSendSpace(int bytes) { }
    virtual void Flush() { }
    virtual void WaitForSent(int timeoutMs) { }
    virtual bool Receive(QByteArray& into) = 0;
    virtual bool ReadLine(QByteArray& line) = 0;
    virtual int GetReplyTimeout() { return 1000; }
    virtual int GetLongTimeout() { return 3000; }
    virtual int GetPollInterval() { return 200; }

    // Grows whenever an open link is lost or a write fails, even when the
    // transport reopens by itself: a sender that sees it change knows that
    // bytes it handed over may never have reached the device.
    quint32 LinkDrops() const { return linkDrops.load(); }

    // Lets a reader sleep until something arrives instead of polling: take
    // ActivityMark before reading, and when nothing was there wait with it.
    // Transports whose I/O thread reports arrivals wake the reader at once;
    // for the others the wait is a plain sleep of timeoutMs.
    quint64 ActivityMark() const { return activity.Mark(); }
    virtual void WaitForActivity(quint64 mark, int timeoutMs) { activity.WaitPast(mark, timeoutMs); }
    // Called by the I/O thread when bytes were received, and by anyone who
    // wants a sleeping reader to look again (a realtime byte to write).
    virtual void NoteActivity() { activity.Notify(); }
    // The I/O thread calls NoteActivity for every arrival, so a reader may
    // sleep long between replies; for the others it polls as before.
    virtual bool ReportsArrivals() const { return false; }

    // A reader that takes reply after reply (a job's sender) may take the
    // input over while the transport allows it: it then waits on the port
    // itself in WaitForActivity and reads it in ReadLine and Receive, so a
    // reply wakes the reader alone and not an I/O thread first. Requests
    // (NoteActivity) still end its wait at once. A port that fails or hangs
    // up hands the input back to the I/O thread, which reports the lost link
    // as before. Only the claiming thread reads while it holds the claim; it
    // gives it back with ReleaseInput. Returns whether the input was taken.
    virtual bool ClaimInput() { return false; }
    virtual void ReleaseInput() { }

protected:
    void NoteLinkDrop()
    {
        linkDrops.fetch_add(1);
        NoteActivity();
    }

private:
    std::atomic<quint32> linkDrops { 0 };
    WakeSignal activity;
};

// Whether the transport runs over an IP network.
bool IsNetworkConnection(Connection* c);
