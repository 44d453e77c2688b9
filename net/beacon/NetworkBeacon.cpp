#include "net/beacon/NetworkBeacon.h"

#include "net/beacon/BeaconEngine.h"

#include <QTimer>

namespace Beacon {

NetworkBeacon::NetworkBeacon(const QStringList& patterns, QObject* parent)
    : QObject(parent)
    , engine(Engine::acquire())
    , profilePatterns(patterns)
{
    registerMetaTypes();
    // Deferred, so that the creator can connect the signals before the
    // first event; it never runs when the front end goes first.
    QTimer::singleShot(0, this, [this] { engine->attach(this); });
}

NetworkBeacon::~NetworkBeacon()
{
    engine->detach(this);
    profilePatterns.clear();
    engine.reset();
}

QList<Endpoint> NetworkBeacon::endpoints() const
{
    return engine->endpointsFor(this);
}

void NetworkBeacon::refresh()
{
    engine->refreshAll();
}

bool NetworkBeacon::toDeviceDef(const Endpoint& endpoint, UserDeviceDef& def) const
{
    return engine->toDeviceDef(endpoint, def);
}

} // namespace Beacon
