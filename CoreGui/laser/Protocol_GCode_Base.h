#pragma once

#include "CoreGui/laser/Protocol.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

class GCodeStreamLink;

// Pause and tool-probe points between the chunks of a job.
struct JobDirective
{
    int kind = 0; // 0 pause with a message, 1 tool probe
    QString text;
};

// Common base of the protocols that talk G-code through a stream thread. The
// GUI thread hands commands and jobs over through the mailbox below; the
// thread answers through the same members.
class Protocol_GCode_Base : public Protocol
{
    Q_OBJECT
public:
    Protocol_GCode_Base();
    ~Protocol_GCode_Base() override;

    bool GetNetworkPort(quint16& port) override;
    void LoadDeviceSettings() override;
    void SetDevice(UserDeviceDef* d) override;
    bool AllowComms() override { return true; }
    bool WantsAsyncConnection() override { return true; }
    void Shutdown() override;
    bool SupportsDTR() override { return true; }
    bool SupportsAutoPort() override { return false; }
    bool CanSetUserOrigin() override { return true; }
    bool CanGoToUserOrigin() override { return true; }
    bool CanSetFinishPosition() override { return true; }
    bool SupportsZ() override { return true; }
    bool SupportsAJog() override { return true; }
    bool CanCommunicate() override { return true; }
    bool SendRawCommand(const QByteArray& line, bool wait) override;
    bool SupportsOverscanG0() override { return true; }
    bool SupportsG53() override { return true; }
    bool OffersJobPanelControl() override { return true; }
    bool IsConnected() override;
    bool IsBusy() override;
    bool IsIdle() override;
    float GetJobProgress() override;
    float GetJobProgress2() override;
    float GetJobProgress3() override;
    bool Stop(int arg) override;
    bool Pause() override;
    bool Resume() override;
    bool IsPaused() override;
    bool HoldStream() override;
    bool ReleaseStream() override;
    QString MachineState() override;
    bool IsAlarmLocked() override;
    bool WaitsForReset() override;
    bool MachineMoves() override;
    bool CanUnlock() override;
    bool Unlock() override;
    bool ReportsHomingOff() override;
    bool CapSimSettings(SimMotionLimits& limits) override;
    bool ControllerAnswered() override;
    bool ControllerHasAnswered() override;
    QString ControllerFirmware() override;
    QString LastControllerError() override;
    void InvalidatePosition() override
    {
        pollFast = true;
        WakeStreamThread();
    }
    bool SupportsOverrides() override { return IsGrblFamily(); }
    bool OverrideFeed(int step) override;
    bool OverridePower(int step) override;
    bool ToggleSpindleOverride() override;
    bool ToggleCoolantOverride() override;
    bool ToggleVacuumOverride() override;
    void SetJobTimeEstimate(float seconds) override { jobTimeEstimate = seconds; }
    int SendJob(const QByteArray& gcode, int unused, int mode) override;
    // With "GCodeUseCRLF" on, every LF of the job gets the CR before it that
    // it lacks; jobs are generated with LF line ends only.
    void ConvertLineEndings(QByteArray& gcode) override;
    bool HasWorkOffset() override { return workOffsetKnown; }
    MachineStatus GetMachineStatus() override { return lastStatus; }
    bool IsGCodeProtocol() override { return true; }
    void SetPositionPolling(bool on) override
    {
        pollStatus = on;
        WakeStreamThread();
    }

    virtual bool ExtractRealtimeBytes(QByteArray& line, bool flag);
    virtual bool AllowsG53Jog() { return true; }
    virtual QByteArray EndCommand() { return QByteArray(); }
    virtual QByteArray HomeCommand() = 0;
    virtual QByteArray AbortCommand(int arg) = 0;
    virtual QByteArray ToolCommand(bool on) = 0;
    virtual QByteArray AirCommand(bool on) { return QByteArray(); }
    virtual QByteArray GetPositionCommand() { return QByteArray(); }
    virtual QByteArray GetStatusCommand() { return QByteArray(); }
    virtual QByteArray PauseCommand() { return QByteArray(); }
    virtual QByteArray ResumeCommand() { return QByteArray(); }
    virtual QByteArray ReturnMovesCommand(int originType) { return QByteArray(); }
    virtual QByteArray ImperialModalCommand() { return QByteArrayLiteral("G20"); }
    virtual QByteArray MetricModalCommand() { return QByteArrayLiteral("G21"); }
    virtual bool SupportsJogCommand() { return false; }
    virtual bool SupportsToolProbeSplit() { return false; }
    virtual bool RequestStatus() { return false; }
    virtual void OnMachineIdle() { }
    virtual void RunOnConnectCommands() { }
    virtual bool PostRealtimeCommand(const QByteArray& line);
    virtual bool SendCommandWithTimeout(const QByteArray& command, bool wait);
    // Hands the lines over to go one by one, each after the reply to the one
    // before, and waits (10 polls) for the thread to take them; a sequence
    // not taken by then is called off, so that it never goes out later.
    virtual bool SendCommandSequence(const QByteArray& program);
    // The same without waiting: false when the slot is not free now, or
    // when nothing follows the lines one by one (no stream thread). The
    // caller follows it by sequenceLinesTaken, sequenceLinesAnswered and
    // completedItems, and may call it off.
    virtual bool PostCommandSequence(const QByteArray& program);
    // Calls off the rest of the sequence handed over last: the thread takes
    // none of its lines any more. Answers how many it took: a line taken is
    // written, or about to be, and its reply is still awaited.
    virtual int CallOffSequence();
    // Hands the program over and waits, processing GUI events, until the
    // thread frees the slot; gives up after pollLimit polls without progress.
    virtual bool SendCommandAndWait(const QByteArray& program, int pollLimit);

    // While the controller reports its alarm lock (or waits for a reset), a
    // jog, a go-to or a frame would only earn an error, and then a reset:
    // true, and the user is told to unlock or home first. Homing, unlocking
    // and the user's own commands (macros) still go.
    bool RefuseMotionWhileLocked();

    // Takes ownership of the stream thread; the thread's own code creates it.
    void AttachStreamThread(GCodeStreamLink* thread);
    GCodeStreamLink* StreamThread() const { return streamThread; }
    // Splits a job at its "@T"/"@P" directive lines; set by the probing code.
    std::function<QList<QByteArray>(const QByteArray& gcode, QList<JobDirective>& directives)>
        splitJobAtDirectives;
    // Pause between polls of the hand-over waits; tests shorten it.
    int pollIntervalMs = 100;

public slots:
    virtual void updateDeviceType(QString type) { }

signals:
    // A job ended on a controller with overrides: they are back at 100 %.
    // Emitted on the stream thread; receivers on the GUI thread get it queued.
    void overridesReset();

public:
    // Mailbox shared with the stream thread.
    QString firmwareVersion;
    QByteArray axisLetters = "XYZAB";
    std::atomic<bool> chunkBreakPending { false };
    std::atomic<bool> skipNextToolProbe { false };
    std::atomic<bool> pauseFlag { false };
    std::atomic<bool> abortBetweenChunks { false };
    // The pause prompt offered skipping the tool change in this job already.
    std::atomic<bool> toolChangePromptShown { false };
    int variableLaserPower = 1;
    float sScale = 1.0f;
    bool homeOnConnect = true;
    bool enableUserFinish = true;
    bool skipWhite = false;
    bool useG0ForOverscan = false;
    bool skipWhiteAtRapid = false;
    bool clustering = false;
    bool optimizeZ = false;
    bool enableGrblJCommand = true;
    std::atomic<bool> showAllCommands { false };
    bool pollStatus = false;
    std::atomic<bool> pollFast { false };
    bool forceSValue = false;
    bool useCRLF = false;
    float skipWhiteSpeed = 0;
    float userOriginX = 0, userOriginY = 0;
    float userFinishX = 0, userFinishY = 0;
    std::atomic<int> transferMode { 0 };
    int baudRate = 115200;
    bool enableDTR = false, useHardwareFlow = false;
    int targetBufferSize = 128;
    bool targetBufferOverride = false, isTextBased = false;
    QString targetPort;
    float retractHeight = 0;
    bool relativeJob = false, relativeZ = true;
    float currentFeed = 0, currentSpindle = 0;
    float moveOrigin[3] = { 0, 0, 0 };
    int lastMotion = 0;
    int clusterSize = 8;
    bool rotaryOutput = false;
    char rotaryLetter = 'Y';
    float rotaryScale = 1.0f;
    float rotaryCircumference = 100.0f;
    bool negativeWorkspace = false;
    char xAxisLetter = 'X', yAxisLetter = 'Y';
    float ySign = 1.0f;
    int statusPollSuspendCount = 0;
    QList<QByteArray> jobChunks;
    QList<JobDirective> jobDirectives;
    QByteArray pendingCommand;
    std::atomic<int> jobBytesTotal { 0 }, jobBytesDone { 0 };
    std::atomic<bool> commandPending { false };
    std::atomic<bool> commandIsStream { false };
    std::atomic<bool> commandSlotFree { true };
    std::atomic<bool> lastJobComplete { false };
    // Counts finished items, so a waiter can tell its own reply from an earlier one.
    std::atomic<quint32> completedItems { 0 };
    // The item finished last ended on an error reply: the controller refused
    // a line, and nothing of the item went out after it.
    std::atomic<bool> lastItemRefused { false };
    // The item handed over goes line by line whatever "TransferMode" says;
    // the thread clears it as it takes the item.
    std::atomic<bool> itemLineByLine { false };
    // The line-by-line sender takes each line of an item here before it
    // writes it, and counts those answered "ok"; the one who hands an item
    // over resets both. SequenceCalledOff in place of the count: no more.
    static constexpr int SequenceCalledOff = -1;
    std::atomic<int> sequenceLinesTaken { 0 };
    std::atomic<int> sequenceLinesAnswered { 0 };
    // How long the controller takes to answer a request (ms; the slowest of
    // its last few), on a link where every exchange is a request and its
    // answer (HTTP); 0 on a byte stream. Who waits for a sequence's lines
    // waits that much longer.
    std::atomic<int> answerTimeMs { 0 };
    // Counts the user's stops, so a caller waiting for its turn can tell
    // that the machine was stopped meanwhile.
    std::atomic<quint32> stopsRequested { 0 };
    std::atomic<float> jobTimeEstimate { -1.0f };
    std::atomic<bool> splitAtDirectives { false };
    // The last item handed over was a frame run or a machine command, not a
    // job: the control panel keeps its layout for those.
    std::atomic<bool> frameRun { false };
    std::atomic<bool> inchMode { true };
    std::atomic<bool> workOffsetKnown { false };
    MachineStatus lastStatus;
    int coordinateDecimals = 3;
    bool sizeMismatch = false;
    float firmwareTravel[3] = { 0, 0, 0 };

    // Called by the stream thread when it finishes the current item;
    // refused when the controller answered a line of it with an error.
    void CompleteItem(bool ok, bool refused = false);

protected:
    bool WaitForFreeSlot(bool checkLink);
    // Fills the mailbox with a sequence and hands it over.
    void HandOverSequence(const QByteArray& program);
    void Sleep();
    bool QueueOverrideByte(quint8 byte);
    // A stream thread that sleeps until the next reply looks at its
    // requests now (a command or job posted, the polling changed).
    void WakeStreamThread();

    GCodeStreamLink* streamThread = nullptr;
    int streamHolds = 0; // nested HoldStream calls not yet released
    // A jog key held down asks again and again: it is told once a second.
    QElapsedTimer motionRefusalClock;
};
