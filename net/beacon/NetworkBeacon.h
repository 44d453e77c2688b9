#pragma once

#include "net/beacon/BeaconRecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class UserDeviceDef;

namespace Beacon {

// A front end of network discovery, with its own selection of profiles (by
// wildcard patterns over registry keys; none selects all). All front ends
// share one engine that lives while any of them does; it runs on the thread
// of the first front end's event loop and never blocks. The signals come
// synchronously from inside the engine's work, so a slot may create or
// destroy front ends.
class NetworkBeacon : public QObject
{
    Q_OBJECT
public:
    class Engine;

    explicit NetworkBeacon(const QStringList& profilePatterns = {}, QObject* parent = nullptr);
    ~NetworkBeacon() override;

    // The endpoints of this front end's profiles, by endpoint key; empty
    // until the front end has attached (just after the event loop runs).
    QList<Endpoint> endpoints() const;
    // One probe cycle of every profile of the engine at once.
    void refresh();
    // Fills def from the profile that found the endpoint; false when that
    // profile is gone or makes no device definitions.
    bool toDeviceDef(const Endpoint& endpoint, UserDeviceDef& def) const;

signals:
    void endpointEvent(const Beacon::Endpoint& endpoint, Beacon::EndpointEvent event);
    void interfacesChanged();
    // profileId is the registry key of the profile concerned, empty for the whole engine.
    void networkIssue(const QString& profileId, Beacon::NetworkIssue issue, const QString& detail);

private:
    friend class Engine;
    std::shared_ptr<Engine> engine;
    QStringList profilePatterns;
};

} // namespace Beacon
