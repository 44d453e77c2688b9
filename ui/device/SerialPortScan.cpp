#include "ui/device/SerialPortScan.h"

#include "ui/device/SerialControllerProbe.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"

#include <QSerialPortInfo>
#include <QThread>
#include <QtDebug>

SerialPortScan::SerialPortScan()
{
    listPorts = &SerialPortScan::AvailablePorts;
    probe = [](QList<DiscoveredDevice>& found, const QString& portName, ProbeKind kind, int progressValue) {
        SerialControllerProbe p;
        return p.ProbeSerialPort(found, portName, kind, progressValue);
    };
    excludedPorts = [] {
        const Preferences* prefs = theApp.preferences;
        return prefs && !SerialShowExcludedPorts ? prefs->SerialPortExcludes : QStringList();
    };
    sleep = [](int ms) { QThread::msleep(ulong(ms)); };
}

QList<SerialPortCandidate> SerialPortScan::Ports() const
{
    QList<SerialPortCandidate> ports = listPorts();
    const QStringList excluded = excludedPorts ? excludedPorts() : QStringList();
    ports.removeIf([&](const SerialPortCandidate& p) { return excluded.contains(p.name); });
    return ports;
}

QList<SerialPortCandidate> SerialPortScan::AvailablePorts()
{
    QList<SerialPortCandidate> ports;
    for (const QSerialPortInfo& info : LoadExcludedSerialPorts()) {
        SerialPortCandidate c;
        c.name = info.portName();
        c.location = info.systemLocation();
        c.vendorId = info.hasVendorIdentifier() ? info.vendorIdentifier() : 0;
        c.productId = info.hasProductIdentifier() ? info.productIdentifier() : 0;
        c.manufacturer = info.manufacturer();
        c.description = info.description();
        ports.append(c);
    }
    return ports;
}

void SerialPortScan::Log(const QString& line) const
{
    if (log)
        log(line);
    else if (DebugLogEnabled)
        qDebug().noquote() << line;
}

SerialPortScan::Choice SerialPortScan::Classify(quint16 vendorId, quint16 productId)
{
    struct Row
    {
        quint16 vendor;
        quint16 product;
        Choice choice;
    };
    static const Row rows[] = {
        { 0x1D50, 0x6015, { ProbeKind::Smoothie, false, "Smoothieware / Rureredi 2" } },
        { 0x0483, 0x5740, { ProbeKind::Gerbil, false, "STM32: Probably Gerbil-STM" } },
        { 0x1A86, 0x7523, { ProbeKind::Ch340, true, nullptr } },
        { 0xFFFF, 0x0005, { ProbeKind::Generic, false, "Atmega: Probably GRBL, could be LPC" } },
        { 0x2341, 0x0043, { ProbeKind::Generic, false, "Uno: Probably GRBL" } },
        { 0x0403, 0x6001, { ProbeKind::Generic, false, "FTDI: Probable Ruida / TopWisdom (possibly GRBL)" } },
    };
    for (const Row& r : rows) {
        if (r.vendor == vendorId && r.product == productId) return r.choice;
    }
    return {};
}

void SerialPortScan::Run(QList<DiscoveredDevice>& found)
{
    found.clear();
    const qsizetype count = Ports().size();
    const auto value = [this](int v) {
        if (setValue) setValue(v);
    };
    if (setRange) setRange(0, int(2 * count + 4));
    // Lets the progress dialog paint before the first port blocks the thread.
    value(0);
    sleep(10);
    value(0);
    value(1);

    int k = 0;
    for (const SerialPortCandidate& port : Ports()) {
        if (!SerialPortMatchesFilter(port, 0)) continue;
        Log(QStringLiteral("Found port: PID %1 VID %2").arg(port.productId).arg(port.vendorId));
        Log(QStringLiteral("Manufacturer: %1").arg(port.manufacturer));
        Log(QStringLiteral("Product: %1 on %2").arg(port.description, port.name));
        const Choice choice = Classify(port.vendorId, port.productId);
        if (choice.note) Log(QString::fromLatin1(choice.note));
        if (!probe(found, port.name, choice.kind, k + 1) && choice.retryAsXTool)
            probe(found, port.name, ProbeKind::XTool, k + 1);
        value(k + 2);
        ++k;
    }
}
