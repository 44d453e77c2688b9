#include "app/PowerMode.h"
#include "core/StartupTables.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMutex>
#include <QMutexLocker>

namespace {

const QString Service = QStringLiteral("org.freedesktop.PowerManagement");
const QString Path = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
const QString Interface = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");

QMutex mutex;
bool inhibited = false;
quint32 cookie = 0;

bool serviceAvailable(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface()) return false;
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(Service);
    return registered.isValid() && registered.value();
}

} // namespace

void SetJobPowerMode(bool finished)
{
    QMutexLocker lock(&mutex);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!finished) {
        if (inhibited || !serviceAvailable(bus)) return;
        QDBusMessage call
            = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Inhibit"));
        call << ProductName << QStringLiteral("A job is running on the machine");
        const QDBusReply<quint32> reply = bus.call(call, QDBus::Block, 2000);
        if (reply.isValid()) {
            cookie = reply.value();
            inhibited = true;
        }
        return;
    }
    if (!inhibited) return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("UnInhibit"));
    call << cookie;
    bus.call(call, QDBus::Block, 2000);
    inhibited = false;
    cookie = 0;
}

bool JobPowerInhibited()
{
    QMutexLocker lock(&mutex);
    return inhibited;
}

void LoadTimerFunctions() { }

void UnloadTimerFunctions() { }
