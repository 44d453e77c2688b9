// The Falcon's state machine: identification, idle polls, jogs and homing,
// each step one asynchronous request whose reply picks the next state.
#include "CoreGui/laser/Protocol_Flavor_Creality_Falcon.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/FalconTables.h"
#include "net/ApiClient.h"

#include <QDebug>
#include <QJsonArray>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace {

constexpr int ResetDelayMs = 100;
constexpr int IdleDelayMs = 500;
// Distances at or below this count as travelled.
constexpr double JogEpsilon = 0.0001;

QString Shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A reply that arrived with a success status. The engine completes a request
// whatever status the device answered with; an error status is a failed
// reply here.
bool ReplyOk(const WebAPI::RequestHandle& h)
{
    if (!h.succeeded()) return false;
    const int status = h.response().httpStatus;
    return status >= 200 && status < 300;
}

} // namespace

void Protocol_Flavor_Creality_Falcon::enter_state(int state)
{
    pollTimer.stop();
    currentState = state;
    if (state == 1 || state == 7) {
        timedState = state;
        pollTimer.start(state == 1 ? ResetDelayMs : IdleDelayMs);
    } else {
        timedState = 0;
    }

    switch (state) {
    case 1:
        liveness = 0;
        break;
    case 2:
        request_model([this](bool ok) {
            if (!ok) {
                enter_state(1);
                return;
            }
            // From now on only the client talks to the device.
            if (connection && connection->GetType() == ConnectionType_TCP) connection->Disconnect();
            enter_state(modelIndex >= 1 && modelIndex <= 3 ? 3 : 5);
        });
        break;
    case 3:
        request_lasertype([this](bool) { enter_state(4); });
        break;
    case 4:
        request_framesizes([this](bool) { enter_state(5); });
        break;
    case 5:
        request_worksize([this](bool) {
            ApplyDeviceClass();
            enter_state(6);
        });
        break;
    case 6:
        request_status([this] {
            if (homeOnConnect) {
                homeAxis = -1;
                homePending = true;
                enter_state(14);
            } else {
                enter_state(7);
            }
        });
        break;
    case 7:
        if (syncRequest) break;
        if (jogPending)
            enter_state(12);
        else if (homePending)
            enter_state(14);
        break;
    case 8:
        request_status([this] { enter_state(7); });
        break;
    case 9:
        request_position([this] { enter_state(7); });
        break;
    case 10:
        request_progress([this] { enter_state(7); });
        break;
    case 12: {
        if (!jogPending) {
            enter_state(7);
            break;
        }
        int axis = -1;
        for (int i = 0; i < 4 && axis < 0; ++i)
            if (std::fabs(jogRemaining[i]) > JogEpsilon) axis = i;
        if (axis < 0) {
            jogPending = false;
            enter_state(7);
            break;
        }
        const double distance = jogRemaining[axis];
        request_jog(axis, distance, axis == 2 ? jogSpeedZ : jogSpeedXY, [this, axis, distance](bool) {
            // A jog added meanwhile has grown the remainder; only what was
            // asked for is taken off.
            jogRemaining[axis] -= distance;
            if (std::fabs(jogRemaining[axis]) <= JogEpsilon) jogRemaining[axis] = 0;
            enter_state(13);
        });
        break;
    }
    case 13:
        request_status([this] { enter_state(statusText == QLatin1String("jogging") ? 13 : 12); });
        break;
    case 14:
        if (!homePending) {
            enter_state(7);
            break;
        }
        Report(MsgCode_Info, tr("Homing."));
        request_home(homeAxis, [this](bool ok) {
            homePending = false;
            enter_state(ok ? 15 : 7);
        });
        break;
    case 15:
        request_status([this] { enter_state(statusText == QLatin1String("idle") ? 7 : 15); });
        break;
    default:
        break;
    }
}

void Protocol_Flavor_Creality_Falcon::OnPollTimer()
{
    switch (currentState) {
    case 1:
        enter_state(2);
        break;
    case 7: {
        if (syncRequest) {
            enter_state(7);
            break;
        }
        static constexpr int polls[4] = { 8, 9, 10, 9 };
        const int next = polls[pollCounter];
        pollCounter = (pollCounter + 1) % 4;
        enter_state(next);
        break;
    }
    default:
        break;
    }
}

void Protocol_Flavor_Creality_Falcon::OnRequestFinished(const WebAPI::RequestHandle& handle)
{
    if (syncRequest && *syncRequest == handle) {
        UpdateProgress();
        return;
    }
    if (!currentRequest || !(*currentRequest == handle)) return;
    timedState = 0;
    if (!handle.isFinished()) return;
    const auto then = currentCallback;
    currentRequest.reset();
    currentCallback = nullptr;
    if (then) then(handle);
}

void Protocol_Flavor_Creality_Falcon::CheckReply(const WebAPI::RequestHandle& handle)
{
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss "));
    const bool ok = ReplyOk(handle);
    if (!ok && Verbose() && msgCallback) {
        // A request that failed outright has no reply: no body, no status.
        const WebAPI::ApiResponse response = handle.response();
        if (!response.raw.isEmpty())
            msgCallback->PostBytes(MsgCode_Error, response.raw);
        else if (response.httpStatus != 0)
            Report(MsgCode_Error, time + tr("HTTP Error: ") + QString::number(response.httpStatus));
        else if (const QString why = handle.errorText(); !handle.timedOut() && !why.isEmpty()
                 && !why.contains(QLatin1String("timeout"), Qt::CaseInsensitive))
            // Closed unanswered, refused or too large: in the link's own words, not as a time-out.
            Report(MsgCode_Error,
                time + tr("HTTP request failed after %1ms: %2").arg(handle.totalTimeMs()).arg(why));
        else
            Report(MsgCode_Error, time + tr("HTTP Timeout: %1ms ").arg(handle.totalTimeMs()));
    }
    if (ok) {
        if (liveness == 0 && Verbose())
            Report(MsgCode_Info, time + tr("Connected", "device connection state"));
        liveness = 5;
    } else if (liveness > 0) {
        if (--liveness == 0 && Verbose())
            Report(MsgCode_Info, time + tr("Disconnected", "device connection state"));
    }
}

void Protocol_Flavor_Creality_Falcon::EchoBody(const WebAPI::RequestHandle& handle)
{
    if (Verbose() && msgCallback) msgCallback->PostBytes(MsgCode_Info, handle.response().raw);
}

void Protocol_Flavor_Creality_Falcon::Send(const QString& endpoint, const QVariantMap& params,
    std::function<void(const WebAPI::RequestHandle&)> handler)
{
    if (!apiClient) return;
    const WebAPI::RequestHandle handle = apiClient->call(endpoint, params);
    currentCallback = std::move(handler);
    currentRequest = handle;
}

void Protocol_Flavor_Creality_Falcon::request_model(std::function<void(bool)> then)
{
    Send(QStringLiteral("get_model"), {}, [this, then](const WebAPI::RequestHandle& h) {
        CheckReply(h);
        const bool ok = ReplyOk(h);
        if (ok) {
            EchoBody(h);
            modelText = h.value(QStringLiteral("deviceModel"), QString()).toString();
            modelIndex = FalconModelFromName(modelText);
            Report(MsgCode_Ack, tr("Connected: %1").arg(modelText));
            if (modelIndex == 0) Report(MsgCode_Error, tr("Warning: Unknown Model"));
        }
        then(ok);
    });
}

void Protocol_Flavor_Creality_Falcon::request_lasertype(std::function<void(bool)> then)
{
    Send(QStringLiteral("get_lasertype"), {}, [this, then](const WebAPI::RequestHandle& h) {
        CheckReply(h);
        const bool ok = ReplyOk(h);
        if (ok) {
            EchoBody(h);
            laserTypeText = h.value(QStringLiteral("laserType"), QString()).toString();
            lensText = h.value(QStringLiteral("fieldLensStr"), QString()).toString();
            detectedLaserSource = LookupLaserType(laserTypeText);
            lensIndex = FalconLensFromName(lensText);
            if (!laserTypeText.isEmpty()) Report(MsgCode_Ack, tr("Laser: %1").arg(laserTypeText));
            if (!lensText.isEmpty()) Report(MsgCode_Ack, tr("Lens: %1").arg(lensText));
        }
        then(ok);
    });
}

void Protocol_Flavor_Creality_Falcon::request_framesizes(std::function<void(bool)> then)
{
    Send(QStringLiteral("get_framesizes"), {}, [this, then](const WebAPI::RequestHandle& h) {
        CheckReply(h);
        const bool ok = ReplyOk(h);
        if (ok) {
            EchoBody(h);
            const QJsonArray sizes
                = QJsonArray::fromVariantList(h.value(QStringLiteral("framSizesList")).toList());
            if (!sizes.isEmpty()) {
                double bestArea = 0;
                QSize best(-1, -1);
                for (const QJsonValue& entry : sizes) {
                    if (!entry.isString()) continue;
                    const QStringList parts = entry.toString().split(QLatin1Char('x'));
                    if (parts.size() != 2) continue;
                    bool wOk = false, hOk = false;
                    const double w = parts[0].toDouble(&wOk);
                    const double hgt = parts[1].toDouble(&hOk);
                    if (!wOk || !hOk) continue;
                    // Strictly larger: the first of equal sizes wins.
                    if (w * hgt > bestArea) {
                        bestArea = w * hgt;
                        best = QSize(int(w), int(hgt));
                    }
                }
                cameraFrameSize = best;
                Report(MsgCode_Info, tr("Camera Size X:%1 Y:%2").arg(best.width()).arg(best.height()));
            }
        }
        then(ok);
    });
}

void Protocol_Flavor_Creality_Falcon::request_worksize(std::function<void(bool)> then)
{
    if (lensIndex == LensUltraviolet130) {
        // This lens has a fixed field; the device is not asked.
        ReportWorkSize(75, 75);
        then(true);
        return;
    }
    Send(QStringLiteral("get_workarea"), {}, [this, then](const WebAPI::RequestHandle& h) {
        CheckReply(h);
        if (ReplyOk(h)) {
            EchoBody(h);
            QString area = h.value(QStringLiteral("area"), QString()).toString();
            if (area.endsWith(QLatin1String("mm"))) {
                area.chop(2);
                const QStringList parts = area.split(QLatin1Char('*'));
                if (parts.size() == 2) {
                    ReportWorkSize(parts[0].toInt(), parts[1].toInt());
                    then(true);
                    return;
                }
            }
        }
        then(false);
    });
}

void Protocol_Flavor_Creality_Falcon::ReportWorkSize(double x, double y)
{
    Report(MsgCode_Info, tr("Workspace Size X:%1 Y:%2").arg(Shortest(x), Shortest(y)));
    const float width = device ? device->Width : 0.0f;
    const float height = device ? device->Height : 0.0f;
    const float depth = device ? device->Depth : 0.0f;
    CheckMachineSize(float(x), width, float(y), height, depth, depth);
}

void Protocol_Flavor_Creality_Falcon::ParseStatus(const WebAPI::RequestHandle& handle)
{
    if (ReplyOk(handle))
        statusText = handle.value(QStringLiteral("stateName"), QStringLiteral("unknown")).toString();
}

void Protocol_Flavor_Creality_Falcon::ParsePosition(const WebAPI::RequestHandle& handle)
{
    if (!ReplyOk(handle)) return;
    QString text = handle.value(QStringLiteral("mpos"), QString()).toString();
    text.remove(QLatin1Char('<'));
    text.remove(QLatin1Char('>'));
    const QStringList parts = text.split(QLatin1Char(','));
    const auto part = [&parts](int i) { return i < parts.size() ? float(parts[i].toDouble()) : 0.0f; };
    const AxisPosition position(part(0), part(1), part(2), part(3));
    theApp.toolModel.state().UpdateBothPositions(position, this);
}

void Protocol_Flavor_Creality_Falcon::request_status(std::function<void()> then)
{
    Send(QStringLiteral("get_state"), {}, [this, then](const WebAPI::RequestHandle& h) {
        CheckReply(h);
        ParseStatus(h);
        then();
    });
}

void Protocol_Flavor_Creality_Falcon::request_position(std::function<void()> then)
{
    Send(QStringLiteral("get_coordinates"), {}, [this, then](const WebAPI::RequestHandle& h) {
        CheckReply(h);
        ParsePosition(h);
        then();
    });
}

void Protocol_Flavor_Creality_Falcon::request_progress(std::function<void()> then)
{
    Send(QStringLiteral("get_progress"), {}, [this, then](const WebAPI::RequestHandle& h) {
        CheckReply(h);
        if (ReplyOk(h)) jobProgress = h.value(QStringLiteral("progress"), QStringLiteral("0.0")).toDouble();
        then();
    });
}

namespace {

bool ResultIsZero(const WebAPI::RequestHandle& h, const QString& status)
{
    const int result = h.value(QStringLiteral("result"), -1).toInt();
    if (result != 0)
        qDebug().noquote() << "jog failed" << status << h.response().httpStatus << h.queueTimeMs()
                           << h.requestTimeMs() << h.responseTimeMs() << h.totalTimeMs();
    return result == 0;
}

} // namespace

void Protocol_Flavor_Creality_Falcon::request_jog(
    int axis, double distance, double speed, std::function<void(bool)> then)
{
    if (currentRequest)
        qDebug().noquote() << "request" << currentRequest->endpointName() << "already in progress";
    Send(QStringLiteral("jog"),
        { { QStringLiteral("axis"), axis }, { QStringLiteral("distance"), distance },
            { QStringLiteral("speed"), speed * 60.0 } },
        [this, then](const WebAPI::RequestHandle& h) {
            CheckReply(h);
            then(ResultIsZero(h, statusText));
        });
}

void Protocol_Flavor_Creality_Falcon::request_home(int axis, std::function<void(bool)> then)
{
    QVariantMap params;
    if (axis != -1) params.insert(QStringLiteral("axis"), axis);
    Send(QStringLiteral("home"), params, [this, then](const WebAPI::RequestHandle& h) {
        CheckReply(h);
        then(ResultIsZero(h, statusText));
    });
}

bool Protocol_Flavor_Creality_Falcon::Jog(std::optional<double> x, std::optional<double> y,
    std::optional<double> z, std::optional<double> u, double xySpeed, double zSpeed, int mode)
{
    if (Verbose()) {
        QString text = tr("Jogging");
        const auto add = [&text](const char* name, const std::optional<double>& v) {
            if (v) text += QLatin1String(name) + QString::number(*v, 'f', 2);
        };
        add(" X:", x);
        add(" Y:", y);
        add(" Z:", z);
        add(" U:", u);
        Report(MsgCode_Info, text);
    }
    const std::optional<double> given[4] = { x, y, z, u };
    if (mode == 0) {
        for (int i = 0; i < 4; ++i)
            if (given[i]) jogRemaining[i] += *given[i];
    } else if (mode == 1 || mode == 2) {
        if (!QueryPositionNow()) return false;
        const AxisPosition now = theApp.toolModel.state().GetPosition(mode);
        const AxisPosition::Axis* current[4] = { &now.x, &now.y, &now.z, &now.u };
        for (int i = 0; i < 4; ++i) {
            if (!given[i]) continue;
            if (current[i]->hasValue)
                jogRemaining[i] = *given[i] - current[i]->value;
            else if (i < 2)
                jogRemaining[i] = *given[i];
        }
    } else {
        return true;
    }
    jogSpeedXY = xySpeed;
    jogSpeedZ = zSpeed;
    jogPending = true;
    if (currentState == 7) enter_state(12);
    return true;
}

bool Protocol_Flavor_Creality_Falcon::JogXY(float x, float y, float feed, float, int originType)
{
    return Jog(x, y, std::nullopt, std::nullopt, feed, 0, originType);
}

bool Protocol_Flavor_Creality_Falcon::JogZ(float z, float feed, float, int originType)
{
    return Jog(std::nullopt, std::nullopt, z, std::nullopt, 0, feed, originType);
}

bool Protocol_Flavor_Creality_Falcon::JogA(float a, float feed, float, int originType)
{
    return Jog(std::nullopt, std::nullopt, std::nullopt, a, feed, 0, originType);
}

bool Protocol_Flavor_Creality_Falcon::JogXYZ(
    const AxisPosition& target, float xyFeed, float zFeed, float, int originType)
{
    const auto axis = [](const AxisPosition::Axis& a) {
        return a.hasValue ? std::optional<double>(a.value) : std::nullopt;
    };
    return Jog(axis(target.x), axis(target.y), axis(target.z), std::nullopt, xyFeed, zFeed, originType);
}

bool Protocol_Flavor_Creality_Falcon::JogTo(
    float x, float y, float z, float xyFeed, float zFeed, float, int originType)
{
    return Jog(x, y, z, std::nullopt, xyFeed, zFeed, originType);
}

bool Protocol_Flavor_Creality_Falcon::Home(float)
{
    homeAxis = -1;
    homePending = true;
    if (currentState == 7) enter_state(14);
    return true;
}

bool Protocol_Flavor_Creality_Falcon::HomeAxis(int axis, float)
{
    homeAxis = axis;
    homePending = true;
    if (currentState == 7) enter_state(14);
    return true;
}
