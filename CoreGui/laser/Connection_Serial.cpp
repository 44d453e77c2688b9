/*
 * Works out which serial ports a connection should try, and in what order. The system's port list
 * is first reduced by the user's excludes, into which an older text file is merged once.
 * SetTargetPort stores either a port name or a list of id filters, and SearchOrder applies them to
 * the remaining ports, adding a device given by its path. FindPorts runs that search and notes
 * whether a named target was not found.
 */
#include "CoreGui/laser/Connection_Serial.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "core/AppContext.h"
#include "core/DeviceTables.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Set at the first merge attempt, so the old file is looked for once per process.
bool SerialLegacyExcludesMerged = false;
// While true, the exclude list is ignored and all ports are returned.
bool SerialShowExcludedPorts = false;

namespace {
// Accepts decimal or, after "0x", hexadecimal: "16" and "0x10" both give 16. Anything from 65536
// up is refused because an id has 16 bits, and value is then left untouched.
bool ReadId(const QString& field, quint32& value)
{
    bool ok = false;
    const qulonglong v = field.startsWith(QLatin1String("0x")) ? field.mid(2).toULongLong(&ok, 16)
                                                               : field.toULongLong(&ok, 10);
    if (!ok || v >= 65536) return false;
    value = quint32(v);
    return true;
}

SerialPortCandidate FromInfo(const QSerialPortInfo& info)
{
    SerialPortCandidate c;
    c.name = info.portName();
    c.location = info.systemLocation();
    // A missing id becomes 0, so a filter asking for a particular id does not match such a port.
    c.vendorId = info.hasVendorIdentifier() ? info.vendorIdentifier() : 0;
    c.productId = info.hasProductIdentifier() ? info.productIdentifier() : 0;
    c.manufacturer = info.manufacturer();
    c.description = info.description();
    return c;
}

// A path given for the port: what it names once every symbolic link is
// followed (/dev/serial/by-id/..., a terminal's link), or empty when that is
// missing or no device.
QString ResolveDevicePath(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty()) return QString();
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    // Terminals are character devices; a regular file or a directory is turned down here.
    if (::stat(QFile::encodeName(resolved).constData(), &st) != 0 || !S_ISCHR(st.st_mode)) return QString();
#endif
    return resolved;
}

void MergeLegacyExcludes()
{
    if (SerialLegacyExcludesMerged) return;
    SerialLegacyExcludesMerged = true;
    Preferences* prefs = theApp.preferences;
    const QString path = GetSettingsDir() + QStringLiteral("/PortExclude.txt");
    QFile file(path);
    if (!file.exists()) return;
    if (prefs && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // Blank lines and names already in the preferences are skipped, so merging adds no
            // duplicates.
            if (!line.isEmpty() && !prefs->SerialPortExcludes.contains(line))
                prefs->SerialPortExcludes.append(line);
        }
        file.close();
    }
    // QFile::rename does not overwrite, so an earlier .old file has to go first. Once renamed, the
    // list is not found at the next start.
    QFile::remove(path + QStringLiteral(".old"));
    QFile::rename(path, path + QStringLiteral(".old"));
}
} // namespace

// Returns the ports that remain after the excludes, not the excluded ones. Excludes are compared
// with the exact port name.
QList<QSerialPortInfo> LoadExcludedSerialPorts()
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    // Must come before the excludes are read, or names from the old file would be missed on the
    // first call.
    MergeLegacyExcludes();
    const Preferences* prefs = theApp.preferences;
    if (SerialShowExcludedPorts || !prefs || prefs->SerialPortExcludes.isEmpty()) return ports;
    if (DebugLogEnabled) qDebug() << "Excluded ports: " << prefs->SerialPortExcludes;
    QList<QSerialPortInfo> kept;
    for (const QSerialPortInfo& p : ports) {
        if (!prefs->SerialPortExcludes.contains(p.portName())) kept.append(p);
    }
    return kept;
}

// The filter holds the vendor in its high 16 bits and the product in the low 16, and a zero half
// matches any id. 0x00200000 accepts every product of vendor 0x20, and 0 leaves only the name
// test.
bool SerialPortMatchesFilter(const SerialPortCandidate& port, quint32 filter)
{
    const quint16 product = quint16(filter & 0xFFFF);
    const quint16 vendor = quint16(filter >> 16);
    if (product != 0 && product != port.productId) return false;
    if (vendor != 0 && vendor != port.vendorId) return false;
    return IsSerialPortName(port.name) || IsSerialPortName(port.location);
}

bool SerialPortMatchesFilter(const QSerialPortInfo& port, quint32 filter)
{
    return SerialPortMatchesFilter(FromInfo(port), filter);
}

// One usable serial port is enough, even if it is not the target.
bool Connection_Serial::IsPortAvailable()
{
    for (const QSerialPortInfo& p : LoadExcludedSerialPorts()) {
        if (IsSerialPortName(p.portName())) return true;
    }
    // A device given by its path (a pseudo-terminal is never listed).
    return targetPortName.startsWith(QLatin1Char('/')) && !ResolveDevicePath(targetPortName).isEmpty();
}

void Connection_Serial::Trace(const char* prefix, const QByteArray& bytes) const
{
    if (!DebugLogEnabled) return;
    qDebug().noquote() << prefix
                       << (isTextBased ? QString::fromLatin1(bytes) : QString::fromLatin1(bytes.toHex(' ')));
}

// Text without a colon is a port name. Otherwise it is a comma-separated list of product:vendor
// pairs: "16:32" is stored as 0x00200010. Pieces that do not parse are skipped without notice.
void Connection_Serial::SetTargetPort(const QString& text)
{
    idFilters.clear();
    if (!text.contains(QLatin1Char(':'))) {
        targetPortName = text;
        return;
    }
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QStringList fields = piece.split(QLatin1Char(':'));
        if (fields.size() != 2) continue;
        quint32 product = 0, vendor = 0;
        if (!ReadId(fields[0], product) || !ReadId(fields[1], vendor)) continue;
        idFilters.append(product | (vendor << 16));
    }
}

QList<SerialPortCandidate> Connection_Serial::SearchOrder() const
{
    QList<SerialPortCandidate> ports;
    for (const QSerialPortInfo& p : LoadExcludedSerialPorts())
        ports.append(FromInfo(p));
    // Qt does not list pseudo-terminals; a target given by its path is a
    // candidate of its own, opened as the device the path leads to.
    QString resolved;
    if (targetPortName.startsWith(QLatin1Char('/'))) {
        resolved = ResolveDevicePath(targetPortName);
        bool listed = false;
        for (const SerialPortCandidate& c : ports)
            listed
                = listed || c.location == targetPortName || (!resolved.isEmpty() && c.location == resolved);
        // Added only when the system list lacks it under both the given and the resolved path, so
        // the device is not tried twice.
        if (!listed && !resolved.isEmpty()) {
            SerialPortCandidate c;
            c.name = targetPortName;
            c.location = resolved;
            ports.append(c);
        }
    }
    if (!lastPortName.isEmpty()) {
        // Moves the port used last to the front, so A, B, C with C last becomes C, A, B. Index 0
        // needs no move, hence the start at 1.
        for (qsizetype i = 1; i < ports.size(); ++i) {
            if (ports[i].name == lastPortName) {
                ports.move(i, 0);
                break;
            }
        }
    }
    QList<SerialPortCandidate> order;
    // Without id filters a single pass with filter 0 lets every serial port through. With filters
    // there is one pass for each, so ports matching an earlier filter come first.
    const qsizetype passes = idFilters.isEmpty() ? 1 : idFilters.size();
    for (qsizetype pass = 0; pass < passes; ++pass) {
        const quint32 filter = idFilters.isEmpty() ? 0 : idFilters[pass];
        for (const SerialPortCandidate& c : ports) {
            if (!SerialPortMatchesFilter(c, filter)) continue;
            // A named target may match by name, by location or by the device its link leads to.
            if (!targetPortName.isEmpty() && c.name != targetPortName && c.location != targetPortName
                && (resolved.isEmpty() || c.location != resolved))
                continue;
            // A port that fits several filters keeps its first place and is listed once.
            bool seen = false;
            for (const SerialPortCandidate& o : order)
                seen = seen || o.location == c.location;
            if (!seen) order.append(c);
        }
    }
    return order;
}

QList<SerialPortCandidate> Connection_Serial::FindPorts()
{
    QList<SerialPortCandidate> order = SearchOrder();
    // Stays false when no target is named, even if no port was found at all.
    targetPortMissing = !targetPortName.isEmpty() && order.isEmpty();
    return order;
}
