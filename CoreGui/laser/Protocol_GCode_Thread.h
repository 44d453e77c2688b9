#pragma once

#include "CoreGui/laser/GCodeStreamLink.h"
#include "CoreGui/laser/StatusReplySignal.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <functional>

class Connection;
class Protocol_GCode_Base;

// Flags of a realtime byte.
enum RealtimeAction
{
    Realtime_PassThrough = 1,
    Realtime_Status = 6,
    Realtime_Pause = 8,
    Realtime_Resume = 16,
    Realtime_Reset = 32,
};

// A recorded probe contact; each axis has a presence flag.
struct ProbeResult
{
    float value[4] = { 0, 0, 0, 0 };
    bool has[4] = { false, false, false, false };
};

// Lines acknowledged by the controller in the running job (read by the live simulation).
extern std::atomic<int> acknowledgedLineCount;

// A line the controller holds and has not acknowledged yet.
struct PendingLine
{
    int length = 0; // bytes with the line end; 0 for an extra acknowledgement
    qsizetype start = 0; // where the line starts in the chunk
    QByteArray block; // a pause or resume block written between job lines
    int dwellMs = 0; // a dwell ("G4 P2") the controller waits out before its reply
};

// Milliseconds a line dwells ("G4 P1.5" in seconds, as Grbl reads it); 0 for none.
int DwellMilliseconds(const QByteArray& line);
// Milliseconds a controller may take before it answers a line while it
// reports Idle: the line's dwell, and 10 s more for a spindle start or stop
// (M3, M4, M5), which some firmware waits out (spin-up and spin-down delays).
int ReplyAllowanceMilliseconds(const QByteArray& line);

// Counters of one run of the counting sender.
struct StreamCounters
{
    QList<PendingLine> pending;
    int inFlight = 0;
    int lineCount = 0;
    int okCount = 0;
    int replyCount = 0;
    qsizetype lastStart = 0; // the last job line written
};

// The worker thread that owns the conversation with one G-code controller:
// wakes it, identifies the firmware, polls status, sends single commands and
// streams jobs, and notices when the link drops.
class Protocol_GCode_Thread : public QThread, public GCodeStreamLink
{
    Q_OBJECT
public:
    enum LinkState
    {
        LINK_WAIT_PORT = 0,
        LINK_CONNECTING = 1,
        LINK_READY = 4,
        LINK_AWAIT_REPLY = 5,
        LINK_STREAMING = 6
    };

    Protocol_GCode_Thread(Protocol_GCode_Base* protocol, int flavor);
    ~Protocol_GCode_Thread() override;

    // GCodeStreamLink
    bool IsLinkConnected() const override { return connected.load(); }
    // Busy too while the link's set-up queries are still to go: they take
    // the one command slot, and a user's command queued before them would be
    // overwritten and its caller answered by their replies.
    bool IsStreamBusy() const override
    {
        return busy.load() || resetPending.load() || stopping.load()
            || (connected.load() && connectStep.load() < 6);
    }
    float Progress() const override { return progress.load(); }
    void SetProgress(float value) override { progress = value; }
    float ChunkSeconds() const override { return chunkSeconds.load(); }
    float RemainingSeconds() const override { return remainingSeconds.load(); }
    bool IsRealtimeKey(quint8 byte) const override { return realtimeCommands.contains(qint8(byte)); }
    bool IsRealtimeCommand(const QByteArray& line) const override;
    void QueueRealtime(const QByteArray& bytes) override;
    // Each request wakes a thread that sleeps until the next reply.
    void RequestStop() override
    {
        stopRequested = true;
        WakeForRealtime();
    }
    void SetStopClosingLines(const QByteArray& lines) override;
    bool StopThread(int waitMs) override;
    void Terminate() override;
    int ClusterSize() const override { return clusterSize.load(); }
    void SetMetricModalCommand(const QByteArray& command) override;
    void SetImperialModalCommand(const QByteArray& command) override;
    QString MachineStateText() const override;
    bool IsPaused() const override { return paused.load(); }
    void SetPaused(bool on) override
    {
        paused = on;
        pausedByController = false;
        WakeForRealtime();
    }
    bool ExchangeStreamHold(bool on) override
    {
        const bool was = streamHeld.exchange(on);
        WakeForRealtime();
        return was;
    }
    bool IsStreamHeld() const override { return streamHeld.load(); }
    void RequestResume(char byte) override;
    void CancelResume() override { resumeRequested = false; }
    bool IsAlarmLocked() const override { return alarmLocked.load(); }
    bool WaitsForReset() const override { return resetToContinue.load(); }
    bool MachineMoves() const override;
    void RequestUnlock() override
    {
        unlockRequested = true;
        WakeForRealtime();
    }
    bool FirmwareSetting(int number, float& value) const override;
    bool FirmwareIdle() const override { return firmwareState.load() == 1; }
    // Once it answered, a controller that leaves status polls unanswered
    // for replyTimeoutMs counts as not answering again; one that waits for a
    // reset after a critical alarm answers nothing by design and still counts.
    bool ControllerAnswered() const override
    {
        return connected.load() && deviceResponded.load() && !statusSilent.load();
    }
    bool ControllerHasAnswered() const override { return connected.load() && deviceResponded.load(); }
    QString LastControllerError() const override;

    virtual void SendPendingCommand();
    virtual void ParseStatus(const QByteArray& line) { }
    // A reply line that is the controller's status report.
    virtual bool IsStatusReport(const QByteArray& line) const { return line.startsWith('<'); }
    virtual bool IsProbeReply(const QByteArray& line) const { return false; }
    virtual bool IsToolOffsetReply(const QByteArray& line) const { return false; }
    virtual void HandleProbeReport(const QByteArray& line) { }
    virtual void HandleToolOffsetReport(const QByteArray& line) { }
    virtual void ReportErrorText(const QByteArray& line);
    virtual void OnAlarm(const QByteArray& line)
    {
        haltRequested = true;
        if (jobRunning) alarmDuringJob = true;
    }

    void SetRealtimeCommands(const QMap<qint8, int>& table) { realtimeCommands = table; }
    const QMap<qint8, int>& RealtimeCommands() const { return realtimeCommands; }
    void PostRealtimeChar(char byte);
    void FlushSendBuffer();
    bool ApplyRealtimeEffects(const QByteArray& bytes);
    void TrackUnitsMode();
    void SetFirmwareVersion(const QString& text);
    void TraceState(const char* text) const;

    void ProcessReplies();
    // Reads every reply there is; when there was none, sleeps until the
    // transport's activity moves past mark or waitMs pass.
    void ProcessReplies(quint64 mark, int waitMs);
    void QueryStatus(int timeoutMs);
    void ReadReplies(int timeoutMs);
    bool WaitForIdle(const std::function<bool()>& keepGoing = {});
    bool ParseStatusReply(QByteArray& line, bool echoOk, bool report);
    // Reads every reply line there is; true when there was at least one.
    bool ProcessStreamReplies(QByteArray& buffer, StreamCounters& c);

    void DispatchJobChunks();
    struct StreamStart
    {
        int total = 0;
        int doneBefore = 0;
    };
    StreamStart BeginStream(QByteArray (&blocks)[4]);
    void StreamAsync();
    void StreamSync();
    bool WaitLineReply(qsizetype start, const QByteArray& block = QByteArray());
    // Takes the next line of the item to write it; false once the item was
    // called off (Protocol_GCode_Base::CallOffSequence).
    bool TakeItemLine();
    // "On or near line N: text" for the job line that starts at start in the
    // chunk being sent (or the block written there).
    QString FailedLineReport(qsizetype start, const QByteArray& block) const;

    bool TakeProbePoint(ProbeResult& out);
    void ClearProbeResults();
    int ProbeResultCount();
    void AppendProbeResult(const ProbeResult& result);
    // After homing: the origin corner from the signs of the machine position.
    // report comes back false when the caller should check the configuration.
    void DetectOriginFromPosition(bool& report);
    // Sends the probe program or offset command of a job's tool probe with
    // the job's sender; false when it did not complete.
    bool StreamCommand(const QByteArray& program);
    bool WaitForCommandResult(int timeoutMs);
    StatusReplySignal& PositionSignal() { return statusReplySignals[0]; }
    StatusReplySignal& StatusSignal() { return statusReplySignals[1]; }

    int LinkStateValue() const { return linkState.load(); }
    int ConnectStep() const { return connectStep.load(); }
    int FirmwareState() const { return firmwareState.load(); }
    int TargetBufferSize() const { return targetBufferSize.load(); }
    bool HaltRequested() const { return haltRequested.load(); }
    QMap<int, float> FirmwareSettings() const;
    QString FirmwareText() const override;

    // The device setting "AllowSettingsFetch".
    bool allowSettingsFetch = true;
    // Wired by the application: return the speed and power overrides to 100 %.
    std::function<void()> resetOverrides;
    // Runs a tool-length probe between chunks; true to go on with the job.
    std::function<bool(Protocol_GCode_Thread&)> runToolProbe;
    std::atomic<bool> statusPollSuspended { false };
    std::atomic<bool> captureReplies { false };
    std::atomic<bool> originCheckPending { false };
    std::atomic<bool> originCheckDisabled { false };
    QByteArray capturedReplies;
    // How long an awaited reply may stay away while the controller reports
    // that nothing moves (or answers no status query at all); controllers
    // without status reports get ten times as long.
    std::atomic<int> replyTimeoutMs { 20000 };
    // How long a stop's feed hold may go without bringing the machine to
    // rest and without any sign that it slows down (or without any status
    // report) before the stop resets anyway.
    std::atomic<int> holdTimeoutMs { 5000 };
    // How long an awaited reply may stay away while the controller reports
    // that it is idle with nothing left to run: its reply was lost.
    std::atomic<int> idleReplyTimeoutMs { 2000 };
    // How long a controller may answer nothing at connect (to the wake-up
    // lines, or to the first queries) before it is reset once.
    std::atomic<int> connectSilenceMs { 2000 };
    // How long a reset of a controller whose alarm line named a critical
    // alarm waits for the alarm's message line: Grbl drops a reset that
    // reaches it before it enters the wait the line announces.
    std::atomic<int> alarmMessageWaitMs { 250 };
    // The longest a sender sleeps waiting for a reply (see StreamSleepMs).
    std::atomic<int> streamSleepLimitMs { 50 };
    // The longest the connected thread sleeps with nothing to do (see IdleSleepMs).
    std::atomic<int> idleSleepLimitMs { 1000 };

protected:
    void run() override;
    void ConnectStepAction();
    // Ends what runs: a feed hold that is waited out before the reset, then
    // (after a job) the closing blocks.
    // atRest skips the feed hold and the reset: the controller reported
    // itself idle with nothing left to run.
    void StopSequence(bool afterJob, bool atRest = false);
    enum class HoldOutcome
    {
        Rested, // the controller reported the machine at rest
        Moving, // it answered, but the machine neither rested nor slowed down
        Silent, // it stopped answering status queries
        NoHold // a homing cycle, which takes no feed hold
    };
    HoldOutcome HoldUntilStopped(char holdByte);
    bool WaitForBanner(int bannersBefore, int timeoutMs);
    void ServiceResume();
    bool ServiceUnlock(bool resetFirst = false);
    // The controller listed "$22=0" (or was told so since).
    bool HomingOffReported() const;
    // A reply that the controller, idle with nothing left to run, lost: it
    // has reported so for idleReplyTimeoutMs (and extraMs of dwell), in at
    // least two reports since the command or job line went out.
    bool ReplyLostWhileIdle(qint64 extraMs) const;
    bool ReplyLostAtRest(int reportMark, qint64 extraMs) const;
    // A job line went out: the controller's rest before it tells nothing.
    void NoteLineWritten();
    // A job's reply was lost while the controller rested with nothing left:
    // says what is known, and ends the job without a stop.
    void ReportLostReply(
        int missing, qsizetype firstPending, const QByteArray& block, bool allWritten, qsizetype lastWritten);
    // A line among a job's replies that is none of the controller's: shown
    // with the line it came on or near.
    void NoteUnreadableReply(const QByteArray& line, qsizetype start);
    bool UnreadableReply(const QByteArray& line) const;
    // One reset of a controller that answers nothing; true once it greeted.
    // Grbl drops a reset that reaches it before it enters its wait for one
    // after a critical alarm: when the wait's message line comes after the
    // reset, the reset is sent once more.
    bool ResetSilentController();
    // A command was written and its reply has not come: a homing cycle (or
    // any long command) answers no status query meanwhile, and that silence
    // tells nothing of a reset awaited.
    bool ReplyAwaited() const { return busy && linkState == LINK_AWAIT_REPLY; }
    // The awaited command homes the machine.
    bool IsHomingCommand(const QByteArray& command) const;
    // How long, beyond replyTimeoutMs, a homing cycle may go without a word,
    // from the controller's travel and homing rates.
    int HomingAllowanceMs() const;
    // The link carries Grbl's own lines (a serial port, a socket or a relay
    // to one), so a silence at connect is the controller's own; the web
    // flavours answer on requests of their own.
    bool LineLinkToGrbl() const;
    // Before a command of the user's to a controller that waits for a reset.
    void ResetBeforeCommand();
    // A job start the controller could not take: locked, or in a feed hold.
    bool RefuseJobStart();
    // "$N=value" lines written in a command or job: the setting is taken
    // as the controller's once it acknowledged the line.
    void NoteSettingLines(const QByteArray& text);
    void ApplySettingLine(const QByteArray& line);
    // The controller's banner came while a job ran and no reset was sent.
    void OnUnaskedBanner();
    // The last report says the machine moves or holds, so a reply may well
    // be held back by motion.
    bool MachineWorking() const;
    bool MachineAtRest() const;
    void NoteReplyProgress() { replyClock.restart(); }
    // An awaited reply has stayed away too long (see replyTimeoutMs); asks
    // the controller for its status meanwhile.
    bool ReplyOverdue(qint64 extraMs);
    void PostStatusQuery();
    bool WaitWhileMachineRuns();
    // How long a sender may sleep waiting for a reply: on a transport that
    // reports arrivals, replies, realtime bytes and the user's requests end
    // the sleep at once, so the limit only paces the status poll (pollDue,
    // when it runs) and the time-out checks.
    int StreamSleepMs(bool pollDue) const;
    // How long the connected thread with nothing to do sleeps for a reply,
    // a request or a stop: until the next status poll is due (pollIntervalMs
    // while polling), at most idleSleepLimitMs.
    int IdleSleepMs(bool polling, qint64 pollIntervalMs) const;
    void WaitAtChunkBreak();
    // Reads what the controller says while no reply is awaited (status
    // reports, alarms).
    bool ReadUnsolicited();
    void FinishJob(bool complete);
    void WriteStopCommand(const QByteArray& command);
    void HandleLinkDrop();
    // An echo code of 0 echoes nothing; any other is the MsgCode the bytes are
    // echoed with while traffic is shown.
    bool WriteBytes(const QByteArray& bytes, int echoCode);
    void WakeForRealtime();
    void PostMessage(int code, const QString& text) const;
    void PostBytes(int code, const QByteArray& bytes) const;
    bool EndFlagSet() const
    {
        return stopThread || haltRequested || stopRequested || resetDuringJob || restartDuringJob
            || replyLostDuringJob;
    }
    bool LinkLost() const;
    void WritePauseResume(StreamCounters* counters, bool& toolOn, float& pausedOffset,
        QElapsedTimer& chunkTimer, bool canPause, const QByteArray blocks[4], qsizetype at, bool sync);
    // The chunk's own streaming seconds, the time paused left out.
    float ChunkClockSeconds(const QElapsedTimer& chunkTimer, float pausedOffset) const
    {
        return (chunkClockHeld ? 0.0f : float(chunkTimer.elapsed()) / 1000.0f) + pausedOffset;
    }
    void FinishChunk();
    // The lock state; unlocking forgets the alarm that locked it.
    void SetAlarmLocked(bool on);
    void NoteControllerError(const QByteArray& line, const QString& meaning);
    void ClearControllerError();
    QString ErrorMeaning(const QByteArray& line) const;
    int PendingDwell(const StreamCounters& c) const;
    void ReportReplyTimeout(const StreamCounters& c);
    // A job line the controller acknowledged (it is planned, not yet run).
    void NoteAcknowledged(const PendingLine& line);
    // An alarm raised while the machine ran the lines it had taken: the
    // report names the range of those that may have been running.
    QString MotionAlarmReport(const QByteArray& alarm) const;
    int LineNumberAt(qsizetype start) const;
    void PublishWorkOffsetKnown(bool on);

    Protocol_GCode_Base* protocol;
    Connection* connection = nullptr;
    quint32 linkDropsSeen = 0;
    int flavor = 0;
    int transferMode = 0;

public:
    std::atomic<int> linkState { LINK_WAIT_PORT };
    std::atomic<int> connectStep { 0 };
    std::atomic<bool> connected { false };
    std::atomic<bool> busy { false };
    std::atomic<bool> paused { false };
    std::atomic<bool> streamHeld { false };
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> haltRequested { false };
    // A job is being dispatched (from its first chunk until the dispatcher returns).
    std::atomic<bool> jobRunning { false };
    // A reset byte went out while a job was running; the job ends as failed.
    std::atomic<bool> resetDuringJob { false };
    // An alarm ended the job: the controller stopped everything itself and
    // is locked, so nothing is sent to it on its word alone.
    std::atomic<bool> alarmDuringJob { false };
    // The controller restarted (its banner unasked) while a job ran.
    std::atomic<bool> restartDuringJob { false };
    // A job's reply was lost while the controller rested with nothing left
    // to run: the job ends, with nothing to stop.
    std::atomic<bool> replyLostDuringJob { false };
    // The stop sequence runs; the protocol counts as busy.
    std::atomic<bool> stopping { false };
    std::atomic<bool> resumeRequested { false };
    std::atomic<char> resumeByte { '~' };
    std::atomic<bool> resumeRestart { false };
    std::atomic<bool> unlockRequested { false };
    // The controller said it is locked (an alarm, or homing enabled at start)
    // or that it waits for a reset after a critical alarm.
    std::atomic<bool> alarmLocked { false };
    std::atomic<bool> resetToContinue { false };
    // The command awaited is a homing cycle.
    std::atomic<bool> homingAwaited { false };
    // "[MSG:Reset to continue]" lines read.
    std::atomic<int> resetWaitsSeen { 0 };
    // A feed hold has brought the machine to rest ("Hold:0", not "Hold:1").
    std::atomic<bool> holdComplete { true };
    // What the last status report told of the motion: the feed, and the
    // planner blocks and receive-buffer bytes free ("Bf:"); -1 when the
    // report did not carry them.
    std::atomic<float> reportedFeed { -1.0f };
    std::atomic<int> plannerFree { -1 };
    std::atomic<int> receiveFree { -1 };
    // The controller's planner blocks, as its "[OPT:" reply gives them.
    std::atomic<int> plannerBlocks { 15 };
    // Status polls went unanswered for replyTimeoutMs.
    std::atomic<bool> statusSilent { false };
    std::atomic<int> statusReports { 0 };
    std::atomic<int> bannersSeen { 0 };
    std::atomic<bool> deviceWorking { false };
    std::atomic<bool> resetPending { false };
    std::atomic<bool> stopThread { false };
    std::atomic<bool> echoTraffic { false };
    std::atomic<int> firmwareState { 0 };
    std::atomic<int> targetBufferSize { 128 };
    std::atomic<int> clusterSize { 8 };
    std::atomic<float> progress { 1.0f };
    std::atomic<float> streamSeconds { -1.0f };
    std::atomic<float> chunkSeconds { -1.0f };
    std::atomic<float> remainingSeconds { -1.0f };
    std::atomic<float> jobTimeEstimate { 0.0f };

    bool isGrblFamily = false, isSmoothie = false, isWeCreat = false, isFluidNC = false;
    std::atomic<bool> isXTool { false };

protected:
    bool firmwareIdentified = false;
    std::atomic<bool> deviceResponded { false };
    bool portFailureReported = false;
    bool portMissingReported = false;
    // Wake-up lines written while connecting that the device has not answered
    // yet, and since when the last one is out.
    int wakeUpsUnanswered = 0;
    QElapsedTimer wakeUpTimer;
    static constexpr qint64 WakeUpIntervalMs = 250;
    // How long replies to earlier wake-ups are awaited once the device answered.
    static constexpr qint64 WakeUpDrainMs = 1000;
    // Stop lines written after a job that the controller has not answered
    // yet: their replies must not reach the next job's sender.
    int stopRepliesUnanswered = 0;
    static constexpr qint64 StopDrainMs = 2000;
    bool pauseApplied = false;
    // The item streaming is the user's job, not a jog, a frame, a macro or
    // another machine command.
    bool itemIsJob = false;
    // A command (not a job) the controller refused with an error, none of
    // its lines taken after the refused one: nothing of it is left to stop,
    // and it ends refused, not as a halted job.
    bool commandRefused = false;
    // The one who handed the item over called off the rest of it.
    bool calledOff = false;
    // The console was told that the silent controller waits for a reset.
    bool silentWaitAnnounced = false;
    // The sender's chunk clock stands still while the job is paused.
    bool chunkClockHeld = false;
    QElapsedTimer statusTimer;
    // Since the last reply, or the last report that the machine works.
    QElapsedTimer replyClock;
    QElapsedTimer watchPoll;
    // Since the first status poll that got no report yet.
    QElapsedTimer unansweredPoll;
    // Since the single command now awaited was written.
    QElapsedTimer commandClock;
    int reportsAtCommand = 0;
    // The last reported position (machine or work, whichever came) and how
    // many reports carried one.
    float reportedPosition[3] = { 0, 0, 0 };
    int positionReports = 0;
    // "$N=value" lines of the command awaited, applied on its "ok".
    QList<QByteArray> settingWrites;
    // The job lines of the chunk acknowledged last, newest at the end; how
    // many were acknowledged in all, and when the last status report with
    // planner counts came: the blocks in use then and the count by then.
    QList<PendingLine> acknowledgedLines;
    int acknowledgedCount = 0;
    int acknowledgedAtReport = 0;
    int plannerUsedAtReport = -1;
    QByteArray statusQuery = "?";
    // A reset went out and the controller's banner has not come yet.
    bool resetSettling = false;
    int bannersAtReset = 0;
    QElapsedTimer resetClock;
    // Since the reports began to say that the controller is idle with nothing
    // held (invalid while they say otherwise), and the report count when the
    // last job line went out.
    QElapsedTimer restingEmptySince;
    int reportsAtWrite = 0;
    // The paused state came from the controller's reports (its own hold
    // button, its door), not from a hold byte of ours; and the report count
    // when the last hold, resume or reset byte went out.
    std::atomic<bool> pausedByController { false };
    int reportsAtPauseByte = 0;
    // Lines of any kind read from the controller, and their count when the
    // awaited command went out.
    int linesRead = 0;
    int linesAtCommand = 0;
    // The connect's one reset of a silent controller, and whether its
    // silence after it was reported.
    QElapsedTimer connectClock;
    bool connectResetSent = false;
    // The connect's reset went again, after the controller said it waits
    // for a reset once more.
    bool connectResetRepeated = false;
    // Since the last alarm line that names a critical alarm was read, and
    // the count of "[MSG:Reset to continue]" lines then.
    QElapsedTimer criticalAlarmClock;
    int resetWaitsAtAlarm = 0;
    bool connectSilenceReported = false;
    // An unreadable reply seen in the running job.
    QByteArray unreadableReply;
    int resumePhase = 0;
    int resumeWrites = 0;
    int resumeReportMark = 0;
    QElapsedTimer resumeClock;
    QElapsedTimer resumePoll;
    // The chunk sender's outcome, which the dispatcher turns into the job's.
    bool chunkComplete = false;

    mutable QMutex stateMutex;
    QString stateText;
    QString lastError;
    bool lastErrorIsAlarm = false;
    QMutex stopMutex;
    QByteArray stopClosingLines;

    QMap<qint8, int> realtimeCommands;
    QByteArray realtimeQueue;
    QMutex realtimeMutex;
    StatusReplySignal statusReplySignals[2];
    StatusReplySignal commandResult;

    // The chunk being streamed and the job line number its first line has.
    QByteArray streamChunk;
    int chunkLineBase = 0;

    mutable QMutex modalMutex;
    QByteArray metricModalCode, imperialModalCode;

    mutable QMutex settingsMutex;
    QMap<int, float> firmwareSettings;

    QMutex probeMutex;
    QList<ProbeResult> probeResults;

    mutable QMutex firmwareMutex;
    QString firmwareText;
};

// The lines of text the line-by-line sender writes: neither blank nor a
// comment (";", and "#" on an xTool device).
int WrittenLineCount(const QByteArray& text, bool xTool);

// The stream thread for a protocol's G-code flavour, or null when the flavour has none.
Protocol_GCode_Thread* CreateStreamThread(Protocol_GCode_Base* protocol, int flavor);
