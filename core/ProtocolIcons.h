#pragma once

#include <QList>
#include <QString>

#include <functional>

// The protocol families and their icons, for code below the protocol
// registry (the bundle item tree). The registry installs the source; until
// then the list is empty.
struct ProtocolIconEntry
{
    QString name;
    QString iconPath;
};

std::function<QList<ProtocolIconEntry>()>& ProtocolIconSource();
// The installed source's answer, in registry order.
QList<ProtocolIconEntry> ProtocolIconList();
