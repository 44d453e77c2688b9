// The Falcon's synchronous operations: uploads and their start or framing,
// the job controls, autofocus, position and settings reads, and the framing
// job itself.
#include "CoreGui/laser/Protocol_Flavor_Creality_Falcon.h"

#include "CoreGui/laser/GCodeEmitState.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "CoreGui/laser/JobSettings.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/BuildInfo.h"
#include "cnc/Toolpath.h"
#include "core/AppContext.h"
#include "net/ApiClient.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMutexLocker>

#include <cmath>
#include <utility>

namespace {

QString Shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The alarm-mapped answer of a start, framing or resume; empty when the
// device accepted or said nothing more specific.
QString RefusalOf(const WebAPI::RequestHandle& h)
{
    const QString status = h.value(QStringLiteral("resultStatus"), QString()).toString();
    return status == QLatin1String("ok") ? QString() : status;
}

} // namespace

bool Protocol_Flavor_Creality_Falcon::RunSynchronous(const QString& endpoint, WebAPI::RequestHandle& request,
    const QVariantMap& params, const QByteArray& payload)
{
    request = WebAPI::RequestHandle();
    if (!apiClient) return false;
    request
        = payload.isEmpty() ? apiClient->call(endpoint, params) : apiClient->call(endpoint, params, payload);
    // A pause or stop sent while an upload runs must not end the upload's
    // hold, or polls would start beside it.
    const std::optional<WebAPI::RequestHandle> outer = syncRequest;
    syncRequest = request;
    syncProgress = 0.0f;
    uploadStartTime = QDateTime::currentDateTime();
    UpdateProgress();
    while (!request.isFinished()) {
        request.waitFor(syncWaitMs);
        QCoreApplication::processEvents();
    }
    const bool ok = request.wait();
    if (outer && !outer->isFinished() && (!syncRequest || syncRequest->isFinished())) syncRequest = outer;
    return ok;
}

bool Protocol_Flavor_Creality_Falcon::RunResultRequest(const QString& endpoint, bool echoBody)
{
    WebAPI::RequestHandle request;
    const bool ok = RunSynchronous(endpoint, request);
    if (echoBody && Verbose() && msgCallback) msgCallback->PostBytes(MsgCode_Info, request.response().raw);
    const bool accepted = ok && request.value(QStringLiteral("result"), -1).toInt() == 0;
    if (ok && !accepted) {
        // An alarm (flame, tilt, overheating) must reach the user; the device
        // keeps it until it is dealt with there.
        const QString refusal = RefusalOf(request);
        if (!refusal.isEmpty()) Report(MsgCode_Error, tr("The machine refused the request: %1").arg(refusal));
    }
    return accepted;
}

bool Protocol_Flavor_Creality_Falcon::PauseEngrave()
{
    return RunResultRequest(QStringLiteral("pause_engrave"), false);
}

bool Protocol_Flavor_Creality_Falcon::ResumeEngrave()
{
    return RunResultRequest(QStringLiteral("resume_engrave"), false);
}

bool Protocol_Flavor_Creality_Falcon::StartEngrave()
{
    return RunResultRequest(QStringLiteral("start_engrave"), false);
}

bool Protocol_Flavor_Creality_Falcon::StopEngrave()
{
    return RunResultRequest(QStringLiteral("stop_engrave"), false);
}

bool Protocol_Flavor_Creality_Falcon::FramePreview()
{
    return RunResultRequest(QStringLiteral("frame_preview"), true);
}

bool Protocol_Flavor_Creality_Falcon::Pause()
{
    Report(MsgCode_Info, tr("Pause Job."));
    return PauseEngrave();
}

bool Protocol_Flavor_Creality_Falcon::Resume()
{
    Report(MsgCode_Info, tr("Resume Job."));
    return ResumeEngrave();
}

bool Protocol_Flavor_Creality_Falcon::Stop(int)
{
    theApp.runType = 0;
    Report(MsgCode_Error, tr("Stopping Job."));
    return StopEngrave();
}

int Protocol_Flavor_Creality_Falcon::SendJob(const QByteArray& gcode, int, int)
{
    // Taken now, whatever follows: a failed upload must not turn the next
    // job into a frame. Framing sets it again right before its upload.
    const bool frame = std::exchange(frameAfterUpload, false);
    if (IsBusy()) return 1;
    Report(MsgCode_Info, tr("Uploading %1 bytes").arg(gcode.size()));
    WebAPI::RequestHandle upload;
    const bool sent = RunSynchronous(QStringLiteral("upload_file"), upload, QVariantMap(), gcode);
    if (!sent
        || upload.value(QStringLiteral("resultStatus"), QStringLiteral("error")).toString()
            != QLatin1String("ok")) {
        Report(MsgCode_Error, tr("Upload failed after %1 seconds.").arg(Shortest(SecondsSinceStart())));
        return 2;
    }
    const double elapsed = SecondsSinceStart();
    bool started = false;
    if (frame) {
        Report(MsgCode_Ack, tr("Upload complete in %1 seconds. Framing.").arg(Shortest(elapsed)));
        started = FramePreview();
    } else {
        Report(MsgCode_Ack, tr("Upload complete in %1 seconds. Starting job.").arg(Shortest(elapsed)));
        started = StartEngrave();
    }
    // The file is on the machine but nothing runs: not a job sent.
    return started ? 0 : 2;
}

bool Protocol_Flavor_Creality_Falcon::AutoFocus(float)
{
    if (IsBusy()) return false;
    WebAPI::RequestHandle request;
    if (!RunSynchronous(QStringLiteral("autofocus"), request)) return false;
    if (request.value(QStringLiteral("result"), -1).toInt() == 0) return true;
    Report(MsgCode_Error,
        tr("Autofocus Failed: %1").arg(request.value(QStringLiteral("resultStatus"), QString()).toString()));
    return false;
}

bool Protocol_Flavor_Creality_Falcon::QueryPositionNow()
{
    WebAPI::RequestHandle request;
    if (!RunSynchronous(QStringLiteral("get_coordinates"), request)) return false;
    CheckReply(request);
    ParsePosition(request);
    UpdateProgress();
    return true;
}

bool Protocol_Flavor_Creality_Falcon::GetPosition(
    float& x, float& y, float& z, bool& zValid, float& a, bool& aValid)
{
    if (!QueryPositionNow()) return false;
    ReadReportedPosition(OT_WORKPIECE, x, y, z, zValid, a, aValid);
    return true;
}

void Protocol_Flavor_Creality_Falcon::ShowFirmwareSettings(FirmwareSettingsTable& table)
{
    table.clear();
    FillGrblSettingsTable(table);
}

bool Protocol_Flavor_Creality_Falcon::ReadFirmwareSettings(FirmwareSettingValues& values)
{
    // Placeholder names are letters, digits and underscores only, so the
    // header's value goes in under an underscore name.
    WebAPI::RequestHandle request;
    if (!RunSynchronous(QStringLiteral("get_download_text"), request,
            { { QStringLiteral("content_disposition"), QStringLiteral("runCtrl") } }))
        return false;
    const QByteArray body = request.response().raw;
    if (Verbose() && msgCallback) msgCallback->PostBytes(MsgCode_Info, body);
    // Lines such as "$110" = "3000.000", quotes included.
    static const QByteArray separator("\" = \"");
    QMap<int, float> read;
    for (const QByteArray& line : body.split('\n')) {
        if (!line.startsWith("\"$") || !line.endsWith('"')) continue;
        const qsizetype p = line.indexOf(separator);
        if (p < 0) continue;
        const qsizetype from = p + separator.size();
        if (from > line.size() - 1) continue;
        read.insert(line.mid(2, p - 2).toInt(), line.mid(from, line.size() - 1 - from).toFloat());
    }
    // Typed for the Grbl table (bits of the mask settings as rows of their
    // own); numbers that table does not know keep their plain value.
    FirmwareSettingValues typed;
    ConvertGrblSettings(read, typed);
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        if (!typed.contains(it.key())) typed.insert(it.key(), double(it.value()));
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        values.insert(it.key(), it.value());
    return true;
}

QByteArray Protocol_Flavor_Creality_Falcon::BuildFrameJob(
    const QList<QPointF>& outline, const JobSettings& settings, float feed, float power)
{
    if (outline.size() < 2) return QByteArray();
    qsizetype n = outline.size();
    if (outline.first() == outline.last()) --n;

    double left = outline.first().x(), right = left, top = outline.first().y(), bottom = top;
    for (const QPointF& p : outline) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    double length = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF d = outline[i] - outline[i == 0 ? n - 1 : i - 1];
        const double square = d.x() * d.x() + d.y() * d.y();
        length += square < 1e-11 ? 0.0 : std::sqrt(square);
    }
    static const char* const origins[3] = { "current position", "user origin", "absolute coords" };
    const int originType = settings.originType;
    const QString origin = originType >= 0 && originType <= 2 ? QString::fromLatin1(origins[originType])
                                                              : QStringLiteral("origin type unset (error)");

    QByteArray out;
    const auto line = [&out](const QString& text) {
        out += text.toLatin1();
        out += '\n';
    };
    line(QStringLiteral("; ") + (ProgramTitle.isEmpty() ? MakeProgramTitle() : ProgramTitle));
    line(QStringLiteral("; %1 device profile, %2").arg(GetName(), origin));
    line(QStringLiteral("; Bounds: X%1 Y%2 to X%3 Y%4")
             .arg(Shortest(left), Shortest(top), Shortest(right), Shortest(bottom)));
    line(QStringLiteral("; Feed speed: F%1").arg(Shortest(double(feed) * 60.0)));
    line(QStringLiteral("; Contour: live"));
    line(QStringLiteral("; Contour Length:%1").arg(Shortest(length)));
    line(QStringLiteral("; Frequency: cycle"));

    QMutexLocker lock(&engineMutex);
    jobEmitState->Reset();
    commandEmitState->Reset();
    moveOrigin[0] = moveOrigin[1] = moveOrigin[2] = 0;
    lastMotion = 0;
    relativeJob = false;
    out += "G00 G17 G40 ";
    templateEngine->RestoreModalState(IsMetricUnits() ? 3 : 4, out, *commandEmitState);
    templateEngine->EmitBlock(QStringLiteral("work_offset"), out, *commandEmitState, false);
    if (originType == 2) {
        templateEngine->RestoreModalState(1, out, *jobEmitState);
    } else {
        templateEngine->RestoreModalState(2, out, *jobEmitState);
        relativeJob = true;
    }
    out += "\nM3\n";

    QPointF offset, reference;
    switch (originType) {
    case 0:
        offset = reference = QPointF(settings.originX, settings.originY);
        break;
    case 1:
        offset = reference = QPointF(settings.originX - userOriginX, settings.originY - userOriginY);
        break;
    default:
        offset = QPointF(settings.originOffsetX, settings.originOffsetY);
        break;
    }
    qsizetype start = 0;
    double best = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF d = outline[i] - reference;
        const double distance = std::hypot(d.x(), d.y());
        if (best < 0 || distance < best) {
            best = distance;
            start = i;
        }
    }
    const auto cutTo = [&](qsizetype index, bool force) {
        const QPointF p = outline[index] - offset;
        EmitMove(1, float(p.x()), float(p.y()), out, false, Toolpath::NotGiven, force);
    };
    currentSpindle = 0;
    currentFeed = feed;
    cutTo(start, true);
    currentSpindle = power;
    const int passes = modelIndex == ModelT1 ? 8 : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (qsizetype k = 1; k <= n; ++k)
            cutTo((start + k) % n, false);
    out += "G1 S0\n";
    // In relative mode (0, 0) is where the head stood when the job began.
    if (originType != 2) EmitMove(0, 0.0f, 0.0f, out, false, Toolpath::NotGiven, false);
    return out;
}

bool Protocol_Flavor_Creality_Falcon::ShowTightFrame(
    const QList<QPointF>& outline, const JobSettings& settings, float feed, float power, bool, bool)
{
    if (IsBusy() || !IsConnected() || outline.size() < 2) return false;
    const QByteArray job = BuildFrameJob(outline, settings, feed, power);
    frameAfterUpload = true;
    if (Verbose() && msgCallback) msgCallback->PostBytes(MsgCode_CommandEcho, job);
    return SendJob(job, 0, 0) == 0;
}
