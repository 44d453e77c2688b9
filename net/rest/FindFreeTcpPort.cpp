#include "net/rest/FindFreeTcpPort.h"

#include "app/UserDeviceDef.h"

#include <QHostAddress>
#include <QSet>
#include <QTcpServer>

int FindFreeTcpPort(int startPort, int count, const QList<UserDeviceDef*>& devices)
{
    QSet<int> taken;
    for (const UserDeviceDef* device : devices) {
        if (!device) continue;
        taken << device->RestPendantPort << device->RestAppApiPort;
    }
    for (int port = startPort; port < startPort + count && port <= 65535; ++port) {
        if (port <= 0 || taken.contains(port)) continue;
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(port))) {
            probe.close();
            return port;
        }
    }
    return startPort;
}
