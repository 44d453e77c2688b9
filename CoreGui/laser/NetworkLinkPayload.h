#pragma once

#include <QList>
#include <QNetworkInterface>

// What the payload query needs to know of one network interface.
struct LinkInterface
{
    bool valid = false;
    bool up = false;
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    int mtu = 0;
};

// The computer's interfaces as the payload query sees them.
QList<LinkInterface> SystemLinkInterfaces();

// The largest payload one packet may carry on the local links: the smallest
// MTU of the valid Ethernet or Wi-Fi interfaces that are up, less 12; 0 when
// there is no such interface.
int SmallestLinkPayload(const QList<LinkInterface>& interfaces);
int SmallestLinkPayload();
