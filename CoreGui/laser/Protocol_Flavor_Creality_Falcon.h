#pragma once

#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "net/RequestHandle.h"

#include <QDateTime>
#include <QSize>
#include <QTimer>

#include <functional>
#include <optional>

class Connection_WebApi;

namespace WebAPI {
class ApiClient;
}

// Creality Falcon lasers over their web interface. Everything known about the
// machine comes from polling: a state machine, driven by the client's replies
// and one single-shot timer on the GUI thread, identifies the device once the
// link is up, then polls status, position and progress and runs the jog and
// homing sequences. A job is uploaded whole and then started or framed.
// Operations that must answer at once (upload, start, frame, pause, resume,
// stop, autofocus, position and settings reads) wait for their reply while
// the GUI keeps handling events, so callers must allow being re-entered.
class Protocol_Flavor_Creality_Falcon : public Protocol_GCode_Custom
{
    Q_OBJECT
public:
    Protocol_Flavor_Creality_Falcon();
    ~Protocol_Flavor_Creality_Falcon() override;

    void SetDevice(UserDeviceDef* d) override;
    void SetDeviceClassSource(const QString& source, bool notify) override;
    QList<QPair<QString, QString>> GetDeviceClassModels() override;
    QList<QPair<QString, QString>> GetDeviceClassSources(const QString& model) override;
    // Binds the web client (see NetworkFlavorClient); false without one, or
    // when the device description does not load, which is reported. Nothing
    // goes to the device before the client reports the link up.
    bool Init() override;
    void Shutdown() override;
    bool HasFirmwareSettings() override { return true; }
    void ShowFirmwareSettings(FirmwareSettingsTable& table) override;
    bool ReadFirmwareSettings(FirmwareSettingValues& values) override;
    bool WriteFirmwareSettings(const FirmwareSettingValues&) override { return false; }
    bool StreamsLineByLine() override { return false; }
    bool HasDeviceClasses() override { return true; }
    bool IsLaserEngraver() const override { return true; }
    void OnMachineIdle() override { }
    bool OffersSourcePulse() override;
    std::pair<float, float> SourcePulseRange() override;
    bool OffersSecondSourcePulse() override;

    // Taken as connected while recent replies succeeded (see CheckReply).
    bool IsConnected() override { return liveness > 0; }
    bool IsBusy() override;
    bool IsIdle() override;
    bool IsPaused() override { return statusText == QLatin1String("paused"); }
    // The job panel's controller line: the device's own state name ("idle",
    // "alarm", "processing"), shown while it answers. The machine keeps an
    // alarm until it is dealt with there; nothing here clears it.
    bool ControllerAnswered() override { return IsConnected(); }
    QString MachineState() override { return IsConnected() ? statusText : QString(); }
    float GetJobProgress() override;
    float GetJobProgress2() override;
    float GetJobProgress3() override { return -1.0f; }
    bool GetPosition(float& x, float& y, float& z, bool& zValid, float& a, bool& aValid) override;
    bool Pause() override;
    bool Resume() override;
    bool Stop(int arg) override;
    // Uploads the job, then starts it (or traces it when framing asked for
    // that); 0 done, 1 busy, 2 the upload failed. The two numbers are unused.
    int SendJob(const QByteArray& gcode, int unused, int mode) override;
    bool AutoFocus(float feed) override;
    bool Home(float feed) override;
    bool HomeAxis(int axis, float feed) override;
    bool JogXY(float x, float y, float feed, float power, int originType) override;
    bool JogZ(float z, float feed, float power, int originType) override;
    bool JogA(float a, float feed, float power, int originType) override;
    bool JogXYZ(const AxisPosition& target, float xyFeed, float zFeed, float power, int originType) override;
    bool JogTo(float x, float y, float z, float xyFeed, float zFeed, float power, int originType) override;
    // Traces the outline on the device: a small job uploaded and framed
    // instead of started; eight passes on a T1.
    bool ShowTightFrame(const QList<QPointF>& outline, const JobSettings& settings, float feed, float power,
        bool keepFiring, bool log) override;
    // The framing job itself; empty when there is nothing to trace.
    QByteArray BuildFrameJob(
        const QList<QPointF>& outline, const JobSettings& settings, float feed, float power);

    // Seconds since the latest synchronous request started. Before any, the
    // first call starts the clock and answers 0.
    double SecondsSinceStart();
    // laserType from a "DeviceClassSource" id (0 for an id the source table
    // does not hold); notify tells the main window.
    void SetLaserTypeFromSource(const QString& source, bool notify);
    static int LookupLaserType(const QString& reportedType);
    // Writes the detected model and source into the device settings.
    void ApplyDeviceClass();

    // The state machine. States: 1 reset, 2 model, 3 laser type, 4 frame
    // sizes, 5 work area, 6 first status, 7 idle, 8-10 polls of status,
    // position and progress, 12 next jog, 13 jog wait, 14 home start, 15
    // home wait. Only 1 (100 ms) and 7 (500 ms) run the timer.
    void enter_state(int state);
    // The client's link came up: identification starts over.
    void OnLinkUp();
    void OnPollTimer();
    void OnRequestFinished(const WebAPI::RequestHandle& handle);
    // Counts the reply into the liveness and reports failures when verbose.
    void CheckReply(const WebAPI::RequestHandle& handle);
    void UpdateProgress();

    // Asynchronous requests: each becomes the current request, replacing
    // any earlier one, whose reply is then ignored.
    void request_model(std::function<void(bool)> then);
    void request_lasertype(std::function<void(bool)> then);
    void request_framesizes(std::function<void(bool)> then);
    void request_worksize(std::function<void(bool)> then);
    void request_status(std::function<void()> then);
    void request_position(std::function<void()> then);
    void request_progress(std::function<void()> then);
    void request_jog(int axis, double distance, double speed, std::function<void(bool)> then);
    void request_home(int axis, std::function<void(bool)> then);

    // Adds a relative jog (mode 0) or one towards a target in machine (1) or
    // work (2) coordinates; the state machine sends it axis by axis.
    bool Jog(std::optional<double> x, std::optional<double> y, std::optional<double> z,
        std::optional<double> u, double xySpeed, double zSpeed, int mode);

    // Synchronous requests: true when the device answered with result 0.
    bool PauseEngrave();
    bool ResumeEngrave();
    bool StartEngrave();
    bool StopEngrave();
    bool FramePreview();
    bool QueryPositionNow();

    static constexpr int LaserT1Ir20W = 4;
    static constexpr int LaserT1Uv5W = 9;
    static constexpr int LaserT1Mopa60W = 10;
    static constexpr int ModelT1 = 3;
    static constexpr int LensUltraviolet130 = 3;

    // The web-API transport the device is attached through; null over TCP.
    Connection_WebApi* webApiConnection = nullptr;
    // The connection's client, or one of our own (a child) over plain TCP;
    // null until Init.
    WebAPI::ApiClient* apiClient = nullptr;
    static constexpr quint16 DevicePort = 8080;
    // Tests load a stand-in description instead.
    QString descriptorPath = QStringLiteral(":/res/webapi/webapi_creality_falcon_v1.json");
    QTimer pollTimer;
    std::optional<WebAPI::RequestHandle> currentRequest;
    std::function<void(const WebAPI::RequestHandle&)> currentCallback;
    // The configured laser source, from the profile's "DeviceClassSource".
    int laserType = 0;
    // When the latest synchronous request started.
    QDateTime uploadStartTime;

    // 5 after every good reply, one less after every failed one.
    int liveness = 0;
    int modelIndex = 0;
    QString modelText;
    int detectedLaserSource = 0;
    int lensIndex = 0;
    QString laserTypeText;
    QString lensText;
    // The largest camera frame the device offers; invalid when none.
    QSize cameraFrameSize;
    int currentState = 1;
    int timedState = 1;
    int pollCounter = 0;
    QString statusText = QStringLiteral("idle");
    double jobProgress = 0;
    bool jogPending = false;
    double jogRemaining[4] = { 0, 0, 0, 0 };
    double jogSpeedXY = 0;
    double jogSpeedZ = 0;
    int homeAxis = -1;
    bool homePending = false;
    bool frameAfterUpload = false;
    std::optional<WebAPI::RequestHandle> syncRequest;
    float syncProgress = 1.0f;
    // Pause of the synchronous waits between event rounds.
    int syncWaitMs = 10;

private:
    void Report(int code, const QString& text);
    bool Verbose() const { return verboseOutput; }
    // Calls the endpoint, holds it as the synchronous request and waits;
    // true when it succeeded. The handle is in request afterwards.
    bool RunSynchronous(const QString& endpoint, WebAPI::RequestHandle& request,
        const QVariantMap& params = QVariantMap(), const QByteArray& payload = QByteArray());
    bool RunResultRequest(const QString& endpoint, bool echoBody);
    void Send(const QString& endpoint, const QVariantMap& params,
        std::function<void(const WebAPI::RequestHandle&)> handler);
    void ParseStatus(const WebAPI::RequestHandle& handle);
    void ParsePosition(const WebAPI::RequestHandle& handle);
    void ReportWorkSize(double x, double y);
    void EchoBody(const WebAPI::RequestHandle& handle);
};
