#include "net/beacon/BeaconEnvironment.h"

#include <QNetworkInterface>

#include <chrono>

namespace Beacon {

QList<InterfaceInfo> EngineEnvironment::systemInterfaces()
{
    QList<InterfaceInfo> records;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : all) {
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
            InterfaceInfo info;
            info.index = iface.index();
            info.name = iface.name();
            info.humanReadableName = iface.humanReadableName();
            info.hardwareAddress = iface.hardwareAddress();
            info.address = entry.ip();
            info.prefixLength = entry.prefixLength();
            info.broadcast = entry.broadcast();
            info.canMulticast = flags.testFlag(QNetworkInterface::CanMulticast);
            info.pointToPoint = flags.testFlag(QNetworkInterface::IsPointToPoint);
            records.append(info);
        }
    }
    return records;
}

qint64 EngineEnvironment::monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace Beacon
