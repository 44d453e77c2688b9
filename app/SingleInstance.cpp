#include "app/SingleInstance.h"

#include "app/LockFiles.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QStandardPaths>
#include <QUdpSocket>

namespace {
bool firstInstance = true;
}

QString InstanceLock::DefaultPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder + QLatin1Char('/') + QLatin1String(LockName) + QStringLiteral(".lock");
}

InstanceLock::InstanceLock(const QString& path)
    : m_path(path)
    , m_lock(std::make_unique<LockFiles::Lock>(path))
{
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::acquire()
{
    return m_lock->tryLock();
}

bool InstanceLock::held() const
{
    return m_lock->isLocked();
}

void InstanceLock::release()
{
    m_lock->unlock();
}

bool IsFirstInstance()
{
    return firstInstance;
}

void SetFirstInstance(bool first)
{
    firstInstance = first;
}

QByteArray HandOverDatagram(const QString& path)
{
    return QByteArrayLiteral("LOADFILE:") + path.toUtf8();
}

bool ForwardToRunningInstance(
    const QStringList& arguments, bool otherInstanceRuns, quint16 port, quint16 replyPort)
{
    if (arguments.size() < 2) return false;
    const QString& first = arguments.at(1);
    if (first == QLatin1String("-l") || first == QLatin1String("-p") || first == QLatin1String("-d"))
        return false;
    if (!otherInstanceRuns) return false;

    QUdpSocket socket;
    if (!socket.bind(QHostAddress::LocalHost, replyPort, QAbstractSocket::DontShareAddress))
        socket.bind(QHostAddress::LocalHost, 0);
    const QByteArray datagram = HandOverDatagram(arguments.last());
    const qint64 sent = socket.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), port);
    if (sent != datagram.size()) {
        qDebug() << "sendto failed with error:" << socket.errorString();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    for (qint64 left = HandOverReplyWaitMs; left > 0; left = HandOverReplyWaitMs - waited.elapsed()) {
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(left))) break;
        while (socket.hasPendingDatagrams()) {
            if (socket.receiveDatagram().data() == "OK") return true;
        }
    }
    return true;
}
