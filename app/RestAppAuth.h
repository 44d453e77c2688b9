#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

// One application paired with the local REST interface.
struct RestAppAuth
{
    QString secret;
    QString appName;
    QDateTime authorizedAt;
    QSet<QString> capabilities;
    // The stored form of a secret that could not be unlocked with this user's
    // key (another user's file, a lost key). Written back unchanged so that the
    // pairing survives; the secret itself stays empty and matches no request.
    QString lockedSecret;

    bool operator==(const RestAppAuth& o) const
    {
        return secret == o.secret && appName == o.appName && authorizedAt == o.authorizedAt
            && capabilities == o.capabilities && lockedSecret == o.lockedSecret;
    }

    // The capability names the REST interface knows ("state", "control", ...).
    static const QStringList& CapabilityNames();
    static bool IsCapabilityName(const QString& name);
    // What a paired pendant may do: follow the machine, drive it and send files.
    static const QSet<QString>& PendantCapabilities();
    // The name of a pendant's record.
    static QString PendantName() { return QStringLiteral("Pendant"); }
};
