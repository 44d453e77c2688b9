#include "CoreGui/laser/Connection_UDP.h"

#include "CoreGui/laser/NetworkLinkPayload.h"
#include "app/DebugLog.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

Connection_UDP::~Connection_UDP()
{
    Close();
}

QString Connection_UDP::NormaliseHost(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    QString out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString p = parts[i];
        while (p.size() > 1 && p.startsWith(QLatin1Char('0')))
            p.remove(0, 1);
        out += p;
        if (i < 3) out += QLatin1Char('.');
    }
    return out;
}

void Connection_UDP::SetPorts(quint16 first, quint16 second)
{
    localPort = first;
    remotePort = second;
}

void Connection_UDP::SetHost(const QString& host, quint16)
{
    Close();
    address.setAddress(NormaliseHost(host));
    if (localPort == 0) qDebug() << "Connection failed - ports not set";
}

int Connection_UDP::GetMaxPacketSize()
{
    return SmallestLinkPayload();
}

void Connection_UDP::Connect()
{
    if (socket) return;
    socket = new QUdpSocket;
    if (!socket->bind(QHostAddress::Any, localPort)) {
        qDebug() << "Connection failed";
        delete socket;
        socket = nullptr;
    }
}

bool Connection_UDP::Connect(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (IsConnected()) break;
        Connect();
        if (!IsConnected()) QThread::msleep(15);
    }
    return IsConnected();
}

void Connection_UDP::Close()
{
    delete socket;
    socket = nullptr;
}

int Connection_UDP::Send(const char* data, int length)
{
    if (!socket || length < 1) return 0;
    if (DebugLogEnabled) qDebug().noquote() << "O:" << QByteArray(data, length).toHex(' ');
    const qint64 n = socket->writeDatagram(data, length, address, remotePort);
    if (n < 0 || (socket->bytesToWrite() > 0 && !socket->waitForBytesWritten(3000))) return 0;
    return int(n);
}

void Connection_UDP::Flush()
{
    while (socket && socket->hasPendingDatagrams())
        socket->receiveDatagram();
}

bool Connection_UDP::Receive(QByteArray& into)
{
    if (!socket || !socket->hasPendingDatagrams()) return false;
    const QByteArray d = socket->receiveDatagram().data();
    if (DebugLogEnabled) qDebug().noquote() << "I:" << d.toHex(' ');
    into.append(d);
    return true;
}
