#include "CoreGui/laser/Connection_TCP_Relay.h"

#include "CoreGui/laser/Connection_TCP.h"
#include "CoreGui/laser/NetworkThread_R.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <algorithm>

QByteArray BuildRelayFrame(const RelayMessage& m)
{
    QByteArray frame;
    frame.reserve(3 + m.payload.size());
    frame.append(m.type);
    frame.append(char((m.payload.size() >> 8) & 0xFF));
    frame.append(char(m.payload.size() & 0xFF));
    frame.append(m.payload);
    return frame;
}

Connection_TCP_Relay::~Connection_TCP_Relay()
{
    Close();
}

void Connection_TCP_Relay::SetPorts(quint16 first, quint16 second)
{
    firstPort = first;
    remotePort = second;
}

void Connection_TCP_Relay::SetHost(const QString& host, quint16)
{
    Close();
    {
        QMutexLocker lock(&hostMutex);
        hostName = host;
    }
    if (firstPort == 0) qDebug() << "Connection failed - ports not set";
}

QString Connection_TCP_Relay::HostName() const
{
    QMutexLocker lock(&hostMutex);
    return hostName;
}

bool Connection_TCP_Relay::IsConnected()
{
    return thread && thread->connected.load();
}

void Connection_TCP_Relay::Connect()
{
    if (thread) return;
    thread = new NetworkThread_R(this);
    thread->start();
    thread->setPriority(QThread::HighPriority);
}

bool Connection_TCP_Relay::Connect(int timeoutMs)
{
    Connect();
    QElapsedTimer t;
    t.start();
    while (!IsConnected() && t.elapsed() < timeoutMs && thread && !thread->peerUnreachable)
        QThread::msleep(15);
    return IsConnected();
}

void Connection_TCP_Relay::Close()
{
    if (thread) {
        thread->stopRequest = true;
        if (!thread->wait(2000)) {
            thread->terminate();
            thread->wait();
        }
        delete thread;
        thread = nullptr;
    }
    QMutexLocker a(&sendMutex);
    sendQueue.clear();
    QMutexLocker b(&receiveMutex);
    receiveQueue.clear();
    b.unlock();
    a.unlock();
    // A reader asleep until the next arrival finds the link closed now.
    NoteActivity();
}

void Connection_TCP_Relay::DisconnectAfterSend()
{
    while (!OutgoingEmpty() && thread && !thread->stopRequest)
        QThread::msleep(10);
    Disconnect();
}

int Connection_TCP_Relay::Send(const char* data, int length)
{
    if (length < 1) return 0;
    // A frame carries at most MaxPayload bytes: longer data goes in several.
    for (int done = 0; done < length; done += MaxPayload) {
        RelayMessage m;
        m.payload = QByteArray(data + done, std::min(MaxPayload, length - done));
        for (;;) {
            {
                QMutexLocker lock(&sendMutex);
                if (!IsConnected() || sendQueue.size() <= 1) {
                    sendQueue.append(m);
                    break;
                }
            }
            QThread::msleep(10);
        }
    }
    return length;
}

void Connection_TCP_Relay::WaitForSent(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (IsConnected() && !OutgoingEmpty() && !thread->sentAll && t.elapsed() < timeoutMs)
        QThread::msleep(10);
}

bool Connection_TCP_Relay::OutgoingEmpty() const
{
    QMutexLocker lock(&sendMutex);
    return sendQueue.isEmpty();
}

bool Connection_TCP_Relay::TakeOutgoing(RelayMessage& m)
{
    QMutexLocker lock(&sendMutex);
    if (sendQueue.isEmpty()) return false;
    if (thread) thread->sentAll = false;
    m = sendQueue.takeFirst();
    return true;
}

void Connection_TCP_Relay::PushIncoming(const RelayMessage& m)
{
    {
        QMutexLocker lock(&receiveMutex);
        receiveQueue.append(m);
    }
    NoteActivity();
}

bool Connection_TCP_Relay::Receive(QByteArray& into)
{
    QMutexLocker lock(&receiveMutex);
    if (receiveQueue.isEmpty()) return false;
    const QByteArray payload = receiveQueue.takeFirst().payload;
    into.append(payload);
    return !payload.isEmpty();
}

bool Connection_TCP_Relay::ReadLine(QByteArray& line)
{
    QMutexLocker lock(&receiveMutex);
    if (receiveQueue.isEmpty()) return false;
    line = receiveQueue.takeFirst().payload;
    return !line.isEmpty();
}
