#pragma once

#include <QByteArray>

// One framed message on the link to the relay bridge.
struct RelayMessage
{
    char type = 'L';
    QByteArray payload;
};
