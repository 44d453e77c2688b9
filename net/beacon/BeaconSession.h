#pragma once

#include "net/beacon/BeaconRecords.h"

#include <QByteArray>
#include <QVariantMap>

namespace Beacon {

// A profile's view of one found device for the length of one event call.
// State, data and timers belong to the endpoint and end with it; a profile
// keeps no reference to the view after the call.
class Session
{
public:
    virtual ~Session() = default;
    virtual const Endpoint& endpoint() const = 0;
    virtual int state() const = 0; // 0 when the endpoint is new
    virtual void setState(int state) = 0;
    virtual QVariantMap& data() = 0;
    // Restarts a running timer of the same id; a Timer event follows after ms
    // unless the endpoint is gone by then.
    virtual void setTimer(int id, int ms) = 0;
    virtual void cancelTimer(int id) = 0;
    // To the endpoint's address and port: from the shared socket of localPort
    // when not 0, else from the socket of the interface last heard on, else
    // from the any-address socket. True when the socket took the datagram.
    virtual bool send(quint16 port, const QByteArray& data, quint16 localPort) = 0;
};

} // namespace Beacon
