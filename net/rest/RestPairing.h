#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// A new secret for an application or a pendant: 16 characters drawn
// uniformly from A-Z, a-z and 0-9 by the system's cryptographic generator.
QString GenerateRestSecret();

// The address a phone on the local network can reach: the first IPv4
// address of the list that is not loopback, else "127.0.0.1".
QString PairingHostAddress(const QList<QHostAddress>& addresses);
// Of this computer's addresses.
QString PairingHostAddress();

// The address a pendant opens to pair. The secret follows "#": browsers keep
// the fragment to themselves, so it never travels in a request line.
QString PairingUrl(const QString& host, int port, const QString& secret);
