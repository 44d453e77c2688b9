/*
 * Drives a laser device over HTTP, sending control actions, autofocus requests and job files and
 * turning the replies into user messages. Init creates the API client and loads the device
 * description before connecting; Shutdown drops the client, so the methods test the pointer. An
 * operation checks the local network address, issues a named call, waits for it and judges the
 * reply. The wait keeps Qt events running, so other methods can be entered meanwhile, and the
 * uploading flag holds off a second upload. Files go up whole or in chunks, depending on their
 * size.
 */
#include "CoreGui/laser/Protocol_Flavor_WeCreat_Http.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "core/AppContext.h"
#include "net/ApiClient.h"
#include "net/RequestHandle.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QNetworkInterface>

#include <algorithm>

// The device description lies in this library's resources (outside any
// namespace, as the resource macro requires).
static void InitDescriptorResources()
{
    // A static initializer runs once however many objects are built. Qt needs the explicit call
    // for resources in a static library, which the linker could otherwise drop.
    static const bool done = [] {
        Q_INIT_RESOURCE(laser);
        return true;
    }();
    (void)done;
}

Protocol_Flavor_WeCreat_Http::Protocol_Flavor_WeCreat_Http()
    : Protocol_GCode_Custom(Flavor_WeCreatHttp)
    , uploadBoundary("KestrixWeCreatBoundary")
{
    InitDescriptorResources();
}

Protocol_Flavor_WeCreat_Http::~Protocol_Flavor_WeCreat_Http() = default;

bool Protocol_Flavor_WeCreat_Http::Init()
{
    const bool base = Protocol_GCode_Custom::Init();
    // The client is created even when the base class failed, and a repeated Init reuses it.
    if (!apiClient) {
        apiClient = new WebAPI::ApiClient(this);
        apiClient->setLogFlag(1);
    }
    if (!base) return false;
    // If loading fails, Init returns false before any connection is attempted, but the client
    // stays in place until Shutdown.
    if (!apiClient->loadDescriptor(descriptorPath)) {
        Report(
            MsgCode_Error, tr("The WeCreat device description %1 could not be loaded.").arg(descriptorPath));
        return false;
    }
    apiClient->connectToServer({ { QStringLiteral("scheme"), QStringLiteral("http") },
        { QStringLiteral("host"), deviceHost }, { QStringLiteral("port"), QString::number(devicePort) } });
    return true;
}

void Protocol_Flavor_WeCreat_Http::Shutdown()
{
    if (apiClient) {
        apiClient->requestDisconnect();
        apiClient->shutdown();
        // Clearing the pointer tells code still waiting further up the stack that the client is
        // gone; UploadChunked tests it before each attempt. A later Init then builds a new one.
        apiClient = nullptr;
    }
    Protocol_GCode_Custom::Shutdown();
}

bool Protocol_Flavor_WeCreat_Http::IsConnected()
{
    // Only a web API connection is judged by the client; other connection types are left to the
    // base class.
    if (connection && connection->GetType() == ConnectionType_WebApi)
        return apiClient && apiClient->isConnected();
    return Protocol_GCode_Custom::IsConnected();
}

void Protocol_Flavor_WeCreat_Http::Report(int code, const QString& text)
{
    if (msgCallback) msgCallback->PostMessage(code, text);
}

QString Protocol_Flavor_WeCreat_Http::NotOnNetworkText() const
{
    return tr("WeCreat device not connecting via http.");
}

// Looks for ownAddress among this computer's addresses; it doesn't contact the device. When
// localAddresses is set, it replaces the system query.
bool Protocol_Flavor_WeCreat_Http::IsOnDeviceNetwork() const
{
    const QList<QHostAddress> addresses
        = localAddresses ? localAddresses() : QNetworkInterface::allAddresses();
    return std::any_of(addresses.cbegin(), addresses.cend(),
        [this](const QHostAddress& a) { return a.isEqual(ownAddress); });
}

bool Protocol_Flavor_WeCreat_Http::WaitForRequest(
    WebAPI::RequestHandle& request, std::function<void()> progress)
{
    // No limit of our own: the request's time-outs end it.
    while (!request.isFinished()) {
        // Waits in slices of 100 ms, so progress and events get their turn between them.
        request.waitFor(100);
        if (progress) progress();
        // Slots run here may change this object, even shut it down, so callers can't assume
        // members are unchanged after the wait.
        QCoreApplication::processEvents();
    }
    return request.wait();
}

// Adds upload progress to the plain wait. The request covers length bytes starting at offset in a
// file of total bytes; a total of 0 means no progress, as the control calls use it.
bool Protocol_Flavor_WeCreat_Http::WaitForRequest(
    WebAPI::RequestHandle& request, qint64 total, qint64 offset, qint64 length)
{
    if (total <= 0) return WaitForRequest(request, std::function<void()>());
    const auto report = [&](qint64 sent) {
        // With total 1000, offset 400 and length 200, 150 bytes sent give 55%. Sending 250 is
        // capped at the length and gives 60%.
        const qint64 percent = std::min(offset + std::min(sent, length), total) * 100 / total;
        // The figure only rises: a retried chunk starts over in bytes but doesn't repeat
        // percentages already shown.
        if (percent <= uploadPercent) return;
        uploadPercent = percent;
        Report(MsgCode_Status, tr("Uploading %1%...").arg(percent));
    };
    // A request can end between two polls, and a chunk's body is longer
    // than its share of the file (the form's fields): the figure is that
    // share, and a request that went through reports all of it.
    const bool ok = WaitForRequest(request, [&] { report(request.bytesSent()); });
    if (ok) report(length);
    return ok;
}

// Success is either HTTP 204, or HTTP 200 with code 0 and the result "ok" in any letter case. A
// missing code reads as -1 and fails. The error text is written only on failure.
bool Protocol_Flavor_WeCreat_Http::ParseReply(const WebAPI::RequestHandle& request, QString& error) const
{
    const WebAPI::ApiResponse response = request.response();
    // Comes before the status test, so a reply that couldn't be understood fails even with HTTP
    // 200.
    if (!response.error.isEmpty()) {
        error = tr("response not understood (HTTP %1): %2").arg(response.httpStatus).arg(response.error);
        return false;
    }
    switch (response.httpStatus) {
    case 200: {
        const QVariant code = request.value(QStringLiteral("code"), -1);
        const QString result = request.value(QStringLiteral("result")).toString();
        if (code.toInt() != 0) {
            error = tr("code %1 and message %2").arg(code.toString(), result);
            return false;
        }
        if (result.compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0) return true;
        error = tr("device reported '%1'").arg(result);
        return false;
    }
    case 204:
        return true;
    default:
        error = tr("error %1").arg(response.httpStatus);
        return false;
    }
}

QString Protocol_Flavor_WeCreat_Http::RequestErrorText(const WebAPI::RequestHandle& request) const
{
    // An empty handle has nothing to wait on and falls through to the general text.
    if (!request.isEmpty()) {
        if (request.wait()) return tr("no error reported");
        const QString error = request.errorText();
        if (!error.isEmpty()) return error;
    }
    return tr("unknown error");
}

// Shared path of pause, resume, stop and home. It blocks until the reply is judged and posts one
// message, either doneText or failText with the reason.
bool Protocol_Flavor_WeCreat_Http::SendControl(int action, const QString& doneText, const QString& failText)
{
    if (!apiClient) return false;
    if (!IsOnDeviceNetwork()) {
        Report(MsgCode_Error, NotOnNetworkText());
        return false;
    }
    WebAPI::RequestHandle request = apiClient->call(
        QStringLiteral("control"), { { QStringLiteral("action"), QString::number(action) } });
    QString error;
    // The zeros choose the wait without progress. A failed request and a refused reply both fill
    // error and meet in the report below.
    if (!WaitForRequest(request, 0, 0, 0)) {
        error = RequestErrorText(request);
    } else if (ParseReply(request, error)) {
        Report(MsgCode_Info, doneText);
        return true;
    }
    Report(MsgCode_Error, tr("%1 - %2").arg(failText, error));
    return false;
}

bool Protocol_Flavor_WeCreat_Http::Pause()
{
    if (!SendControl(0, tr("Paused"), tr("Pause failed"))) return false;
    // Set only once the device has confirmed, so a failed pause leaves the flag as it was. Resume
    // and Stop follow the same rule.
    paused = true;
    return true;
}

bool Protocol_Flavor_WeCreat_Http::Resume()
{
    if (!SendControl(3, tr("Resumed"), tr("Resume failed"))) return false;
    paused = false;
    return true;
}

bool Protocol_Flavor_WeCreat_Http::Stop(int)
{
    // Nothing runs here any more, whatever the device answers.
    theApp.runType = 0;
    if (!SendControl(2, tr("Stopped"), tr("Stop failed"))) return false;
    paused = false;
    return true;
}

bool Protocol_Flavor_WeCreat_Http::Home(float)
{
    return SendControl(4, tr("Homing X/Y"), tr("Homing failed"));
}

bool Protocol_Flavor_WeCreat_Http::AutoFocus(float)
{
    // Refused without a message while a job or an upload is under way.
    if (!apiClient || IsBusy() || uploading) return false;
    if (!IsOnDeviceNetwork()) {
        Report(MsgCode_Error, NotOnNetworkText());
        return false;
    }
    WebAPI::RequestHandle request = apiClient->call(QStringLiteral("autofocus"));
    if (!WaitForRequest(request, 0, 0, 0)) {
        Report(MsgCode_Error, tr("Autofocus failed - %1").arg(RequestErrorText(request)));
        return false;
    }
    const WebAPI::ApiResponse response = request.response();
    // Unlike the control calls, the HTTP status alone decides here; the reply's code and result
    // aren't examined.
    if (response.httpStatus == 200) {
        Report(MsgCode_Info, tr("Autofocus started"));
        return true;
    }
    // Limits how much of the reply's text ends up in the message.
    const QString text = request.value(QStringLiteral("_text")).toString().left(200);
    Report(MsgCode_Error, tr("Autofocus failed with error %1: %2").arg(response.httpStatus).arg(text));
    return false;
}

// Returns 0 on success and 2 when the upload is refused or fails. It blocks until the transfer
// ends, and success means the file has arrived, not that the job runs.
int Protocol_Flavor_WeCreat_Http::UploadLaserFile(QByteArray& data, bool, bool)
{
    if (!apiClient || uploading) return 2;
    if (!IsOnDeviceNetwork()) {
        Report(MsgCode_Error, NotOnNetworkText());
        return 2;
    }
    if (data.size() > MaxFileSize) {
        Report(MsgCode_Error,
            tr("This job is %1 Mb. The device accepts files up to %2 Mb - reduce the job size and send it "
               "again.")
                .arg(data.size() / 1048576)
                .arg(MaxFileSize / 1048576));
        return 2;
    }
    // The digest covers the whole file, in upper-case hex. Every chunk carries this same value,
    // not one of its own.
    const QString md5
        = QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex().toUpper());
    Report(MsgCode_Info, tr("Uploading %1 bytes").arg(data.size()));
    QElapsedTimer timer;
    timer.start();
    // Has to be set before the first wait, because events handled there could start another upload
    // or an autofocus.
    uploading = true;
    paused = false;
    // Starts below zero so that 0% is reported too.
    uploadPercent = -1;
    // A file of exactly SingleShotLimit bytes already goes in chunks.
    const int status = data.size() >= SingleShotLimit ? UploadChunked(data, md5) : UploadWhole(data, md5);
    uploading = false;
    if (status == 0)
        Report(MsgCode_Ack,
            tr("Upload complete in %1 s. Push device button to start.").arg(timer.elapsed() / 1000.0));
    return status;
}

// Sends the file as the body of a single request, without a retry.
int Protocol_Flavor_WeCreat_Http::UploadWhole(const QByteArray& data, const QString& md5)
{
    WebAPI::RequestHandle request
        = apiClient->call(QStringLiteral("upload_file"), { { QStringLiteral("md5"), md5 } }, data);
    QString error;
    if (!WaitForRequest(request, data.size(), 0, data.size()))
        error = RequestErrorText(request);
    else if (ParseReply(request, error))
        return 0;
    Report(MsgCode_Error, tr("Upload failed - %1").arg(error));
    return 2;
}

// Sends the parts strictly in order, each one accepted before the next is built. A part that fails
// all its attempts ends the upload.
int Protocol_Flavor_WeCreat_Http::UploadChunked(const QByteArray& data, const QString& md5)
{
    // Rounds up: 10 bytes in chunks of 4 make 3 parts, of 4, 4 and 2 bytes.
    const int count = int((data.size() + ChunkSize - 1) / ChunkSize);
    for (int index = 0; index < count; ++index) {
        // ChunkSize must be a qint64 for the std::min below to compile, so this product is
        // computed in 64 bits.
        const qint64 offset = index * ChunkSize;
        // One chunk body at a time besides the file.
        const qint64 length = std::min(ChunkSize, qint64(data.size()) - offset);
        // fromRawData only points into data without copying; BuildChunkBody copies the bytes into
        // the body, which the retries then reuse.
        const QByteArray body
            = BuildChunkBody(QByteArray::fromRawData(data.constData() + offset, length), index, count, md5);
        QString error;
        bool sent = false;
        // A failed transfer and a rejected reply both count as an attempt, and error keeps the
        // reason of the latest one.
        for (int attempt = 0; attempt < ChunkAttempts && !sent; ++attempt) {
            // The shutdown of a re-entered event may have taken the client.
            if (!apiClient) {
                error = tr("Client is shut down");
                break;
            }
            WebAPI::RequestHandle request
                = apiClient->call(QStringLiteral("upload_chunk"), { { QStringLiteral("md5"), md5 } }, body);
            if (!WaitForRequest(request, data.size(), offset, length))
                error = RequestErrorText(request);
            else
                sent = ParseReply(request, error);
        }
        if (!sent) {
            Report(MsgCode_Error,
                tr("Upload failed on part %1 of %2 - %3").arg(index + 1).arg(count).arg(error));
            return 2;
        }
    }
    return 0;
}

// Builds a multipart form by hand: four text fields, then the file part. The boundary must match
// the one announced in the request's Content-Type.
QByteArray Protocol_Flavor_WeCreat_Http::BuildChunkBody(
    const QByteArray& chunk, int index, int count, const QString& md5) const
{
    static const QByteArray crlf("\r\n");
    QByteArray body;
    // The extra room is for the form's text; it saves reallocations and is no limit.
    body.reserve(chunk.size() + 512);
    const auto field = [&](const char* name, const QByteArray& value) {
        body += "--" + uploadBoundary + crlf;
        body += QByteArray("Content-Disposition: form-data; name=\"") + name + '"' + crlf + crlf;
        body += value + crlf;
    };
    field("totalNumber", QByteArray::number(count));
    // The nominal size, also for a shorter last part.
    field("chunkSize", QByteArray::number(ChunkSize));
    // Counted from 0, so 3 parts are numbered 0 to 2, while the error message counts from 1.
    field("chunkNumber", QByteArray::number(index));
    field("md5", md5.toUtf8());
    body += "--" + uploadBoundary + crlf;
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"gcode.nc\"" + crlf;
    // The second line break makes the empty line that separates the part's headers from its
    // content.
    body += "Content-Type: application/octet-stream" + crlf + crlf;
    body += chunk;
    body += crlf;
    // The two trailing dashes mark the end of the form.
    body += "--" + uploadBoundary + "--" + crlf;
    return body;
}
