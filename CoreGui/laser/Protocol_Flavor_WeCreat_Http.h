#pragma once

#include "CoreGui/laser/Protocol_GCode_Custom.h"

#include <QHostAddress>
#include <QList>

#include <functional>

namespace WebAPI {
class ApiClient;
class RequestHandle;
} // namespace WebAPI

// WeCreat lasers over their HTTP interface. G-code comes from the flavour's
// templates like any custom G-code device; a finished job goes up as one file
// (in chunks when large) and the user starts it with the device's button.
// Pause, resume, stop, homing and autofocus are HTTP requests. Every request
// blocks its caller while the GUI keeps handling events.
class Protocol_Flavor_WeCreat_Http : public Protocol_GCode_Custom
{
    Q_OBJECT
public:
    Protocol_Flavor_WeCreat_Http();
    ~Protocol_Flavor_WeCreat_Http() override;

    bool Init() override;
    void Shutdown() override;
    // Over the web-API transport there is no stream link; the device is
    // there when our own client reached it.
    bool IsConnected() override;
    bool UploadsWholeFile() override { return true; }
    bool IsLaserEngraver() const override { return true; }
    // 0 when the file is on the device, 2 when refused or failed; the flags
    // are not used.
    int UploadLaserFile(QByteArray& data, bool, bool) override;
    bool IsPaused() override { return paused; }
    bool Pause() override;
    bool Resume() override;
    bool Stop(int arg) override;
    bool Home(float feed) override;
    bool AutoFocus(float feed) override;

    // The device answers only while this computer is on the device's own
    // access-point network, where it has the address below.
    bool IsOnDeviceNetwork() const;

    // Waits for the request while the application keeps handling its events,
    // calling progress (when set) after every 100 ms; true when it succeeded.
    // Timers, replies and user actions run meanwhile, operations on this
    // protocol included, so callers must allow being re-entered.
    bool WaitForRequest(WebAPI::RequestHandle& request, std::function<void()> progress);
    // The same, reporting "Uploading n%..." when total > 0 and the figure
    // has risen since the upload's last report (a chunk sent again starts
    // over); the request carries length bytes of the whole file from offset.
    bool WaitForRequest(WebAPI::RequestHandle& request, qint64 total, qint64 offset, qint64 length);
    // Judges a finished reply; false with the reason in error.
    bool ParseReply(const WebAPI::RequestHandle& request, QString& error) const;
    // Waits for the request, then says why it failed: "no error reported"
    // when it did not, the engine's message for its own errors, "unknown
    // error" for anything else and for an empty handle.
    QString RequestErrorText(const WebAPI::RequestHandle& request) const;
    bool SendControl(int action, const QString& doneText, const QString& failText);
    int UploadWhole(const QByteArray& data, const QString& md5);
    int UploadChunked(const QByteArray& data, const QString& md5);
    QByteArray BuildChunkBody(const QByteArray& chunk, int index, int count, const QString& md5) const;

    static constexpr qint64 MaxFileSize = 83886080;
    static constexpr qint64 SingleShotLimit = 26214400;
    static constexpr qint64 ChunkSize = 2097152;
    static constexpr int ChunkAttempts = 3;

    // Made by Init as a child of the protocol; null before and after Shutdown.
    WebAPI::ApiClient* apiClient = nullptr;
    // Multipart boundary of the uploads; the "upload_chunk" endpoint names
    // the same one in its content type.
    QByteArray uploadBoundary;
    bool uploading = false;
    bool paused = false;
    // The last "Uploading n%..." figure of the upload under way, -1 before its first.
    qint64 uploadPercent = -1;

    // The device's fixed address on its network and the address this
    // computer gets there. Tests point them at a stand-in on loopback.
    QString deviceHost = QStringLiteral("192.168.42.1");
    quint16 devicePort = 8080;
    QHostAddress ownAddress = QHostAddress(QStringLiteral("192.168.42.100"));
    QString descriptorPath = QStringLiteral(":/res/webapi/webapi_wecreat_v1.json");
    // This computer's interface addresses; the system's unless replaced.
    std::function<QList<QHostAddress>()> localAddresses;

private:
    void Report(int code, const QString& text);
    QString NotOnNetworkText() const;
};
