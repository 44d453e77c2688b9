#pragma once

#include "CoreGui/laser/Connection_Serial.h"
#include "ui/device/DiscoveredDevice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The port scan of the device discovery: every serial port the user has not
// excluded, probed once (a USB bridge chip that finds nothing twice) with a
// probe kind chosen by its USB ids. Headless; the wizard shows the progress.
class SerialPortScan
{
public:
    SerialPortScan();

    // The available ports, and the names of those the user excluded.
    std::function<QList<SerialPortCandidate>()> listPorts;
    std::function<QStringList()> excludedPorts;
    // Probes one port; true when it appended a record.
    std::function<bool(
        QList<DiscoveredDevice>& found, const QString& portName, ProbeKind kind, int progressValue)>
        probe;
    std::function<void(int minimum, int maximum)> setRange;
    std::function<void(int value)> setValue;
    std::function<void(int ms)> sleep;
    std::function<void(const QString& line)> log;

    // Empties found, then fills it.
    void Run(QList<DiscoveredDevice>& found);

    // The kind a port is probed with first, whether a port that found nothing
    // is tried again as an xTool, and the log line its ids give (if any).
    struct Choice
    {
        ProbeKind kind = ProbeKind::Generic;
        bool retryAsXTool = false;
        const char* note = nullptr;
    };
    static Choice Classify(quint16 vendorId, quint16 productId);

    static QList<SerialPortCandidate> AvailablePorts();

private:
    QList<SerialPortCandidate> Ports() const;
    void Log(const QString& line) const;
};
