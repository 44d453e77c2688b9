#include "app/RestAppAuth.h"

const QStringList& RestAppAuth::CapabilityNames()
{
    static const QStringList names { QStringLiteral("state"), QStringLiteral("control"),
        QStringLiteral("project"), QStringLiteral("upload"), QStringLiteral("project_write") };
    return names;
}

bool RestAppAuth::IsCapabilityName(const QString& name)
{
    return CapabilityNames().contains(name, Qt::CaseSensitive);
}

const QSet<QString>& RestAppAuth::PendantCapabilities()
{
    static const QSet<QString> caps { QStringLiteral("state"), QStringLiteral("control"),
        QStringLiteral("upload") };
    return caps;
}
