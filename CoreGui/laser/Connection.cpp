/*
 * Tells by type id whether a transport uses an IP network; null gives false.
 */
#include "CoreGui/laser/Connection.h"

bool IsNetworkConnection(Connection* c)
{
    if (!c) return false;
    switch (c->GetType()) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 9:
    case 12:
        return true;
    default:
        return false;
    }
}
