#include "CoreGui/laser/Protocol_Flavor_RRF_HTTP.h"

#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/NetworkFlavorClient.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/UserDeviceDef.h"
#include "net/ApiClient.h"

Protocol_Flavor_RRF_HTTP::Protocol_Flavor_RRF_HTTP()
    : Protocol_GCode_Custom(Flavor_RRFHttp)
{
    pollTimer.setSingleShot(true);
}

Protocol_Flavor_RRF_HTTP::~Protocol_Flavor_RRF_HTTP() = default;

bool Protocol_Flavor_RRF_HTTP::Init()
{
    // The stream side is the custom protocol's; whether it started changes
    // nothing here.
    Protocol_GCode_Custom::Init();
    const NetworkFlavorClient setup = StartNetworkFlavorClient(this, connection, descriptorPath, DevicePort,
                                                               device ? device->Info : QString(), msgCallback);
    if (!setup.client)
        return false;
    webApiConnection = setup.webApi;
    apiClient = setup.client;
    return true;
}

void Protocol_Flavor_RRF_HTTP::Shutdown()
{
    StopWebApi();
    Protocol_GCode_Custom::Shutdown();
}

void Protocol_Flavor_RRF_HTTP::StopWebApi()
{
    if (messageBox) {
        QMetaObject::invokeMethod(messageBox, "hide");
        messageBox->deleteLater();
        messageBox = nullptr;
    }
    pollTimer.stop();
    if (currentRequest) {
        currentRequest->cancel();
        currentCallback = nullptr;
    }
    if (!apiClient)
        return;
    if (loggedIn) {
        loggedIn = false;
        apiClient->call(QStringLiteral("disconnect")).waitFor(500);
    }
    QObject::disconnect(apiClient, nullptr, this, nullptr);
    apiClient->requestDisconnect();
    apiClient->shutdown();
}

bool Protocol_Flavor_RRF_HTTP::IsMachineIdle() const
{
    return firmwareStatus == QLatin1String("idle") || firmwareStatus == QLatin1String("halted");
}

bool Protocol_Flavor_RRF_HTTP::MayCommand() const
{
    return !uploadRequest && IsMachineIdle();
}

bool Protocol_Flavor_RRF_HTTP::SendRawCommand(const QByteArray& line, bool)
{
    if (!MayCommand())
        return false;
    // With every command shown, the state machine echoes each line once the
    // firmware took it; otherwise the console sees it here, once.
    if (!showAllCommands && msgCallback)
        msgCallback->PostBytes(-11, line);
    QueueGCode(line);
    return true;
}

bool Protocol_Flavor_RRF_HTTP::SendCommandWithTimeout(const QByteArray& command, bool)
{
    if (!MayCommand())
        return false;
    QueueGCode(command);
    return true;
}

bool Protocol_Flavor_RRF_HTTP::SendCommandSequence(const QByteArray& program)
{
    return SendCommandWithTimeout(program, false);
}

bool Protocol_Flavor_RRF_HTTP::StartFile(const QByteArray& name)
{
    // The queue splits at line feeds and the firmware ends a command at CR or
    // NUL: such a name would smuggle further commands in behind M32.
    if (name.contains('\n') || name.contains('\r') || name.contains('\0'))
        return false;
    QueueGCode(QByteArrayLiteral("M32 ") + QuotePath(gcodeFolder.toUtf8() + name));
    return true;
}

bool Protocol_Flavor_RRF_HTTP::QueueGCode(const QByteArray& text)
{
    for (const QByteArray& piece : text.split('\n'))
        if (!piece.isEmpty())
            gcodeQueue.append(piece);
    return true;
}

QByteArray Protocol_Flavor_RRF_HTTP::QuotePath(const QByteArray& path)
{
    QString text = QString::fromUtf8(path);
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return (QLatin1Char('"') + text + QLatin1Char('"')).toUtf8();
}

double Protocol_Flavor_RRF_HTTP::SecondsSinceStart() const
{
    if (!uploadRequest)
        return -1.0;
    return double(uploadStartTime.msecsTo(QDateTime::currentDateTime())) / 1000.0;
}
