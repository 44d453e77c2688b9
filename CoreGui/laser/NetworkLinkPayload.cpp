#include "CoreGui/laser/NetworkLinkPayload.h"

#include <QNetworkInterface>

int SmallestLinkPayload()
{
    int best = 0;
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
        if (!ni.isValid() || !(ni.flags() & QNetworkInterface::IsUp))
            continue;
        if (ni.type() != QNetworkInterface::Ethernet && ni.type() != QNetworkInterface::Wifi)
            continue;
        if (best == 0 || ni.maximumTransmissionUnit() < best)
            best = ni.maximumTransmissionUnit();
    }
    return best > 12 ? best - 12 : 0;
}
