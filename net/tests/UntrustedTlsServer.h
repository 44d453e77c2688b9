#pragma once

#include "UntrustedCertificate.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>

// A TLS listener on loopback whose certificate does not verify, so every
// client handshake ends with a certificate error.
class UntrustedTlsServer
{
public:
    UntrustedTlsServer()
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(QByteArray(UntrustedCertificatePem)));
        config.setPrivateKey(QSslKey(QByteArray(UntrustedKeyPem), QSsl::Rsa));
        server.setSslConfiguration(config);
        server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const char* path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(server.serverPort()).arg(QLatin1String(path));
    }

private:
    QSslServer server;
};
