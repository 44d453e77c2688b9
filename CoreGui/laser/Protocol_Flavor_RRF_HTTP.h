#pragma once

#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "net/RequestHandle.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class Connection_WebApi;

namespace WebAPI {
class ApiClient;
}

// RepRapFirmware controllers over their HTTP interface. Commands are not
// streamed: they wait in gcodeQueue until the device layer's state machine,
// in its ready state, sends them in order.
class Protocol_Flavor_RRF_HTTP : public Protocol_GCode_Custom {
    Q_OBJECT
public:
    Protocol_Flavor_RRF_HTTP();
    ~Protocol_Flavor_RRF_HTTP() override;

    // Binds the web client (see NetworkFlavorClient); false without one, or
    // when the device description does not load, which is reported.
    bool Init() override;
    void Shutdown() override;
    bool IsGrblFamily() override { return false; }
    bool HasFirmwareSettings() override { return false; }
    bool CanReadSimSettings() override { return true; }
    bool UploadsWholeFile() override { return true; }
    bool HasStoredFiles() override { return true; }
    bool PostRealtimeCommand(const QByteArray&) override { return false; }
    bool SendCommandAndWait(const QByteArray&, int) override { return false; }
    // The command operations only queue; they refuse while an upload runs or
    // the firmware is neither idle nor halted. wait is ignored.
    bool SendRawCommand(const QByteArray& line, bool wait) override;
    bool SendCommandWithTimeout(const QByteArray& command, bool wait) override;
    bool SendCommandSequence(const QByteArray& program) override;
    // Queues "M32" for a file of gcodeFolder whatever the firmware is doing;
    // false for a name holding CR, LF or NUL.
    bool StartFile(const QByteArray& name) override;

    // Seconds since the running upload started; -1 when none runs.
    double SecondsSinceStart() const;
    // Every non-empty LF-separated line goes to the end of gcodeQueue (a CR
    // stays with its line).
    bool QueueGCode(const QByteArray& text);
    // Enclosed in double quotes, each double quote inside doubled.
    static QByteArray QuotePath(const QByteArray& path);
    bool IsMachineIdle() const;
    // Closes the message box, stops the state machine, logs out and shuts the
    // client down; apiClient keeps its value.
    void StopWebApi();

    // The web-API transport the device is attached through; null over TCP.
    Connection_WebApi* webApiConnection = nullptr;
    // The connection's client, or one of our own (a child) over plain TCP;
    // null until Init.
    WebAPI::ApiClient* apiClient = nullptr;
    static constexpr quint16 DevicePort = 80;
    // Tests load a stand-in description instead.
    QString descriptorPath = QStringLiteral(":/res/webapi/webapi_rrf_v1.json");
    QTimer pollTimer;
    std::optional<WebAPI::RequestHandle> currentRequest;
    std::function<void(const WebAPI::RequestHandle&)> currentCallback;
    QDateTime uploadStartTime;
    std::optional<WebAPI::RequestHandle> uploadRequest;
    QString firmwareStatus = QStringLiteral("unknown");
    bool loggedIn = false;
    // The firmware's message box on screen; a widget, reached through its
    // slots so that this class stays free of widgets.
    QPointer<QObject> messageBox;
    QString gcodeFolder = QStringLiteral("0:/gcodes/");
    QList<QByteArray> gcodeQueue;

private:
    bool MayCommand() const;
};
