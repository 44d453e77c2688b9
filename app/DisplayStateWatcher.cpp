/*
 * Turns the screen saver's D-Bus ActiveChanged signal into displayStateChanged, subscribing once
 * in the constructor.
 */
#include "app/DisplayStateWatcher.h"

#include <QDBusConnection>

DisplayStateWatcher::DisplayStateWatcher(QObject* parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The empty service name accepts the signal from whichever service on the bus sends it.
    m_listening = bus.connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
        SLOT(screenSaverActiveChanged(bool)));
}

void DisplayStateWatcher::screenSaverActiveChanged(bool active)
{
    emit displayStateChanged(active ? 0 : 1);
}
