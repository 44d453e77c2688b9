#include "core/DeviceTables.h"

const QByteArray TemplateCommandLetters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QByteArray TemplateVariableChars("_abcdefghijklmnopqrstuvwxyz");
const QByteArray TemplateTokenStarts("([\\abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

#ifdef Q_OS_WIN
const QStringList SerialPortPrefixes { QStringLiteral("COM") };
#else
const QStringList SerialPortPrefixes { QStringLiteral("ttyUSB"), QStringLiteral("ttyACM"),
    QStringLiteral("ttyS"), QStringLiteral("/dev/ttyUSB"), QStringLiteral("/dev/ttyACM"),
    QStringLiteral("/dev/ttyS"), QStringLiteral("/dev/pts/") };
#endif

bool IsSerialPortName(const QString& nameOrPath)
{
    for (const QString& prefix : SerialPortPrefixes) {
        // A bare prefix names no port.
        if (nameOrPath.size() > prefix.size() && nameOrPath.startsWith(prefix, Qt::CaseSensitive))
            return true;
    }
    return false;
}

QList<const ConnectionTypeInfo*>& ConnectionTypeRegistry()
{
    static QList<const ConnectionTypeInfo*> registry;
    return registry;
}

QMap<const ProtocolDescriptor*, QIcon>& DescriptorIconCache()
{
    static QMap<const ProtocolDescriptor*, QIcon> cache;
    return cache;
}
