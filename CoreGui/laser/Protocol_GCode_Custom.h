#pragma once

#include "CoreGui/laser/FlavorProfileSettings.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"

#include <QRecursiveMutex>
#include <QRectF>
#include <QVariantMap>

#include <functional>

class CustomGCodeDefinition;
struct CompiledGCodeBlock;
class GCodeEmitState;
class GCodeTemplateEngine;
struct CNCProjectSetup;
struct ToolpathVert;

// The configurable G-code protocol: a flavour plus named command blocks, the
// user's own block texts and the options kept in the device settings.
class Protocol_GCode_Custom : public Protocol_GCode_Base {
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
    bool IsCustomGCode() override { return true; }
    int GetToolCount() override;
    bool HasFirmwareSettings() override;
    bool CanReadSimSettings() override { return IsGrblFamily(); }
    bool SupportsBaudRate() override { return true; }
    int GetBaudRate() override;
    void SetBaudRate(int rate) override;
    bool GetUserOrigin(float xy[2]) override;
    bool SupportsAutoFocus() override { return true; }
    bool CanCommunicate() override { return AllowComms(); }
    bool SendRawCommand(const QByteArray& line, bool wait) override;
    bool StreamsGCode() override { return true; }
    bool SupportsG53() override { return supportsG53; }
    bool SupportsAirAssistPower() override { return supportsAirAssistPower; }
    bool SupportsSScale() override { return true; }
    float GetSScale() override;
    void SetSScale(float value) override;
    bool CanFire() override;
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
    bool GenerateCuts(const CutBuilder& builder, const JobSettings& settings, QByteArray& out, bool toFile) override;
    bool OffersLineEndingOption() override;
    bool IsJogLimitError(const QString& reply) override { return reply.startsWith(QLatin1String("error:15")); }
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
    bool RequestStatus() override;
    void RunOnConnectCommands() override;

    void WriteJobHeader(const CutBuilder& builder, int originType, QByteArray& out);
    void WriteJobFooter(const CutBuilder& builder, int originType, QByteArray& out);

    bool IsBlockAtDefault(const QString& name);
    void SetBlockText(const QString& name, const QString& text);
    void SetCustomBlocks(QVariantMap blocks);
    static QString GetFlavorKey(int id);
    int Flavor() const;

    // Asked before a job that the flavour cannot stream with tool probes; no answer means No.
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

private:
    void LoadOptions();
    void ReadFlavorFromDevice();
    QByteArray ExpandBlock(const char* name);
    QByteArray ModalCommand(const char* block);

    void WriteHeaderComments(const CutBuilder& builder, const JobSettings& settings, QByteArray& out);
    void WriteOperations(const CutBuilder& builder, const JobSettings& settings, QByteArray& out);
    void EmitMove(int kind, float x, float y, QByteArray& out, bool useZ, float z, bool force);
    void EmitZRapid(float z, QByteArray& out);
    void WritePlaneBlock(QByteArray& out);
    void AppendNumber(float value, int decimals, QByteArray& out);
    void EmitFramed(const char* block, const char* title, QByteArray& out);

    QRecursiveMutex engineMutex;
    // The move blocks of the running generation, looked up once instead of per move.
    CompiledGCodeBlock* moveBlocks[2] = {nullptr, nullptr};
    GCodeTemplateEngine* templateEngine;
    GCodeEmitState* jobEmitState;
    GCodeEmitState* blockEmitState;
    GCodeEmitState* commandEmitState;
    CustomGCodeDefinition* customDefinition;
    static bool IsMetricUnits();
    float jobOrigin[2] = {0, 0};
    QRectF jobBounds;
};
