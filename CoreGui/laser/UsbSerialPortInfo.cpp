#include "CoreGui/laser/UsbSerialPortInfo.h"

#include "core/DeviceTables.h"

#include <QDir>
#include <QFile>

namespace {
bool ReadHexId(const QString& path, quint16& id)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    bool ok = false;
    const uint v = f.readAll().trimmed().toUInt(&ok, 16);
    if (!ok || v > 0xFFFF) return false;
    id = quint16(v);
    return true;
}

// The serial port below a device's folder: interfaces list it as "tty/<name>"
// (ACM) or as a folder of its own (USB serial converters). Links are not
// followed, and folders of other USB devices (the children of a hub) are not
// entered, so a hub never takes the port of a device plugged into it.
QByteArray FindPortName(const QString& dir, int depth = 0)
{
    if (depth > 4) return QByteArray();
    const QStringList subs
        = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : subs) {
        if (IsSerialPortName(name)) return name.toLatin1();
    }
    for (const QString& name : subs) {
        const QString sub = dir + QLatin1Char('/') + name;
        if (QFile::exists(sub + QStringLiteral("/idVendor"))) continue;
        const QByteArray found = FindPortName(sub, depth + 1);
        if (!found.isEmpty()) return found;
    }
    return QByteArray();
}
} // namespace

bool FindUsbSerialPorts(QList<UsbSerialPortInfo>& out, const QString& sysRoot)
{
    out.clear();
    QDir root(sysRoot);
    if (!root.exists()) return false;
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& e : entries) {
        const QString dir = root.filePath(e);
        UsbSerialPortInfo info;
        // Interfaces have no ids of their own; only devices are listed.
        if (!ReadHexId(dir + QStringLiteral("/idVendor"), info.vendorId)
            || !ReadHexId(dir + QStringLiteral("/idProduct"), info.productId))
            continue;
        info.devicePath = QDir(dir).canonicalPath().toLatin1();
        if (info.devicePath.isEmpty()) info.devicePath = dir.toLatin1();
        info.portName = FindPortName(dir);
        out.append(info);
    }
    return true;
}
