/*
 * Supplies what pairing needs: a random secret, a reachable IPv4 address of this computer and the
 * URL that joins them with a port.
 */
#include "net/rest/RestPairing.h"

#include <QNetworkInterface>
#include <QRandomGenerator>

QString GenerateRestSecret()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString secret;
    secret.reserve(16);
    QRandomGenerator* random = QRandomGenerator::system();
    while (secret.size() < 16) {
        // Six bits, drawn again above 61: every character equally likely.
        const quint64 value = random->generate64() & 0x3f;
        // A remainder by 62 would map 62 and 63 onto A and B again, making those two twice as
        // likely.
        if (value < 62) secret.append(QLatin1Char(alphabet[value]));
    }
    return secret;
}

QString PairingHostAddress(const QList<QHostAddress>& addresses)
{
    for (const QHostAddress& address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    // Also the answer for an empty list.
    return QStringLiteral("127.0.0.1");
}

QString PairingHostAddress()
{
    return PairingHostAddress(QNetworkInterface::allAddresses());
}

QString PairingUrl(const QString& host, int port, const QString& secret)
{
    return QStringLiteral("http://%1:%2/#secret=%3").arg(host).arg(port).arg(secret);
}
