#pragma once

#include "net/beacon/BeaconRecords.h"
#include "net/beacon/ProfileRegistry.h"

#include <QHostAddress>
#include <QList>

#include <functional>

class QUdpSocket;

namespace Beacon {

// What the discovery engine takes from the system, so that it can run on
// loopback with a clock and interfaces of the caller's choosing. Every empty
// member means the system's own.
struct EngineEnvironment
{
    // The interface records of one scan.
    std::function<QList<InterfaceInfo>()> scanInterfaces;
    // Milliseconds of a monotonic clock.
    std::function<qint64()> clock;
    // The profiles the engine may make; empty: the built-in registry.
    QList<RegistryEntry> registry;
    // The address the shared profile ports are bound to.
    QHostAddress sharedPortAddress { QHostAddress::AnyIPv4 };
    int tickIntervalMs = 1000;
    std::function<bool(QUdpSocket&, const QHostAddress& group, const InterfaceInfo&)> joinMulticastGroup;
    std::function<void(QUdpSocket&, const InterfaceInfo&)> setMulticastInterface;

    // The system's up and running interfaces, one record per IPv4 address,
    // loopback included, in the order the system lists them.
    static QList<InterfaceInfo> systemInterfaces();
    static qint64 monotonicMs();
};

} // namespace Beacon
