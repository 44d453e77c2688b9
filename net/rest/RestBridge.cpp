#include "net/rest/RestBridge.h"

RestBridge::RestBridge(QObject* parent)
    : QObject(parent)
{
}

RestBridge::~RestBridge() = default;
