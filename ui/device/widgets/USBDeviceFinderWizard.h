#pragma once

#include "CoreGui/laser/UsbSerialPortInfo.h"

#include <QList>
#include <QString>
#include <QWizard>

#include <memory>

namespace Ui {
class USBDeviceFinderWizard;
}

// Tells the user which USB device was just plugged in: the list of present
// devices is taken on page 1, polled every 500 ms, and the first poll that
// shows a new device moves on to page 2, which reports its ids, its serial
// port, or the kernel module a known serial chip without a port lacks.
class USBDeviceFinderWizard : public QWizard
{
    Q_OBJECT
public:
    static constexpr int PollMs = 500;

    explicit USBDeviceFinderWizard(QWidget* parent = nullptr);
    ~USBDeviceFinderWizard() override;

    // Where the USB devices are listed; tests point it at a tree of their own.
    static QString usbDeviceRoot;

    // The index in after of the last device that before lacks; -1 when the
    // counts are equal, after is empty or nothing is new.
    static int NewDeviceIndex(const QList<UsbSerialPortInfo>& before, const QList<UsbSerialPortInfo>& after);
    // The findings text for a device (null: none found).
    static QString Findings(const UsbSerialPortInfo* device);

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void on_USBDeviceFinderWizard_currentIdChanged(int id);

private:
    void StopPolling();
    void ShowFindings();
    static QList<UsbSerialPortInfo> Present();

    std::unique_ptr<Ui::USBDeviceFinderWizard> ui;
    QList<UsbSerialPortInfo> devicesBefore;
    QList<UsbSerialPortInfo> devicesAfter;
    int timerId = 0;
};
