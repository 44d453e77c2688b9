#pragma once

#include "CoreGui/laser/FirmwareSettings.h"
#include "CoreGui/laser/ProtocolOption.h"
#include "core/AxisPosition.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QStringList>

#include <optional>
#include <utility>

class Connection;
class CutBuilder;
class ProtocolMsgCallback;
class UserDeviceDef;
class cncProbeDef;
struct JobSettings;
struct SimMotionLimits;

// Last status report of a controller.
struct MachineStatus
{
    float workOffset[4] = { 0, 0, 0, 0 };
    float machinePosition[4] = { 0, 0, 0, 0 };
    float workPosition[4] = { 0, 0, 0, 0 };
    float toolLengthOffset = 0;
};

// The interface through which the application drives a machine. Almost every
// operation has a harmless default; a concrete protocol overrides what its
// machines support, and callers ask the capability query before the action.
class Protocol : public QObject
{
    Q_OBJECT
public:
    Protocol();
    ~Protocol() override;

    virtual bool GetUdpPorts(quint16& local, quint16& remote) { return false; }
    virtual bool GetNetworkPort(quint16& port) { return false; }
    virtual void GetUsbDeviceIds(QList<int>& ids) { }
    virtual void SetConnection(Connection* c) = 0;
    virtual void LoadDeviceSettings() { }
    virtual void SetDevice(UserDeviceDef* d) { device = d; }
    virtual bool AllowComms() { return true; }
    virtual bool WantsAsyncConnection() { return false; }
    virtual bool Init() = 0;
    virtual void Shutdown() { }
    virtual QString GetName() = 0;
    virtual bool IsGrblFamily() { return false; }
    virtual bool IsCustomGCode() { return false; }
    virtual bool IsXTool() { return false; }
    virtual int GetToolCount() { return 1; }
    virtual bool HasFirmwareSettings() { return false; }
    virtual bool CanReadSimSettings() { return false; }
    virtual bool SupportsDTR() { return false; }
    virtual bool HasControllerStatus() { return false; }
    virtual bool GetControllerStatus(QString& text) { return false; }
    virtual bool SupportsBaudRate() { return false; }
    virtual int GetBaudRate() { return 0; }
    virtual void SetBaudRate(int) { }
    virtual bool SupportsAutoPort() { return true; }
    virtual bool CanSetUserOrigin() { return false; }
    virtual bool CanGoToUserOrigin() { return false; }
    virtual bool GetUserOrigin(float xy[2]) { return false; }
    virtual bool CanSetFinishPosition() { return false; }
    virtual bool SkipsBoundsCheck() { return false; }
    virtual bool SupportsZ() { return false; }
    virtual bool SupportsZJog() { return SupportsZ(); }
    virtual bool DefaultRelativeZOnly() { return SupportsZ(); }
    virtual bool SupportsAutoFocus() { return SupportsZ(); }
    // Runs the device's focus routine at the feed; false when nothing was sent.
    virtual bool AutoFocus(float feed) { return false; }
    // Probing jobs and the tool-length offset are the custom G-code protocol's.
    virtual bool SupportsProbing() { return false; }
    virtual bool SupportsAJog() { return false; }
    virtual bool CanCommunicate() { return false; }
    virtual bool SendRawCommand(const QByteArray& line, bool wait) { return false; }
    virtual bool StreamsGCode() { return CanCommunicate() == true; }
    // Follows StreamsGCode unless a networked flavour says otherwise.
    virtual bool StreamsLineByLine() { return StreamsGCode(); }
    virtual bool UsesGalvoRotary() { return false; }
    virtual std::optional<float> GetRotaryParkPosition(int axis);
    virtual void SetRotaryParkPosition(int axis, std::optional<float> value);
    // The device is described by vendor model and laser source tables.
    virtual bool HasDeviceClasses() { return false; }
    // The models and, per model key, the laser sources offered to the user,
    // as (key, display name) pairs; empty without device classes.
    virtual QList<QPair<QString, QString>> GetDeviceClassModels() { return {}; }
    virtual QList<QPair<QString, QString>> GetDeviceClassSources(const QString& /*model*/) { return {}; }
    virtual QString GetDeviceClassModel();
    // Both write the device's settings when a device is bound; notify is for
    // flavours that tell the main window about a new source.
    virtual void SetDeviceClassModel(const QString& model, bool notify);
    virtual QString GetDeviceClassSource();
    virtual void SetDeviceClassSource(const QString& source, bool notify);
    virtual bool SupportsOverscanG0() { return false; }
    virtual bool SupportsG53() { return false; }
    virtual bool OffersJobPanelControl() { return false; }
    virtual bool SupportsAirAssistPower() { return false; }
    virtual bool IgnoresFastPausing() { return true; }
    virtual bool SupportsSScale() { return false; }
    virtual float GetSScale() { return 1.0f; }
    virtual void SetSScale(float) { }
    virtual bool OffersMarlinM3Option() { return false; }
    virtual bool OffersMarlinInlinePowerOption() { return false; }
    virtual bool CanFire() { return false; }
    virtual bool OffersAirAssistOptions() { return false; }
    // Two pulse options of the laser source and the ranges their values take.
    virtual int SourcePulseKind() { return 0; }
    virtual bool OffersSourcePulse() { return SourcePulseKind() != 0; }
    virtual std::pair<float, float> SourcePulseRange() { return { 20.0f, 80.0f }; }
    virtual int SecondSourcePulseKind() { return 0; }
    virtual bool OffersSecondSourcePulse() { return SecondSourcePulseKind() != 0; }
    virtual std::pair<float, float> SecondSourcePulseRange() { return { 1.0f, 1000.0f }; }
    virtual QByteArray FireOnCommand(float percent) { return QByteArray(); }
    virtual QByteArray FireOffCommand() { return QByteArray(); }
    virtual QByteArray ToolOnCommand(float value) { return QByteArray(); }
    virtual QByteArray ToolOffCommand() { return QByteArray(); }
    virtual QByteArray AirOffCommand() { return QByteArray(); }
    virtual QByteArray AirOnCommand() { return QByteArray(); }
    virtual QByteArray CoolantOffCommand() { return QByteArray(); }
    virtual QByteArray CoolantOnCommand() { return QByteArray(); }
    virtual QByteArray VacuumOffCommand() { return QByteArray(); }
    virtual QByteArray VacuumOnCommand() { return QByteArray(); }
    virtual bool SupportsRotaryAxis(int axis) { return axis >= 1 && axis <= 3; }
    virtual QString AxisLetter(int axis);
    virtual bool SupportsRotaryMode() { return true; }
    virtual bool SupportsSplitMarking() { return false; }
    virtual bool GetSplitMarkingMode(quint8& mode) { return false; }
    virtual bool SetSplitMarkingMode(quint8 mode) { return false; }
    virtual bool SupportsCCMode() { return false; }
    virtual bool GetCCSettings(quint8& mode, int& axis, float& diameter, float& focus, bool& convex);
    virtual bool SetCCSettings(quint8 mode, int axis, float diameter, float focus, bool convex);
    virtual bool GetCCMode(quint8& mode);
    virtual bool SetCCMode(quint8 mode);
    virtual bool IsZInverted() { return false; }
    virtual bool IsConnected() { return true; }
    virtual bool IsConnected2() { return IsConnected(); }
    virtual bool IsBusy() { return false; }
    // The machine moves or runs a job (a homing cycle included), as far as
    // the protocol can tell; a link that is only connecting, or a query
    // that runs, moves nothing.
    virtual bool MachineMoves() { return IsBusy(); }
    virtual bool IsIdle() { return IsConnected2() && !IsBusy(); }
    virtual bool IsReady() { return IsConnected(); }
    virtual float GetJobProgress() { return -1.0f; }
    virtual float GetJobProgress2() { return -1.0f; }
    virtual float GetJobProgress3() { return -1.0f; }
    virtual bool IsPaused() { return false; }
    // Keeps a streaming job's next lines back while something else needs the
    // link for a moment; holds nest, and the last release lets the job go on.
    // False where the protocol has no stream to hold.
    virtual bool HoldStream() { return false; }
    virtual bool ReleaseStream() { return false; }
    // Protocols that keep a side link to the device (a camera or a status
    // channel) answer whether it may be used; none is by default.
    virtual bool IsLinkEnabled() { return false; }
    virtual bool IsLinkActive() { return IsLinkEnabled(); }
    virtual bool Stop(int arg) { return false; }
    // Feed hold and cycle start while a job runs (or the machine moves).
    virtual bool Pause() { return false; }
    virtual bool Resume() { return false; }
    // The controller's own state as it reports it ("Idle", "Run", "Hold:0",
    // "Alarm", "Door:1"); empty when it reports none.
    virtual QString MachineState() { return QString(); }
    // Locked after an alarm (or at start with homing enabled); waiting for a
    // reset after a critical alarm.
    virtual bool IsAlarmLocked() { return false; }
    virtual bool WaitsForReset() { return false; }
    // Clears the lock, at the user's word only.
    virtual bool CanUnlock() { return false; }
    virtual bool Unlock() { return false; }
    // The controller reported that its homing cycle is disabled.
    virtual bool ReportsHomingOff() { return false; }
    // The link is open and the controller has answered it.
    virtual bool ControllerAnswered() { return IsConnected(); }
    // The link is open and a controller answered on it since it was made,
    // whether or not it answers now: a job may be running there.
    virtual bool ControllerHasAnswered() { return ControllerAnswered(); }
    // The firmware as the controller named it ("Grbl 1.1h"); empty when unknown.
    virtual QString ControllerFirmware() { return QString(); }
    // The controller's last error or alarm with its meaning, while it matters.
    virtual QString LastControllerError() { return QString(); }
    // The rate a jog without a speed of its own runs at (mm/s; axis 0 X, 2
    // Z), from the controller's settings; 0 when it did not report one.
    virtual float MaximumJogRate(int /*axis*/) { return 0.0f; }
    virtual bool HidesJobPanelControl() { return false; }
    virtual void InvalidatePosition() { }
    virtual bool SupportsJogXY(int mode) { return true; }
    virtual bool SupportsJogZ() { return true; }
    virtual bool SupportsJogA() { return true; }
    virtual bool SupportsJog() { return SupportsJogXY(0) || SupportsJogZ() || SupportsJogA(); }
    virtual int NeedsPositionBeforeJog() { return 0; }
    virtual bool SupportsContinuousJogXY() { return false; }
    virtual bool SupportsContinuousJogZ() { return false; }
    virtual bool SupportsContinuousJogA() { return false; }
    virtual bool SupportsContinuousJog()
    {
        return SupportsContinuousJogXY() || SupportsContinuousJogZ() || SupportsContinuousJogA();
    }
    virtual bool ContinuousJogStart(char axis, int direction, float feed) { return false; }
    virtual bool ContinuousJogStop() { return false; }
    // Jog and go-to targets are in the frame of their OriginType (relative, machine, work).
    virtual bool JogXY(float x, float y, float feed, float power, int originType) { return false; }
    virtual bool JogZ(float z, float feed, float power, int originType) { return false; }
    virtual bool JogA(float a, float feed, float power, int originType) { return false; }
    virtual bool JogXYZ(const AxisPosition& target, float xyFeed, float zFeed, float power, int originType)
    {
        return false;
    }
    virtual bool JogTo(float x, float y, float z, float xyFeed, float zFeed, float power, int originType)
    {
        return JogZ(z, zFeed, power, originType) && JogXY(x, y, xyFeed, power, originType);
    }
    virtual bool ZeroAxis(int axis) { return false; }
    virtual bool ZeroAll() { return false; }
    virtual bool OverrideWorkpieceZero(int axis, float value) { return false; }
    virtual bool HomeAxis(int axis, float feed) { return false; }
    virtual bool Home(float feed) { return false; }
    virtual bool SetUserOrigin(int frame) { return false; }
    virtual bool ClearUserOrigin() { return false; }
    virtual bool SetFinishPosition() { return false; }
    virtual bool GetPosition(float& x, float& y, float& z, bool& zValid, float& a, bool& aValid)
    {
        return false;
    }
    bool GetPositionXY(float& x, float& y);
    bool GetToolPosition(AxisPosition& position);
    bool QueryPosition();
    virtual bool GetRotarySettings(bool& mode, int& axis, float& steps, float& diameter);
    virtual bool SetRotarySettings(bool mode, int axis, float steps, float diameter);
    virtual bool GetRotaryMode(bool& mode);
    virtual bool SetRotaryMode(bool mode);
    virtual void ShowFirmwareSettings(FirmwareSettingsTable& table) { table.clear(); }
    virtual bool ReadFirmwareSettings(FirmwareSettingValues& values) { return false; }
    // The controller reports positions in inches.
    virtual bool ReportsInches() { return false; }
    virtual bool WriteFirmwareSettings(const FirmwareSettingValues& values) { return false; }
    // The firmware setting that holds each axis's step value, by axis name,
    // for the axis calibration; empty when the controller offers none.
    virtual QMap<QString, quint16> GetCalibrationAxisMap(const FirmwareSettingValues& values) { return {}; }
    // The step settings are distances per step rather than steps per unit.
    virtual bool CalibrationIsDistancePerStep() { return false; }
    // Traces the outline once to frame a job on the material.
    virtual bool ShowTightFrame(const QList<QPointF>& outline, const JobSettings& settings, float feed,
        float power, bool keepFiring, bool log)
    {
        return false;
    }
    // The bound device's fixed tool setter, the first by probe name.
    bool GetToolLengthProbe(cncProbeDef& out) const;
    virtual bool CanZeroAxis(int axis) { return false; }
    virtual bool SupportsOverrides() { return false; }
    virtual bool OverrideFeed(int step) { return false; }
    virtual bool OverridePower(int step) { return false; }
    virtual bool ToggleSpindleOverride() { return false; }
    virtual bool ToggleCoolantOverride() { return false; }
    virtual bool ToggleVacuumOverride() { return false; }
    virtual bool SupportsFileOutput() { return true; }
    virtual QString GetOutputFileTypeName() = 0;
    virtual QStringList GetOutputFileExtensions() = 0;
    virtual void SetJobTimeEstimate(float) { }
    // 0 accepted, 2 refused.
    virtual int SendJob(const QByteArray& gcode, int unused, int mode) = 0;
    virtual bool GenerateCuts(
        const CutBuilder& builder, const JobSettings& settings, QByteArray& out, bool toFile)
        = 0;
    virtual void ConvertLineEndings(QByteArray& gcode) { }
    virtual bool OffersLineEndingOption() { return false; }
    virtual bool UploadsWholeFile() { return false; }
    // Jobs are kept as files on the controller, which can list and delete them.
    virtual bool HasStoredFiles() { return false; }
    virtual int UploadLaserFile(QByteArray& data, bool, bool) { return 2; }
    virtual bool StartFile(const QByteArray& name) { return false; }
    virtual bool DeleteFile(const QByteArray& name) { return false; }
    virtual bool IsJogLimitError(const QString& reply) { return false; }
    virtual void PrepareAutoFocus() { }
    virtual bool HasWorkOffset() { return false; }
    virtual MachineStatus GetMachineStatus() { return MachineStatus(); }
    virtual QList<ProtocolOption> GetOptionTable() { return QList<ProtocolOption>(); }

    // What the device settings dialog asks to decide which options it shows
    // and stores. A G-code protocol streams G-code text; custom G-code means
    // the user edits its command blocks.
    virtual bool IsGCodeProtocol() { return false; }
    virtual bool HasCustomGCode() { return false; }
    // Jogs with Grbl's "$J=" command.
    virtual bool SupportsGrblJogCommand() { return false; }
    virtual bool HidesBoundsCheck() { return false; }
    virtual bool SupportsCRLFOption() { return OffersLineEndingOption(); }
    // Fills the simulation limits from the controller's own settings; false
    // (limits untouched) when they cannot be read.
    virtual bool ReadSimSettings(SimMotionLimits& /*limits*/) { return false; }
    // Caps the estimate's speeds by the maximum rates the controller reported
    // at connect and takes the accelerations it reported; sends nothing.
    // False when it reported none of them.
    virtual bool CapSimSettings(SimMotionLimits& /*limits*/) { return false; }
    // Takes the device's PositionTimerEnable at once, not only at binding.
    virtual void SetPositionPolling(bool /*on*/) { }

    bool ConnectionPortAvailable() const;
    Connection* GetConnection() const { return connection; }
    UserDeviceDef* Device() const { return device; }

    ProtocolMsgCallback* msgCallback = nullptr;

signals:
    void lidarScanError(QString error);

protected:
    QImage image;
    QList<int> list;
    quint8 jogActive = 0;
    UserDeviceDef* device = nullptr;
    Connection* connection = nullptr;
    quint8 flag = 1;
    void* pointer = nullptr;
    quint8 ccMode = 0;
};

// The protocol of the "No Machine" device: every machine action is refused.
class Protocol_Dummy : public Protocol
{
    Q_OBJECT
public:
    void SetConnection(Connection*) override { }
    bool Init() override { return true; }
    QString GetName() override { return QStringLiteral("No Machine"); }
    bool AllowComms() override { return false; }
    bool SupportsFileOutput() override { return false; }
    QString GetOutputFileTypeName() override { return QString(); }
    QStringList GetOutputFileExtensions() override { return QStringList(); }
    int SendJob(const QByteArray&, int, int) override { return 2; }
    bool GenerateCuts(const CutBuilder&, const JobSettings&, QByteArray&, bool) override { return false; }
};
