/*
 * Adds a web client to the custom G-code protocol and answers the application's questions from
 * what that client last reported. Init binds the client and connects its signals and the poll
 * timer to the state machine, which starts at state 1 when the link comes up; Shutdown stops them
 * again. The configured source id becomes laserType, which decides the pulse settings offered.
 * Busy, idle and progress answers combine two pieces of shared state: statusText from the device
 * and syncRequest, the synchronous request being held.
 */
#include "CoreGui/laser/Protocol_Flavor_Creality_Falcon.h"

#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/NetworkFlavorClient.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/UserDeviceDef.h"
#include "core/FalconTables.h"
#include "core/JsonMembers.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "net/ApiClient.h"

#include <algorithm>

// The device description lies in this library's resources (outside any
// namespace, as the resource macro requires).
static void InitFalconResources()
{
    // The static makes the registration run once, however many protocols are created. It must come
    // before Init, which loads descriptorPath from these resources.
    static const bool done = [] {
        Q_INIT_RESOURCE(crealityfalcon);
        return true;
    }();
    (void)done;
}

Protocol_Flavor_Creality_Falcon::Protocol_Flavor_Creality_Falcon()
    : Protocol_GCode_Custom(Flavor_CrealityFalcon)
{
    InitFalconResources();
    // Each timeout needs a fresh start, so ticks cannot repeat by themselves while a state waits
    // for a reply.
    pollTimer.setSingleShot(true);
}

Protocol_Flavor_Creality_Falcon::~Protocol_Flavor_Creality_Falcon() = default;

void Protocol_Flavor_Creality_Falcon::Report(int code, const QString& text)
{
    if (msgCallback) msgCallback->PostMessage(code, text);
}

void Protocol_Flavor_Creality_Falcon::SetDevice(UserDeviceDef* d)
{
    Protocol_GCode_Custom::SetDevice(d);
    // Without a device there are no settings to read, and laserType keeps its previous value.
    if (!d) return;
    QString source;
    ReadJsonString(d->Settings, QLatin1StringView("DeviceClassSource"), source);
    // No event here: attaching a device is not a change of source made by the user or by
    // detection.
    SetLaserTypeFromSource(source, false);
}

void Protocol_Flavor_Creality_Falcon::SetDeviceClassSource(const QString& source, bool notify)
{
    Protocol_GCode_Custom::SetDeviceClassSource(source, notify);
    SetLaserTypeFromSource(source, notify);
}

void Protocol_Flavor_Creality_Falcon::SetLaserTypeFromSource(const QString& source, bool notify)
{
    // laserType is set before the event goes out, so a receiver that asks for the pulse range gets
    // the new source's.
    laserType = FalconLaserFromKey(source);
    if (notify) sendLaserEvent(LE_LASER_SOURCE_CHANGED);
}

int Protocol_Flavor_Creality_Falcon::LookupLaserType(const QString& reportedType)
{
    return FalconLaserFromType(reportedType);
}

QList<QPair<QString, QString>> Protocol_Flavor_Creality_Falcon::GetDeviceClassModels()
{
    // The A1C is recognised on the device but not offered here.
    return { { QString(), tr("unknown") },
        { QStringLiteral("A1_Pro"), tr("Falcon A1 Pro", "Creality Falcon Class Model") },
        { QStringLiteral("T1"), tr("Falcon T1", "Creality Falcon Class Model") } };
}

QList<QPair<QString, QString>> Protocol_Flavor_Creality_Falcon::GetDeviceClassSources(const QString& model)
{
    const char* const context = "Creality Falcon Class Source";
    // These models have a single source, so the list has no "unknown" entry. A model that is
    // neither one of these nor T1, the empty id included, gets an empty list.
    if (model == QLatin1String("A1_Pro") || model == QLatin1String("A1_C"))
        return { { QStringLiteral("A1_Blue_20W"), tr("Blue 20W", context) } };
    if (model != QLatin1String("T1")) return {};
    return { { QString(), tr("unknown") }, { QStringLiteral("T1_IR_1W"), tr("InfraRed 1W", context) },
        { QStringLiteral("T1_IR_2W"), tr("InfraRed 2W", context) },
        { QStringLiteral("T1_IR_20W"), tr("InfraRed 20W", context) },
        { QStringLiteral("T1_Blue_5W"), tr("Blue 5W", context) },
        { QStringLiteral("T1_Blue_10W"), tr("Blue 10W", context) },
        { QStringLiteral("T1_Blue_20W"), tr("Blue 20W", context) },
        { QStringLiteral("T1_Blue_40W"), tr("Blue 40W", context) },
        { QStringLiteral("T1_UV_5W"), tr("UltraViolet 5W", context) },
        { QStringLiteral("T1_MOPA_60W"), tr("MOPA 60W", context) } };
}

void Protocol_Flavor_Creality_Falcon::ApplyDeviceClass()
{
    // The model is written silently and the source with notify, so by the time
    // LE_LASER_SOURCE_CHANGED is sent both have been set. The source call also brings laserType in
    // line with the detected laser.
    SetDeviceClassModel(FalconModelKey(modelIndex), false);
    SetDeviceClassSource(FalconLaserKey(detectedLaserSource), true);
}

bool Protocol_Flavor_Creality_Falcon::Init()
{
    // The stream side is the custom protocol's; whether it started changes
    // nothing here.
    Protocol_GCode_Custom::Init();
    const NetworkFlavorClient setup = StartNetworkFlavorClient(
        this, connection, descriptorPath, DevicePort, device ? device->Info : QString(), msgCallback);
    // On failure the members below keep their old values and no signals are connected, so the
    // state machine is not started from here.
    if (!setup.client) return false;
    webApiConnection = setup.webApi;
    apiClient = setup.client;
    // UniqueConnection keeps a second Init with the same client from attaching a handler twice,
    // which would process each reply or tick twice.
    connect(apiClient, &WebAPI::ApiClient::connected, this, &Protocol_Flavor_Creality_Falcon::OnLinkUp,
        Qt::UniqueConnection);
    connect(apiClient, &WebAPI::ApiClient::requestFinished, this,
        &Protocol_Flavor_Creality_Falcon::OnRequestFinished, Qt::UniqueConnection);
    connect(&pollTimer, &QTimer::timeout, this, &Protocol_Flavor_Creality_Falcon::OnPollTimer,
        Qt::UniqueConnection);
    return true;
}

void Protocol_Flavor_Creality_Falcon::OnLinkUp()
{
    // State 1 is the reset state, so a reconnect identifies the machine afresh, as it may differ
    // from the last one.
    enter_state(1);
}

void Protocol_Flavor_Creality_Falcon::Shutdown()
{
    // The order matters: stop the timer so that no tick starts a new poll, drop the pending
    // reply's handler, take the client down, and let the base class close its side last.
    pollTimer.stop();
    if (currentRequest) {
        // The cancelled handle stays: the state machine may still look at it.
        currentRequest->cancel();
        currentCallback = nullptr;
    }
    if (apiClient) {
        apiClient->requestDisconnect();
        apiClient->shutdown();
    }
    Protocol_GCode_Custom::Shutdown();
}

bool Protocol_Flavor_Creality_Falcon::OffersSourcePulse()
{
    switch (laserType) {
    case 0:
        // With source 0 the laser is unknown, so the enableQPulse setting decides instead of the
        // table.
        return enableQPulse;
    case LaserT1Ir20W:
    case LaserT1Uv5W:
    case LaserT1Mopa60W:
        return true;
    default:
        return false;
    }
}

std::pair<float, float> Protocol_Flavor_Creality_Falcon::SourcePulseRange()
{
    switch (laserType) {
    case LaserT1Ir20W:
        return { 30.0f, 60.0f };
    case LaserT1Uv5W:
        return { 30.0f, 120.0f };
    default:
        // Covers the MOPA source and the unknown one, and also sources for which OffersSourcePulse
        // returns false, so ask that first.
        return { 1.0f, 4000.0f };
    }
}

bool Protocol_Flavor_Creality_Falcon::OffersSecondSourcePulse()
{
    switch (laserType) {
    case 0:
        return enableQPulse;
    case LaserT1Mopa60W:
        return true;
    default:
        return false;
    }
}

bool Protocol_Flavor_Creality_Falcon::IsBusy()
{
    if (syncRequest) return true;
    // Every state but "idle" counts as busy, "paused" and "alarm" included. IsIdle is the exact
    // opposite; change the two together.
    return statusText != QLatin1String("idle");
}

bool Protocol_Flavor_Creality_Falcon::IsIdle()
{
    if (syncRequest) return false;
    return statusText == QLatin1String("idle");
}

float Protocol_Flavor_Creality_Falcon::GetJobProgress()
{
    // While a job runs or is paused the device's own figure is used. Otherwise the answer is the
    // progress of the synchronous request, which is 1 before there has been one.
    if (statusText == QLatin1String("processing") || statusText == QLatin1String("paused"))
        return float(jobProgress);
    UpdateProgress();
    return syncProgress;
}

float Protocol_Flavor_Creality_Falcon::GetJobProgress2()
{
    if (statusText == QLatin1String("processing") || statusText == QLatin1String("paused"))
        return float(SecondsSinceStart());
    // A negative value stands for no time available, as no job is running.
    return -1.0f;
}

double Protocol_Flavor_Creality_Falcon::SecondsSinceStart()
{
    const QDateTime now = QDateTime::currentDateTime();
    if (uploadStartTime.isNull()) uploadStartTime = now;
    // Milliseconds to seconds: a start 2500 ms ago gives 2.5.
    return double(uploadStartTime.msecsTo(now)) / 1000.0;
}

void Protocol_Flavor_Creality_Falcon::UpdateProgress()
{
    if (!syncRequest) return;
    // A finished request is released here, after which IsBusy and IsIdle depend on statusText
    // alone. Completion counts as 1 whether or not the request succeeded.
    if (syncRequest->isFinished()) {
        syncProgress = 1.0f;
        syncRequest.reset();
        return;
    }
    // Percent to fraction, with negative values raised to 0: 45 gives 0.45 and -1 gives 0.
    syncProgress = std::max(0.0f, syncRequest->uploadProgress()) / 100.0f;
}
