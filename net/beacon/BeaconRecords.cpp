#include "net/beacon/BeaconRecords.h"

namespace Beacon {

void registerMetaTypes()
{
    qRegisterMetaType<Beacon::Endpoint>("Beacon::Endpoint");
    qRegisterMetaType<Beacon::EndpointEvent>("Beacon::EndpointEvent");
    qRegisterMetaType<Beacon::NetworkIssue>("Beacon::NetworkIssue");
}

} // namespace Beacon
