#pragma once

#include "CoreGui/laser/Connection.h"

#include <QList>
#include <QStringList>

class LibUsbBackend;

// A controller that shows up as a raw USB device with bulk endpoints. The
// device is chosen from the supported vendor/product ids, and by the port
// text: empty takes the first, "<position|address>" the one at that bus
// address, anything else the one with that serial number. Transfers are
// synchronous and block the caller up to their time-out.
class Connection_LibUSB : public Connection
{
    Q_OBJECT
public:
    explicit Connection_LibUSB(LibUsbBackend* backend = nullptr);
    ~Connection_LibUSB() override;

    int GetType() override { return ConnectionType_LibUSB; }
    void Close() override;
    bool IsConnected() override { return handle != nullptr; }
    bool Connect(int timeoutMs) override;
    void Connect() override;
    void Disconnect() override { Close(); }
    void DisconnectAfterSend() override { Disconnect(); }
    int Send(const char* data, int length) override { return SendWithTimeout(data, length, writeTimeoutMs); }
    bool Receive(QByteArray& into) override;
    bool ReadLine(QByteArray&) override { return false; }

    int SendWithTimeout(const char* data, int length, int timeoutMs);
    // Appends "<position|address>" for every supported device attached.
    bool ListPorts(QStringList& out);

    // Each entry: vendor id in the high 16 bits, product id in the low 16.
    QList<quint32> supportedIds;
    QString portText;
    quint8 outEndpoint = 0x01;
    quint8 inEndpoint = 0x81;
    quint16 vendorId = 0, productId = 0;
    int writeTimeoutMs = 3000;
    int readTimeoutMs = 500;
    bool debugLogging = false;

    static int LiveInstances();
    static bool LibraryInitialised();

private:
    void LogError(const char* text, int code);

    LibUsbBackend& usb;
    void* handle = nullptr;
};
