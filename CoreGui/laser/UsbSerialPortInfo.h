#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A USB device that is present, with the serial port it provides, if any.
struct UsbSerialPortInfo
{
    QByteArray portName; // such as ttyUSB0; empty when the device is no serial port
    QByteArray devicePath; // the device's folder in the kernel's device tree
    quint16 productId = 0;
    quint16 vendorId = 0;

    bool operator==(const UsbSerialPortInfo& o) const = default;
};

// Lists the present USB devices from the kernel's device tree (sysRoot is
// where the USB devices are listed; tests pass a folder of their own). False
// only when that list cannot be read.
bool FindUsbSerialPorts(
    QList<UsbSerialPortInfo>& out, const QString& sysRoot = QStringLiteral("/sys/bus/usb/devices"));
