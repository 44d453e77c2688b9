#pragma once

#include "CoreGui/laser/FlavorProfileSettings.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"

#include <QRectF>
#include <QRecursiveMutex>
#include <QVariantMap>

#include <functional>

class CustomGCodeDefinition;
class Protocol_GCode_Thread;
class cncProbeDef;
struct CompiledGCodeBlock;
class GCodeEmitState;
class GCodeTemplateEngine;
struct CNCProjectSetup;
struct ToolpathVert;

// The configurable G-code protocol: a flavour plus named command blocks, the
// user's own block texts and the options kept in the device settings.
class Protocol_GCode_Custom : public Protocol_GCode_Base
{
    Q_OBJECT
public:
    explicit Protocol_GCode_Custom(int flavor);
    ~Protocol_GCode_Custom() override;

    void SetConnection(Connection* c) override;
    void LoadDeviceSettings() override;
    void SetDevice(UserDeviceDef* d) override;
    bool AllowComms() override;
    bool Init() override;
    QString GetName() override { return QStringLiteral("Custom GCode"); }
    bool IsGrblFamily() override;
    // The Grbl flavours, Gerbil included: the ones whose probe reports the
    // tool length probe can read.
    bool IsGrblFlavor() const;
    bool IsCustomGCode() override { return true; }
    int GetToolCount() override;
    bool HasFirmwareSettings() override;
    bool CanReadSimSettings() override { return IsGrblFamily(); }
    bool SupportsBaudRate() override { return true; }
    int GetBaudRate() override;
    void SetBaudRate(int rate) override;
    bool GetUserOrigin(float xy[2]) override;
    bool SupportsAutoFocus() override { return true; }
    bool AutoFocus(float feed) override;
    bool SupportsProbing() override { return true; }
    bool CanCommunicate() override { return AllowComms(); }
    bool SendRawCommand(const QByteArray& line, bool wait) override;
    bool StreamsGCode() override { return true; }
    bool SupportsG53() override { return supportsG53; }
    bool SupportsAirAssistPower() override { return supportsAirAssistPower; }
    bool SupportsSScale() override { return true; }
    float GetSScale() override;
    void SetSScale(float value) override;
    bool CanFire() override;
    bool OffersSourcePulse() override { return enableQPulse; }
    std::pair<float, float> SourcePulseRange() override { return { 20.0f, 100.0f }; }
    bool OffersSecondSourcePulse() override { return enableQPulse; }
    std::pair<float, float> SecondSourcePulseRange() override { return { 1.0f, 500.0f }; }
    QByteArray FireOnCommand(float percent) override;
    QByteArray FireOffCommand() override;
    QByteArray ToolOnCommand(float value) override;
    QByteArray ToolOffCommand() override;
    QByteArray AirOffCommand() override;
    QByteArray AirOnCommand() override;
    QByteArray CoolantOffCommand() override;
    QByteArray CoolantOnCommand() override;
    QByteArray VacuumOffCommand() override;
    QByteArray VacuumOnCommand() override;
    bool SupportsRotaryAxis(int) override { return false; }
    bool Stop(int arg) override;
    bool SupportsContinuousJogXY() override { return continuousJogXY; }
    bool SupportsContinuousJogZ() override { return continuousJogZ; }
    bool SupportsContinuousJogA() override { return continuousJogA; }
    bool CanZeroAxis(int axis) override;
    QString GetOutputFileTypeName() override { return QStringLiteral("G-code"); }
    QStringList GetOutputFileExtensions() override;
    bool GenerateCuts(
        const CutBuilder& builder, const JobSettings& settings, QByteArray& out, bool toFile) override;
    bool OffersLineEndingOption() override;
    bool IsJogLimitError(const QString& reply) override
    {
        return reply.startsWith(QLatin1String("error:15"));
    }
    QList<ProtocolOption> GetOptionTable() override;

    QByteArray EndCommand() override;
    QByteArray HomeCommand() override;
    QByteArray AbortCommand(int arg) override;
    QByteArray ToolCommand(bool on) override;
    QByteArray AirCommand(bool on) override;
    QByteArray GetPositionCommand() override;
    QByteArray GetStatusCommand() override;
    QByteArray PauseCommand() override;
    QByteArray ResumeCommand() override;
    QByteArray ReturnMovesCommand(int originType) override;
    QByteArray ImperialModalCommand() override;
    QByteArray MetricModalCommand() override;
    bool SupportsJogCommand() override;
    bool SupportsToolProbeSplit() override;
    bool HasCustomGCode() override { return true; }
    bool SupportsGrblJogCommand() override { return SupportsJogCommand(); }
    // Grbl's maximum rates ($110..$112, mm/min) and accelerations ($120..$122).
    bool ReadSimSettings(SimMotionLimits& limits) override;
    bool RequestStatus() override;
    void RunOnConnectCommands() override;

    // Machine commands outside a job.
    bool JogXY(float x, float y, float feed, float power, int originType) override;
    bool JogZ(float z, float feed, float power, int originType) override;
    bool JogA(float a, float feed, float power, int originType) override;
    bool JogXYZ(const AxisPosition& target, float xyFeed, float zFeed, float power, int originType) override;
    bool JogTo(float x, float y, float z, float xyFeed, float zFeed, float power, int originType) override;
    bool ContinuousJogStart(char axis, int direction, float feed) override;
    bool ContinuousJogStop() override;
    bool ZeroAxis(int axis) override;
    bool ZeroAll() override;
    bool OverrideWorkpieceZero(int axis, float value) override;
    bool HomeAxis(int axis, float feed) override;
    bool Home(float feed) override;
    bool SetUserOrigin(int frame) override;
    bool ClearUserOrigin() override;
    bool SetFinishPosition() override;
    bool GetPosition(float& x, float& y, float& z, bool& zValid, float& a, bool& aValid) override;
    // The frame traces the outline at the height the tool stands at; where
    // that height is a cutting Z, it is first lifted to the job's safe height.
    bool ShowTightFrame(const QList<QPointF>& outline, const JobSettings& settings, float feed, float power,
        bool keepFiring, bool log) override;
    // A laser engraver: its head rides above the material and moves Z only
    // for focus. Routers and mills, every other flavour, cut with their Z.
    virtual bool IsLaserEngraver() const;
    // The device's Z may stand on the stock: a router's or mill's, or a
    // laser engraver's driven focus axis ("EnableZ").
    bool FrameLiftsToSafeHeight() const;
    // The target limited to the machine's travel, in the frame it came in.
    AxisPosition ClampToMachine(const AxisPosition& position, int frame) const;
    // One axis (0 X, 1 Y, 2 Z) limited to the travel.
    float ClampAxis(int axis, float value) const;
    // "G53 " when the device takes machine coordinates; empty otherwise.
    QByteArray G53Prefix() const;

    // Controller settings editor.
    void ShowFirmwareSettings(FirmwareSettingsTable& table) override;
    bool ReadFirmwareSettings(FirmwareSettingValues& values) override;
    // Grbl's "$13" (report inches) as the controller last reported it.
    bool ReportsInches() override;
    bool WriteFirmwareSettings(const FirmwareSettingValues& values) override;

    // Probing and tool length offset; results 0 done, 2 cancelled, 3 unavailable
    // or failed to send, 4 offset not sent, 6 no probe result in time.
    int ProbeMove(const cncProbeDef& probe, char axis, float direction, const AxisPosition& start);
    QByteArray BuildProbeXCommands(const cncProbeDef& probe, float direction, const AxisPosition& start);
    QByteArray BuildProbeYCommands(const cncProbeDef& probe, float direction, const AxisPosition& start);
    QByteArray BuildProbeZCommands(const cncProbeDef& probe, const AxisPosition& start);
    QByteArray BuildToolSetterCommands(const cncProbeDef& probe);
    // The tool off block, then the offset block; toolOffBytes gets the
    // length of the first.
    QByteArray BuildToolOffsetCommand(float z, int* toolOffBytes = nullptr);
    // The device's zero block of an axis (-1 all, 0 X, 1 Y, 2 Z).
    QByteArray ZeroAxisCommand(int axis);
    // Zero Z with the tool length offset cleared first (ZeroZSequence): the
    // tool off, offset and zero blocks, with the count of lines of each
    // that the line-by-line sender writes.
    struct ZeroZLines
    {
        QByteArray program;
        int toolOff = 0, offset = 0, zero = 0;
    };
    ZeroZLines ZeroZProgram();
    QByteArray BuildToolProbeCommand();
    bool SetTLO(float z);
    int TLOMove(const std::function<bool()>& keepGoing);
    bool WaitForProbeParse(int count, int seconds, const std::function<bool()>& keepGoing);
    // The job's tool-length probe between chunks, on the stream thread.
    bool RunJobToolProbe(Protocol_GCode_Thread& thread);

    // Origin corner and travel check.
    void OnMachineIdle() override;
    bool CheckMachineSize(
        float travelX, float width, float travelY, float height, float travelZ, float depth);

    void WriteJobHeader(const CutBuilder& builder, int originType, QByteArray& out);
    void WriteJobFooter(const CutBuilder& builder, int originType, QByteArray& out);

    bool IsBlockAtDefault(const QString& name);
    void SetBlockText(const QString& name, const QString& text);
    void SetCustomBlocks(QVariantMap blocks);
    static QString GetFlavorKey(int id);
    int Flavor() const;

    // Asked before a job that the flavour cannot stream with tool probes, and
    // before a finish position outside the work area; no answer means No.
    std::function<bool(const QString& title, const QString& text)> askYesNo;

    GCodeTemplateEngine* Engine() const { return templateEngine; }
    GCodeEmitState* JobEmitState() const { return jobEmitState; }

    quint8 allowSettingsFetch = 1;
    quint8 ngcQuery = 0;
    QChar commentOpen = QLatin1Char(';');
    QChar commentClose;
    bool suppressComments = false;
    bool verboseOutput = true;
    bool saveSingleFile = false;
    FlavorProfileSettings profile;
    bool continuousJogXY = false, continuousJogZ = false, continuousJogA = false;
    bool dwellIsMilliseconds = false;
    bool toolStateIsAutomatic = false;
    bool supportsG53 = true;
    bool enableQPulse = false;
    bool supportsAirAssistPower = false;
    float airPowerMax = 100.0f;
    bool outputToolChange = false, hasToolLengthProbe = false, hasATC = false, spindleManualCtrl = false;
    bool abortVacOff = true, abortCoolantOff = true;
    bool hasCoolant = false, hasAir = false, hasVacuum = false;
    float rotaryDiameter = 0;
    // From $22 of the controller; not kept in the profile.
    bool firmwareHomingEnabled = false;
    // The stock of the current project, for edge probes; defaults when unset.
    const CNCProjectSetup* stockSetup = nullptr;
    // Last Grbl maximum rates read from the controller ($110..$112, in mm/s), for jogs without a feed.
    float MaxRate(int axis) const;
    // The feed of a jog line (mm/s): the one asked for; for 0 (fast jog) the
    // controller's maximum rate, or without one the jog speed set.
    float JogFeed(float feed, int axis) const;
    float MaximumJogRate(int axis) override { return MaxRate(axis); }
    // Where the "Marlin_M503_name.gcode" copy of the settings report goes; the settings folder when empty.
    QString settingsDir;
    // Pause of the waits on the GUI thread; tests shorten it.
    int probePollMs = 100;

protected:
    // The tool model's last reported position in the given frame, as
    // GetPosition hands it out (missing X or Y read as 0).
    static void ReadReportedPosition(
        int frame, float& x, float& y, float& z, bool& zValid, float& a, bool& aValid);
    void LoadOptions();
    void ReadFlavorFromDevice();
    QByteArray ExpandBlock(const char* name);
    QByteArray ModalCommand(const char* block);
    Protocol_GCode_Thread* Thread() const;
    QByteArray UnitsLine(GCodeEmitState& state);
    QByteArray GrblJogLine(int originType, float x, float y, float feed, bool xy, float z, float a);
    QByteArray EmitWith(const char* block, GCodeEmitState& state, const QByteArray& prefix = QByteArray());
    QByteArray ProbeEdge(const cncProbeDef& probe, int axis, float direction, const AxisPosition& start);
    bool SendTLO(const QByteArray& command);
    bool ReadGrblSettings(FirmwareSettingValues& values);
    bool ReadMarlinSettings(FirmwareSettingValues& values);
    void WaitWhileBusy();

    void WriteHeaderComments(const CutBuilder& builder, const JobSettings& settings, QByteArray& out);
    void WriteOperations(const CutBuilder& builder, const JobSettings& settings, QByteArray& out);
    void EmitMove(int kind, float x, float y, QByteArray& out, bool useZ, float z, bool force);
    void EmitZRapid(float z, QByteArray& out);
    void WritePlaneBlock(QByteArray& out);
    void AppendNumber(float value, int decimals, QByteArray& out);
    void EmitFramed(const char* block, const char* title, QByteArray& out);

    QRecursiveMutex engineMutex;
    // The move blocks of the running generation, looked up once instead of per move.
    CompiledGCodeBlock* moveBlocks[2] = { nullptr, nullptr };
    GCodeTemplateEngine* templateEngine;
    GCodeEmitState* jobEmitState;
    GCodeEmitState* blockEmitState;
    GCodeEmitState* commandEmitState;
    CustomGCodeDefinition* customDefinition;
    static bool IsMetricUnits();
    float jobOrigin[2] = { 0, 0 };
    QRectF jobBounds;
};
