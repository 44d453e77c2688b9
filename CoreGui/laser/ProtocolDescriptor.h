#pragma once

#include "core/MinList.h"
#include "core/MinNode.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Protocol;

// One protocol family of the registry; constructing a descriptor registers it.
class ProtocolDescriptor : public MinNode
{
public:
    using Factory = std::function<Protocol*(const std::optional<QString>& flavorKey)>;

    ProtocolDescriptor(
        const QString& name, const QString& iconPath, const QList<int>& connectionTypes, Factory factory);
    ~ProtocolDescriptor() override;

    virtual bool Unnamed1() const { return false; }
    virtual QString Unnamed2() const { return QString(); }

    QString Category() const;
    bool IsLabs() const { return caps[12] != 0; }

    QString name;
    QString iconPath;
    QList<int> connectionTypes;
    QString displayName;
    quint8 enabled = 1;
    quintptr reserved[2] = { 0, 0 };
    QList<int> extra;
    // Capability bytes; only isDsp (index 9), isGalvo (11) and isLabs (12) are read.
    quint8 caps[13] = { 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0 };
    Factory factory;
};

class GCodeCustomDescriptor : public ProtocolDescriptor
{
public:
    GCodeCustomDescriptor();
};

MinList& ProtocolDescriptors();
ProtocolDescriptor* FindProtocolDescriptor(const QString& name);
// The custom G-code family: the networked vendor flavours get their own
// protocols, every other flavour the custom one (grbl without a key).
Protocol* CreateGCodeProtocol(const std::optional<QString>& flavorKey);
// Builds the protocol a device profile names; null when no descriptor bears the name.
Protocol* CreateProtocol(const QString& protocolName, const std::optional<QString>& flavorKey);
