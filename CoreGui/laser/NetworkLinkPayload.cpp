/*
 * Finds the packet payload that fits the smallest local link; the query takes a plain list, so it
 * can run on made-up interfaces too.
 */
#include "CoreGui/laser/NetworkLinkPayload.h"

QList<LinkInterface> SystemLinkInterfaces()
{
    QList<LinkInterface> out;
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces())
        out.append({ ni.isValid(), (ni.flags() & QNetworkInterface::IsUp) != 0, ni.type(),
            ni.maximumTransmissionUnit() });
    return out;
}

int SmallestLinkPayload(const QList<LinkInterface>& interfaces)
{
    int best = 0;
    for (const LinkInterface& ni : interfaces) {
        if (!ni.valid || !ni.up) continue;
        if (ni.type != QNetworkInterface::Ethernet && ni.type != QNetworkInterface::Wifi) continue;
        if (best == 0 || ni.mtu < best) best = ni.mtu;
    }
    // An MTU of 1500 gives 1488; 12 or less gives 0 rather than a negative size.
    return best > 12 ? best - 12 : 0;
}

int SmallestLinkPayload()
{
    return SmallestLinkPayload(SystemLinkInterfaces());
}
