#pragma once

#include <QList>

class UserDeviceDef;

// The first port from startPort, count ports tried, that no device profile
// uses for its pendant or application API and that a server can listen on at
// 127.0.0.1 (probed by listening and closing again). startPort when none is.
int FindFreeTcpPort(int startPort, int count, const QList<UserDeviceDef*>& devices);
