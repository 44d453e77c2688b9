#include "CoreGui/laser/Connection_TCP.h"

#include "CoreGui/laser/NetworkThread.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QMutexLocker>

#include <algorithm>
#include <utility>

bool ResolveHostAddress(const QString& name, QHostAddress& address)
{
    if (name.isEmpty()) return false;
    QHostAddress literal;
    if (literal.setAddress(name)) {
        address = literal;
        return true;
    }
    const QHostInfo info = QHostInfo::fromName(name);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        qDebug() << "Host lookup failed for" << name << "-" << info.errorString();
        return false;
    }
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address = a;
            return true;
        }
    }
    address = info.addresses().first();
    return true;
}

Connection_TCP::Connection_TCP() = default;

Connection_TCP::~Connection_TCP()
{
    Close();
}

void Connection_TCP::SetPorts(quint16 first, quint16 second)
{
    firstPort = first;
    remotePort = second;
}

void Connection_TCP::SetHost(const QString& host, quint16)
{
    Close();
    {
        QMutexLocker lock(&hostMutex);
        hostName = host;
        resolved = QHostAddress();
    }
    if (firstPort == 0) qDebug() << "Connection failed - ports not set";
}

QString Connection_TCP::HostName() const
{
    QMutexLocker lock(&hostMutex);
    return hostName;
}

QHostAddress Connection_TCP::ResolvedAddress() const
{
    QMutexLocker lock(&hostMutex);
    return resolved;
}

void Connection_TCP::SetResolvedAddress(const QHostAddress& address)
{
    QMutexLocker lock(&hostMutex);
    resolved = address;
}

bool Connection_TCP::IsConnected()
{
    // The stream thread asks while the GUI may be closing the link.
    QMutexLocker lock(&threadMutex);
    return thread && thread->connected.load();
}

void Connection_TCP::Connect()
{
    QMutexLocker lock(&threadMutex);
    if (thread) return;
    thread = new NetworkThread(this);
    thread->start();
    thread->setPriority(QThread::HighPriority);
}

bool Connection_TCP::Connect(int timeoutMs)
{
    Connect();
    QElapsedTimer timer;
    timer.start();
    while (!IsConnected() && timer.elapsed() < timeoutMs)
        QThread::msleep(15);
    return IsConnected();
}

void Connection_TCP::Close()
{
    NetworkThread* stopping = nullptr;
    {
        // Taken out first, so nobody reaches the thread while it winds down;
        // the wait itself runs unlocked because the thread asks IsConnected.
        QMutexLocker lock(&threadMutex);
        std::swap(stopping, thread);
    }
    if (!stopping) return;
    stopping->stopRequest = true;
    outgoing.Wake();
    if (!stopping->wait(2000)) {
        stopping->terminate();
        stopping->wait();
    }
    delete stopping;
    // A reader asleep until the next arrival finds the link closed now.
    NoteActivity();
}

void Connection_TCP::Disconnect()
{
    Close();
    receiveRing.Clear();
    sendRing.Clear();
}

int Connection_TCP::Send(const char* data, int length)
{
    if (length < 1) return 0;
    const int n = sendRing.Write(data, length);
    outgoing.Wake();
    return n;
}

void Connection_TCP::WaitForSendSpace(int bytes)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const quint64 mark = sendSpace.Mark();
        const qint64 left = 2000 - timer.elapsed();
        if (sendRing.Free() >= bytes || !IsConnected() || left <= 0) return;
        // Woken when the I/O thread drains the ring or loses the link; the
        // slice bounds the wait should the thread go away without a word.
        sendSpace.WaitPast(mark, int(std::min<qint64>(left, 20)));
    }
}

bool Connection_TCP::Receive(QByteArray& into)
{
    const int n = receiveRing.Count();
    if (n <= 0) return false;
    const qsizetype old = into.size();
    into.resize(old + n);
    const int got = receiveRing.Read(into.data() + old, n);
    into.resize(old + got);
    RoomMade(n);
    return got > 0;
}

bool Connection_TCP::ReadLine(QByteArray& line)
{
    const int n = receiveRing.Count();
    if (n <= 0) return false;
    line.resize(n);
    const int got = receiveRing.ReadLine(line.data(), n);
    line.resize(got);
    if (got > 0) RoomMade(n);
    return got > 0;
}

void Connection_TCP::RoomMade(int countBefore)
{
    // The I/O thread stops reading while the ring is full; let it go on now.
    if (countBefore >= receiveRing.Capacity()) outgoing.Wake();
}
