/*
 * Hands G-code from the calling thread to a stream thread through a one-item mailbox and turns the
 * outcome into return values. A sender checks the link and the slot, fills in the payload and its
 * flags, marks the slot taken, raises commandPending last and then wakes the thread. CompleteItem,
 * run on the stream thread, records the result and frees the slot, which is what the waiting
 * senders poll for. Realtime bytes such as feed holds and overrides bypass the slot and are queued
 * on the thread directly, so they go out during a job too. State queries are passed on to the
 * thread and have a neutral answer when none is attached.
 */
#include "CoreGui/laser/Protocol_GCode_Base.h"

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/GCodeStreamLink.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/UserDeviceDef.h"
#include "cnc/sim/SimMotionLimits.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <algorithm>
#include <utility>

namespace {
// The view points at the characters without copying them, so it suits string literals, which live
// as long as the program.
QLatin1StringView key(const char* k)
{
    return QLatin1StringView(k);
}
} // namespace

Protocol_GCode_Base::Protocol_GCode_Base() = default;

Protocol_GCode_Base::~Protocol_GCode_Base()
{
    // The owner calls Shutdown first; a thread still attached here is only released.
    delete streamThread;
}

// The object held so far is deleted, so the pointer passed in must not be the one already
// attached. Null simply leaves the protocol without a thread.
void Protocol_GCode_Base::AttachStreamThread(GCodeStreamLink* thread)
{
    delete streamThread;
    streamThread = thread;
    // A new thread starts unheld; holds taken on the old one are spent.
    streamHolds = 0;
}

// The order matters: the result is stored first, then the count goes up, and the slot is freed
// last. A waiter that sees the free slot therefore reads this item's result and not that of the
// one before.
void Protocol_GCode_Base::CompleteItem(bool ok, bool refused)
{
    lastItemRefused = refused;
    lastJobComplete = ok;
    completedItems.fetch_add(1);
    commandSlotFree = true;
}

bool Protocol_GCode_Base::GetNetworkPort(quint16& port)
{
    port = 23;
    // Port 23 stands unless the device's settings supply "NetworkPort"; the answer is true either
    // way.
    if (device) {
        int p = port;
        if (ReadJsonInt(device->Settings, key("NetworkPort"), p)) port = quint16(p);
    }
    return true;
}

void Protocol_GCode_Base::SetDevice(UserDeviceDef* d)
{
    device = d;
    if (device) pollStatus = device->PositionTimerEnable;
}

// Only an LF without a CR before it gets one, so text that is already converted passes unchanged.
// For example "a\nb\r\n" has two LFs, 7 bytes are reserved and the result "a\r\nb\r\n" takes 6.
void Protocol_GCode_Base::ConvertLineEndings(QByteArray& gcode)
{
    if (!useCRLF) return;
    const qsizetype lfs = gcode.count('\n');
    if (lfs == 0) return;
    QByteArray out;
    out.reserve(gcode.size() + lfs);
    char previous = '\0';
    for (const char c : std::as_const(gcode)) {
        if (c == '\n' && previous != '\r') out.append('\r');
        out.append(c);
        previous = c;
    }
    gcode = out;
}

// A field assigned just before its read starts from that default on every load, so the value of a
// device loaded earlier cannot linger. A new setting that must not carry over between devices
// needs the same reset.
void Protocol_GCode_Base::LoadDeviceSettings()
{
    if (!device) return;
    QJsonObject& s = device->Settings;
    ReadJsonFloat(s, key("UserOriginX"), userOriginX);
    ReadJsonFloat(s, key("UserOriginY"), userOriginY);
    ReadJsonBool(s, key("EnableUserFinish"), enableUserFinish);
    ReadJsonFloat(s, key("UserFinishX"), userFinishX);
    ReadJsonFloat(s, key("UserFinishY"), userFinishY);
    if (SupportsSScale()) ReadJsonFloat(s, key("S_Scale"), sScale);
    skipWhite = false;
    ReadJsonBool(s, key("SkipWhiteFlag"), skipWhite);
    skipWhiteSpeed = 0;
    ReadJsonFloat(s, key("SkipWhiteSpeed"), skipWhiteSpeed);
    // Derived from the two values just read, so it must follow them: with the flag on, a speed of
    // 0 selects rapid moves, while a speed of 50 leaves this false.
    skipWhiteAtRapid = skipWhite && skipWhiteSpeed == 0;
    useG0ForOverscan = false;
    ReadJsonBool(s, key("UseG0ForOverscan"), useG0ForOverscan);
    ReadJsonBool(s, key("EnableGrblJCommand"), enableGrblJCommand);
    ReadJsonBool(s, key("SmoothieClustering"), clustering);
    // Two keys feed the same field; read second, "GCodeClustering" has the last word when both are
    // present.
    ReadJsonBool(s, key("GCodeClustering"), clustering);
    ReadJsonBool(s, key("ForceSValueOutput"), forceSValue);
    useCRLF = false;
    if (OffersLineEndingOption()) ReadJsonBool(s, key("GCodeUseCRLF"), useCRLF);
    optimizeZ = false;
    ReadJsonBool(s, key("OptimizeZ"), optimizeZ);
    homeOnConnect = device->HomeOnStartup;
    ReadJsonInt(s, key("TargetBufferSize"), targetBufferSize);
    targetBufferOverride = false;
    ReadJsonBool(s, key("TargetBufferOverride"), targetBufferOverride);
    int mode = 0;
    ReadJsonInt(s, key("TransferMode"), mode);
    // Any nonzero mode counts as 1, so the rest of the code meets only 0 and 1.
    transferMode = mode != 0 ? 1 : 0;
    negativeWorkspace = false;
    if (StreamsGCode()) ReadJsonBool(s, key("NegativeWorkspace"), negativeWorkspace);
    xAxisLetter = 'X';
    yAxisLetter = 'Y';
    ySign = negativeWorkspace ? -1.0f : 1.0f;
}

bool Protocol_GCode_Base::IsConnected()
{
    return streamThread && streamThread->IsLinkConnected();
}

bool Protocol_GCode_Base::IsBusy()
{
    return streamThread && streamThread->IsStreamBusy();
}

// Not the opposite of IsBusy: without a thread both are false, and a linked thread with nothing to
// send is idle only once the firmware says so too.
bool Protocol_GCode_Base::IsIdle()
{
    return streamThread && streamThread->IsLinkConnected() && !streamThread->IsStreamBusy()
        && streamThread->FirmwareIdle();
}

// Here and in the next two methods -1 means that there is no thread to ask.
float Protocol_GCode_Base::GetJobProgress()
{
    return streamThread ? streamThread->Progress() : -1.0f;
}

float Protocol_GCode_Base::GetJobProgress2()
{
    return streamThread ? streamThread->ChunkSeconds() : -1.0f;
}

float Protocol_GCode_Base::GetJobProgress3()
{
    return streamThread ? streamThread->RemainingSeconds() : -1.0f;
}

// Blocks the calling thread and handles no events; a wait that must keep the GUI alive has to
// process them itself.
void Protocol_GCode_Base::Sleep()
{
    QThread::msleep(pollIntervalMs);
}

// Looks at the slot, then sleeps, up to ten times. At the default interval of 100 ms a slot that
// stays taken gives false after about one second.
bool Protocol_GCode_Base::WaitForFreeSlot(bool checkLink)
{
    for (int polls = 0; !commandSlotFree; ++polls) {
        if (polls >= 10) return false;
        if (checkLink && !IsConnected()) return true;
        Sleep();
    }
    return true;
}

// Queues the realtime bytes in their order and closes the gaps in the same buffer; the write index
// never passes the read index, so nothing unread is overwritten. True means at least one such byte
// was found, and the caller's line is then shorter, possibly empty.
bool Protocol_GCode_Base::ExtractRealtimeBytes(QByteArray& line, bool)
{
    if (!streamThread) return false;
    QByteArray realtime;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const quint8 c = quint8(line[i]);
        if (streamThread->IsRealtimeKey(c))
            realtime.append(char(c));
        else
            line[kept++] = char(c);
    }
    line.truncate(kept);
    if (realtime.isEmpty()) return false;
    streamThread->QueueRealtime(realtime);
    return true;
}

bool Protocol_GCode_Base::PostRealtimeCommand(const QByteArray& line)
{
    if (!streamThread || !streamThread->IsRealtimeCommand(line)) return false;
    // Only the first byte goes out; a line end after it is dropped.
    streamThread->QueueRealtime(line.left(1));
    return true;
}

bool Protocol_GCode_Base::SendRawCommand(const QByteArray& command, bool wait)
{
    if (!IsConnected()) return false;
    QByteArray line = command;
    // A line that held nothing but realtime bytes and a line end is finished here, even during a
    // job. If other text remains, it needs an idle stream, and a false from here on does not take
    // back the bytes already queued.
    if (ExtractRealtimeBytes(line, true) && (line.isEmpty() || line == "\n")) return true;
    if (IsBusy()) return false;
    return SendCommandWithTimeout(line, wait);
}

void Protocol_GCode_Base::WakeStreamThread()
{
    if (Connection* c = GetConnection()) c->NoteActivity();
}

bool Protocol_GCode_Base::SendCommandWithTimeout(const QByteArray& command, bool wait)
{
    if (!IsConnected() || command.isEmpty()) return false;
    if (PostRealtimeCommand(command)) return true;
    if (IsBusy()) return false;
    if (!WaitForFreeSlot(true)) return false;

    // Taken before the item is posted: a quick thread could otherwise finish it before the count
    // is read, and its completion would look like no answer.
    const quint32 before = completedItems.load();
    pendingCommand = command;
    splitAtDirectives = false;
    commandIsStream = false;
    commandSlotFree = false;
    // Raised after the payload and flags are in place, because it announces the item to the
    // thread.
    commandPending = true;
    WakeStreamThread();
    if (!wait) return true;

    qDebug() << "Command sending with timeout";
    float lastProgress = -1.0f;
    int unchanged = 0;
    while (IsConnected() && !commandSlotFree) {
        Sleep();
        const float p = streamThread ? streamThread->Progress() : -1.0f;
        if (p == lastProgress)
            ++unchanged;
        else
            unchanged = 0;
        lastProgress = p;
        // Any change of progress starts the count again, so a slow command that advances is not
        // given up. Ten unchanged polls in a row, about a second by default, end the wait; the
        // command itself is not withdrawn.
        if (unchanged >= 10) {
            qDebug() << "Command" << command << "timed out.";
            return false;
        }
    }
    // Only a completion counted after this command was posted answers it; a link
    // that dropped first leaves an earlier command's result behind.
    if (completedItems.load() == before) return false;
    return lastJobComplete;
}

void Protocol_GCode_Base::HandOverSequence(const QByteArray& program)
{
    pendingCommand = program;
    splitAtDirectives = false;
    // A sequence is a machine command (a probe, an offset, a macro), no job.
    frameRun = true;
    itemLineByLine = true;
    // Also clears a SequenceCalledOff left by an earlier sequence. It has to happen before
    // commandPending is raised, or the new sequence would count as called off.
    sequenceLinesTaken = 0;
    sequenceLinesAnswered = 0;
    commandIsStream = true;
    commandSlotFree = false;
    commandPending = true;
    WakeStreamThread();
}

// True means that the thread took the sequence, not that its lines were answered or succeeded.
bool Protocol_GCode_Base::SendCommandSequence(const QByteArray& program)
{
    if (IsBusy() || !IsConnected()) return false;
    if (!WaitForFreeSlot(false)) return false;
    HandOverSequence(program);
    int polls = 0;
    while (commandPending && IsConnected() && polls < 10) {
        Sleep();
        ++polls;
    }
    if (!commandPending) return true;
    // The caller is told it failed: the thread, should it come to the
    // sequence later, finds it called off and writes none of it. Taken
    // meanwhile, it runs.
    int untaken = 0;
    // Test and store are one atomic step. If the count is still 0 the sequence is called off; if
    // the thread took its first line just before, the count is 1, the exchange fails and the
    // sequence is reported as taken.
    if (!sequenceLinesTaken.compare_exchange_strong(untaken, SequenceCalledOff)) return true;
    qDebug() << "Command sequence failed after" << polls << "polls.";
    return false;
}

bool Protocol_GCode_Base::PostCommandSequence(const QByteArray& program)
{
    if (!streamThread || IsBusy() || !IsConnected() || commandPending || !commandSlotFree) return false;
    HandOverSequence(program);
    return true;
}

int Protocol_GCode_Base::CallOffSequence()
{
    const int taken = sequenceLinesTaken.exchange(SequenceCalledOff);
    WakeStreamThread();
    // A second call finds the marker -1 in place of a count and answers 0: after three lines
    // taken, the first call returns 3 and the next one 0.
    return std::max(0, taken);
}

bool Protocol_GCode_Base::SendCommandAndWait(const QByteArray& program, int pollLimit)
{
    if (!streamThread) return false;
    // Progress left from an earlier item is cleared before the wait starts comparing values.
    streamThread->SetProgress(0.0f);
    if (!SendCommandWithTimeout(program, false)) return false;
    float lastProgress = -1.0f;
    int unchanged = 0;
    while (!commandSlotFree) {
        Sleep();
        // Handlers run here may call this protocol again, Shutdown included, so nothing about the
        // thread may be assumed afterwards. With the thread gone the progress counts as unchanged,
        // and pollLimit still ends the loop.
        QCoreApplication::processEvents();
        // The thread may have been stopped by an event handled above.
        const float p = streamThread ? streamThread->Progress() : lastProgress;
        unchanged = p == lastProgress ? unchanged + 1 : 0;
        lastProgress = p;
        if (unchanged >= pollLimit) {
            qDebug().noquote() << "Command " << program.left(1024) << "... (" << program.size() << ")"
                               << "timed out.";
            return false;
        }
    }
    return lastJobComplete;
}

// Returns 0 once the job is handed over and 2 when it is refused; 0 says nothing about how the job
// ends. Mode 0 is a real job, which is subject to the alarm check and may be split at its
// directives; other modes are frame runs.
int Protocol_GCode_Base::SendJob(const QByteArray& gcode, int, int mode)
{
    if (IsBusy() || !IsConnected()) return 2;
    // A locked controller would answer every line of the job with an error.
    if (mode == 0 && IsAlarmLocked()) {
        if (msgCallback)
            msgCallback->PostMessage(
                2, QCoreApplication::translate("gcode_thread", "Unlock or home the machine first"));
        return 2;
    }
    pauseFlag = false;
    toolChangePromptShown = false;
    splitAtDirectives = (mode == 0);
    frameRun = (mode != 0);
    if (!WaitForFreeSlot(false)) return 2;
    // A job travels in jobChunks, so the text of an earlier command is removed from the mailbox.
    pendingCommand.clear();
    itemLineByLine = false;
    sequenceLinesTaken = 0;
    sequenceLinesAnswered = 0;
    if (splitAtDirectives && SupportsToolProbeSplit() && splitJobAtDirectives) {
        jobChunks.clear();
        jobDirectives.clear();
        jobChunks = splitJobAtDirectives(gcode, jobDirectives);
    } else {
        // Without a splitter, or for a frame run, the whole program is a single chunk.
        jobChunks = QList<QByteArray> { gcode };
    }
    commandIsStream = true;
    commandSlotFree = false;
    commandPending = true;
    WakeStreamThread();
    return 0;
}

bool Protocol_GCode_Base::Stop(int)
{
    theApp.runType = 0;
    // Counted even when no thread is attached, so that a caller waiting for its turn still learns
    // of the stop.
    stopsRequested.fetch_add(1);
    if (!streamThread) return true;
    // Whatever runs, the thread stops it at once: a feed hold waited out,
    // then the reset, so a machine in motion keeps its position.
    if (streamThread->IsStreamBusy() || commandPending || !commandSlotFree || streamThread->IsLinkConnected())
        streamThread->RequestStop();
    return true;
}

bool Protocol_GCode_Base::Pause()
{
    if (!streamThread || !IsConnected()) return false;
    const QByteArray command = PauseCommand();
    if (command.isEmpty()) return false;
    // A resume asked for earlier is withdrawn before the hold goes out, so that it cannot follow
    // the hold and undo it.
    streamThread->CancelResume();
    // A feed hold goes out ahead of everything, job or not.
    if (PostRealtimeCommand(command)) return true;
    // A pause made of lines means something only between a job's lines.
    if (IsBusy()) {
        streamThread->SetPaused(true);
        return true;
    }
    return false;
}

// Takes the first way that fits: a realtime resume is left to the thread as a request, which Pause
// can cancel; a stream paused between lines is let go; otherwise the resume command is sent like
// any other and needs a free slot.
bool Protocol_GCode_Base::Resume()
{
    if (!streamThread || !IsConnected()) return false;
    const QByteArray command = ResumeCommand();
    if (command.isEmpty()) return false;
    if (streamThread->IsRealtimeCommand(command)) {
        streamThread->RequestResume(command[0]);
        return true;
    }
    if (streamThread->IsPaused()) {
        streamThread->SetPaused(false);
        return true;
    }
    return SendCommandWithTimeout(command, false);
}

bool Protocol_GCode_Base::IsPaused()
{
    return streamThread && streamThread->IsPaused();
}

bool Protocol_GCode_Base::HoldStream()
{
    if (!streamThread) return false;
    streamThread->ExchangeStreamHold(true);
    ++streamHolds;
    return true;
}

bool Protocol_GCode_Base::ReleaseStream()
{
    if (!streamThread) return false;
    // Each hold needs its own release, and the stream runs again at the last one. The reset to 0
    // absorbs a surplus release: a count left at -1 would make the first of two later releases let
    // the stream go too early.
    if (--streamHolds <= 0) {
        streamHolds = 0;
        streamThread->ExchangeStreamHold(false);
    }
    return true;
}

// Empty while the link is down, so that a state from an earlier connection is not shown as
// current.
QString Protocol_GCode_Base::MachineState()
{
    return streamThread && IsConnected() ? streamThread->MachineStateText() : QString();
}

bool Protocol_GCode_Base::IsAlarmLocked()
{
    return streamThread && IsConnected() && streamThread->IsAlarmLocked();
}

bool Protocol_GCode_Base::WaitsForReset()
{
    return streamThread && IsConnected() && streamThread->WaitsForReset();
}

bool Protocol_GCode_Base::MachineMoves()
{
    return streamThread && IsConnected() && streamThread->MachineMoves();
}

// Answers true on every refused request but limits the message: requests at 0, 400 and 1000 ms
// show it at 0 and 1000. The clock is invalid before the first refusal, so that one is always
// told.
bool Protocol_GCode_Base::RefuseMotionWhileLocked()
{
    if (!IsAlarmLocked() && !WaitsForReset()) return false;
    if (msgCallback && (!motionRefusalClock.isValid() || motionRefusalClock.elapsed() >= 1000)) {
        msgCallback->PostMessage(MsgCode_JobEnded,
            QCoreApplication::translate("gcode_thread", "Unlock or home the machine first"));
        motionRefusalClock.restart();
    }
    return true;
}

bool Protocol_GCode_Base::CanUnlock()
{
    return IsGrblFamily() && streamThread && IsConnected();
}

// True means the unlock was requested; whether the controller left its lock shows in
// IsAlarmLocked.
bool Protocol_GCode_Base::Unlock()
{
    if (!CanUnlock()) return false;
    streamThread->RequestUnlock();
    return true;
}

// This query and the next do not ask for a live link, unlike the state queries around them.
bool Protocol_GCode_Base::ControllerAnswered()
{
    return streamThread && streamThread->ControllerAnswered();
}

bool Protocol_GCode_Base::ControllerHasAnswered()
{
    return streamThread && streamThread->ControllerHasAnswered();
}

QString Protocol_GCode_Base::ControllerFirmware()
{
    return streamThread && IsConnected() ? streamThread->FirmwareText() : QString();
}

QString Protocol_GCode_Base::LastControllerError()
{
    return streamThread && IsConnected() ? streamThread->LastControllerError() : QString();
}

// True only when the controller reported setting $22 as 0; a setting not known gives false, so
// callers do not take silence for homing being off.
bool Protocol_GCode_Base::ReportsHomingOff()
{
    float homing = 0;
    return IsGrblFamily() && streamThread && streamThread->FirmwareSetting(22, homing) && homing == 0.0f;
}

bool Protocol_GCode_Base::CapSimSettings(SimMotionLimits& limits)
{
    if (!IsGrblFamily() || !streamThread) return false;
    bool any = false;
    float value = 0;
    // Maximum rates in mm/min ($110-$112): every move, rapids included, is
    // held to them axis by axis.
    float* speeds[3] = { &limits.MaxSpeedX, &limits.MaxSpeedY, &limits.MaxSpeedZ };
    // Limits are only ever lowered. A reported 6000 mm/min is 100 mm/s, so a limit of 150 becomes
    // 100 and one of 80 stays. Missing or non-positive values leave the limit alone.
    for (int i = 0; i < 3; ++i) {
        if (streamThread->FirmwareSetting(110 + i, value) && value > 0.0f) {
            *speeds[i] = std::min(*speeds[i], value / 60.0f);
            any = true;
        }
    }
    // Accelerations in mm/s² ($120-$122) are the controller's own.
    float* accels[3][2] = { { &limits.MaxAccelX, &limits.ScanAccelX },
        { &limits.MaxAccelY, &limits.ScanAccelY }, { &limits.MaxAccelZ, &limits.ScanAccelZ } };
    // Unlike the speeds, these replace both the general and the scan value, even when the
    // controller's figure is higher.
    for (int i = 0; i < 3; ++i) {
        if (streamThread->FirmwareSetting(120 + i, value) && value > 0.0f) {
            *accels[i][0] = *accels[i][1] = value;
            any = true;
        }
    }
    return any;
}

bool Protocol_GCode_Base::QueueOverrideByte(quint8 byte)
{
    if (!streamThread) return false;
    streamThread->QueueRealtime(QByteArray(1, char(byte)));
    return true;
}

bool Protocol_GCode_Base::OverrideFeed(int step)
{
    if (!IsGrblFamily()) return false;
    static const quint8 bytes[5] = { 0x92, 0x94, 0x90, 0x93, 0x91 }; // steps -2..2
    // Keeps the index step + 2 within 0 to 4: step -2 picks 0x92 and step 0 picks 0x90.
    if (step < -2 || step > 2) return false;
    return QueueOverrideByte(bytes[step + 2]);
}

bool Protocol_GCode_Base::OverridePower(int step)
{
    if (!IsGrblFamily()) return false;
    // Indexed by step + 2 as for the feed, so the order of the entries is part of the mapping.
    static const quint8 bytes[5] = { 0x9B, 0x9D, 0x99, 0x9C, 0x9A };
    if (step < -2 || step > 2) return false;
    return QueueOverrideByte(bytes[step + 2]);
}

bool Protocol_GCode_Base::ToggleSpindleOverride()
{
    return QueueOverrideByte(0x9E);
}

bool Protocol_GCode_Base::ToggleCoolantOverride()
{
    return QueueOverrideByte(0xA0);
}

bool Protocol_GCode_Base::ToggleVacuumOverride()
{
    return QueueOverrideByte(0xA1);
}

// The thread is asked to stop and is terminated only if it does not do so in time; the object is
// deleted after that. The null pointer then sends later calls down their no-thread paths and makes
// a second Shutdown harmless.
void Protocol_GCode_Base::Shutdown()
{
    if (!streamThread) return;
    if (!streamThread->StopThread(1000)) streamThread->Terminate();
    delete streamThread;
    streamThread = nullptr;
    streamHolds = 0;
}
