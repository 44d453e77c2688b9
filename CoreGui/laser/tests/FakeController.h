#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// A controller stand-in that speaks enough Grbl 1.1 (or Marlin) for the stream
// thread: banner, ok/error replies, status reports, "$" system lines answered
// as the firmware does (their reply lines, then "ok"), settings, build options
// and a modelled 128-byte receive buffer that records any overflow.
//
// In Grbl mode it also moves as the firmware does, as far as a sender can
// tell: motion lines go into a 15-block planner and run for motionMs each; a
// feed hold decelerates for holdMs ("Hold:1") before it holds ("Hold:0"),
// and cycle start is taken only then; a reset while moving raises ALARM:3
// (ALARM:6 while homing) and locks; with homing enabled ($22=1) G-code is
// locked from the start until "$H" or "$X"; a reset takes a moment during
// which arriving bytes are lost, then greets again.
//
// While a hold decelerates its reports show the position still changing and
// the feed falling. A critical alarm (a hard limit, or with soft limits on,
// "$20=1", a motion line whose target leaves the travel) leaves it waiting
// for a reset, and then it answers no status query either. Its safety door
// holds the machine as a feed hold does and reports "Door:". It can also
// lose or garble an "ok", restart (its banner, then Idle at zero, as after
// a power loss) or freeze altogether. As Grbl 1.1h it may also answer no
// status query while it homes, and lose a reset that reaches it before it
// enters its wait for one.
//
// It keeps the work frame as Grbl 1.1h does: "G10 L2" and "G10 L20" set a
// coordinate system (P0 the active one, P1 to P6 G54 to G59), L20 so that
// the current position reads the value given with the tool length offset
// included; "G43.1 Z" sets that offset and "G49" clears it; absolute moves
// outside "G53" are in the work frame; "$#" lists the systems and the
// offset, and a status report carries "WCO:" (the active system, the
// offset added on Z) after a change and on every tenth report (thirtieth
// while it moves). It runs its spindle on "M3"/"M4" and stops it on "M5",
// a program end or a reset, and "$G" reports both.
//
// It listens on loopback TCP or serves a pseudo-terminal; all its loops are
// bounded by a stop flag and short polls.
class FakeController
{
public:
    enum Firmware
    {
        Grbl,
        Marlin
    };

    explicit FakeController(Firmware firmware = Grbl);
    ~FakeController();

    // Listens on 127.0.0.1 on a free port and returns it.
    quint16 ListenTcp();
    // Opens a pseudo-terminal and returns the path of its device side.
    QString OpenPty();
    // Closes the link (socket or terminal) and accepts no new one.
    void DropLink();

    // Settings; change them at any time.
    std::atomic<int> lineDelayMs { 0 }; // processing time per line
    std::atomic<int> replyDelayMs { 0 }; // a line is answered no sooner than this after it arrived
    // Takes at most this many lines a second, evenly spaced, as a controller
    // whose planner is full takes one as each block ends; 0 for no limit.
    std::atomic<int> linesPerSecond { 0 };
    std::atomic<bool> answer { true }; // reply to lines at all
    std::atomic<int> errorOnLine {
        -1
    }; // this 1-based job line gets "error:20"; unknown "$" lines get "error:3"
    std::atomic<int> alarmOnLine { -1 }; // this 1-based job line raises alarmCode instead of its "ok"
    std::atomic<int> alarmCode { 1 };
    // This 1-based job line and every line after it are taken but never
    // answered, as by a controller that fell silent; status queries are still
    // answered, and a reset brings it back.
    std::atomic<int> silentFromLine { -1 };
    std::atomic<int> inchSetting { 0 }; // value of $13 in the "$$" listing
    std::atomic<int> motionMs { 0 }; // run time of each motion block; 0 moves at once
    std::atomic<int> holdMs { 0 }; // deceleration of a feed hold
    std::atomic<int> homeMs { 50 }; // a homing cycle
    // As Grbl 1.1h, which runs no realtime protocol while it seeks its
    // switches: status queries during the homing cycle go unanswered, and
    // the one asked meanwhile is answered as the cycle ends ("Home"), before
    // its "ok". Off, the cycle reports "Home" as it goes.
    std::atomic<bool> silentHoming { false };
    // A critical alarm's "[MSG:Reset to continue]" comes this long after its
    // alarm line. Entering that wait, Grbl 1.1h clears any reset pending, so
    // a reset that arrives meanwhile is lost (and counted).
    std::atomic<int> resetWaitDelayMs { 0 };
    std::atomic<int> resetMs { 5 }; // bytes arriving this soon after a reset are lost
    int bufferSize = 128;
    // When set, every status query gets it verbatim instead of the modelled report.
    std::string statusReport;
    // Set before the link opens: extra or replaced "$n=value" lines of the
    // "$$" listing ("$22=1" enables homing).
    QList<QByteArray> extraSettings;
    // False: the listing holds only "$0", "$13" and "$110" of the firmware's
    // own defaults, so a test controls which limits it reports.
    bool fullSettingsListing = true;
    // Set before the link opens: the controller already waits for a reset
    // after a critical alarm, so it greets nobody and answers nothing.
    bool waitsForResetAtStart = false;
    // With waitsForResetAtStart, on a TCP link: the lines of the alarm that
    // left it so ("ALARM:n", "[MSG:Reset to continue]") are still unread
    // when the program connects; 0 leaves nothing unread.
    int unreadAlarmAtStart = 0;
    // A "G38.2" line is answered with a contact report at this Z, or with an
    // alarm when the probe does not touch.
    std::atomic<bool> probeTouches { true };
    std::atomic<float> probeZ { -12.5f };

    // Raises an alarm as a limit switch would; codes 1, 2 and 10 are critical
    // and make the controller wait for a reset ("[MSG:Reset to continue]").
    // With waitSilently any code leaves it waiting for a reset, and it says
    // nothing of it: no message line, no answer.
    void RaiseAlarm(int code, bool waitSilently = false);
    // A critical alarm's wait (see resetWaitDelayMs) begins now: its message
    // line goes out.
    void EnterResetWait();
    // The machine's own feed hold ('!') or cycle start ('~') button.
    void PressButton(char byte);
    // The safety door: opened, the machine holds ("Door:2" while it slows
    // down, "Door:1" while the door is open); closed, it waits for a cycle
    // start ("Door:0"), then goes on with what it held.
    void SetDoorOpen(bool open);
    // Starts over as after a power loss: the banner, then Idle at zero (or
    // locked when homing is enabled); everything planned or queued is gone.
    void Restart();
    // A line equal to this one waits in the receive buffer, neither run nor
    // answered, until ReleaseLine, and the lines behind it wait too: a
    // controller that answers it as late as the test wants.
    void HoldLine(const QByteArray& line);
    void ReleaseLine();
    // The next this many "ok" replies are lost on the way.
    std::atomic<int> dropOks { 0 };
    // The next this many "ok" replies arrive garbled (a flipped bit, as line
    // noise leaves them).
    std::atomic<int> garbleOks { 0 };
    // Soft limits follow the firmware built to set its origin at the home
    // position: an axis whose bit is set in "$23" travels from 0 up to its
    // "$13x", the others from 0 down to minus it. Off, every axis travels
    // down from 0, as the default build has it.
    bool originAtHome = false;
    // Frozen: takes bytes but does nothing with them, and answers nothing.
    std::atomic<bool> frozen { false };
    // Freezes once it has taken this many lines; -1 never.
    std::atomic<int> freezeAfterLines { -1 };
    // Status reports carry "Bf:" (planner blocks free, receive bytes free).
    std::atomic<bool> reportBuffers { false };

    // Observations.
    int MaxUnacknowledged() const { return maxHeld.load(); }
    bool Overflowed() const { return overflow.load(); }
    int MaxOutstandingLines() const { return maxOutstanding.load(); }
    QList<QByteArray> Lines() const;
    int LineCount() const;
    int CountLines(const QByteArray& line) const;
    int RealtimeCount(char byte) const;
    // Lines received after the last reset byte (all of them when there was none).
    int LinesSinceReset() const;
    // Every realtime byte but the status query, in the order received.
    QByteArray RealtimeSequence() const;
    bool Connected() const { return clientFd.load() >= 0; }
    // The state as its status report names it: "Idle", "Run", "Hold:1", ...
    QByteArray State() const;
    // Runs look with the state (as State names it) while the controller is
    // held where it is: nothing it does meanwhile (a cycle that ends, a
    // reply), so what look reads of the program compares with that state
    // at one moment. look must not call the controller.
    void Hold(const std::function<void(const QByteArray& state)>& look) const;
    // The machine position of an axis (0 X, 1 Y, 2 Z), and in the work frame.
    float MachinePosition(int axis) const;
    float WorkPosition(int axis) const;
    // The dynamic tool length offset ("G43.1 Z").
    float ToolLengthOffset() const;
    // An axis of coordinate system 1 to 6 (G54 to G59).
    float CoordinateSystem(int system, int axis) const;
    bool SpindleOn() const;
    // Alarms raised with this code so far.
    int AlarmCount(int code) const;
    // Resets lost as the controller entered its wait for one.
    int DroppedResets() const { return droppedResets.load(); }
    // Motion blocks planned or running.
    int PlannedBlocks() const;
    // The job line (numbered as for errorOnLine) of the block that ran when
    // the last alarm came; -1 when none ran.
    int LineRunningAtAlarm() const { return lineAtAlarm.load(); }

    // The processor time the controller's own thread has used, and its
    // kernel thread id (0 until it runs), so a measurement can leave it out.
    double WorkerCpuSeconds() const;
    int WorkerThreadId() const { return workerTid.load(); }

    // Polls pred every 2 ms for at most timeoutMs.
    static bool WaitFor(const std::function<bool()>& pred, int timeoutMs);

private:
    enum class Mode
    {
        Idle,
        Run,
        Jog,
        Hold,
        Home,
        Alarm,
        Door
    };
    struct Block
    {
        float target[3] = { 0, 0, 0 };
        bool jog = false;
        int line = 0; // its job line, 0 for none
    };
    static constexpr int PlannerBlocks = 15;

    void Loop();
    void Serve(int fd);
    void PowerUp();
    void Greet();
    // Called with the mutex held.
    void OnByte(char c, long long now);
    void FeedHold(long long now, bool cancelJog);
    void CycleStart(long long now);
    void Reset(long long now);
    void Alarm(int code, bool waitSilently = false);
    void OpenDoor(long long now);
    void Advance(long long now);
    QByteArray StatusLine() const;
    // The report a status query gets: the modelled one, "WCO:" added when due.
    QByteArray StatusReport();
    // The active coordinate system plus, on Z, the tool length offset.
    float WorkOffset(int axis) const;
    // "G10", "G43.1", "G49": false when the line was answered with an error.
    bool SetOffsets(const QByteArray& line);
    void SpindleWords(const QByteArray& line);
    void PowerCycle();
    // Whatever a reset or a power loss empties: buffers, planner and the silence of a critical alarm.
    void ForgetMotion();
    bool HomingEnabled() const;
    // The target leaves the travel while soft limits are on.
    bool OutsideTravel(const float target[3]) const;
    bool MayTake(const QByteArray& line) const;
    void ProcessLine(const QByteArray& line, long long now);
    void SystemLine(const QByteArray& line, long long now);
    // False when the target leaves the travel: a jog is refused ("error:15"),
    // any other line raises the soft-limit alarm.
    bool PlanMotion(const QByteArray& line, bool jog, long long now, int number = 0);
    void Reply(const QByteArray& text);
    void FlushReplies(int fd);
    void CloseLink();

    Firmware firmware;
    std::atomic<bool> stop { false };
    std::atomic<bool> dropped { false };
    std::atomic<bool> dropRequested { false };
    std::atomic<int> pendingAlarm { 0 };
    std::atomic<bool> pendingSilentAlarm { false };
    std::atomic<bool> pendingRestart { false };
    std::atomic<int> lineAtAlarm { -1 };
    int listenFd = -1;
    int ptyMaster = -1, ptySlave = -1;
    std::atomic<int> clientFd { -1 };
    std::thread worker;
    std::atomic<int> workerTid { 0 };

    mutable std::mutex mutex;
    QList<QByteArray> lines;
    int realtime[256] = {};
    QByteArray partial;
    struct Queued
    {
        QByteArray line;
        long long arrivedMs = 0;
    };
    QList<Queued> queued; // complete lines waiting to be processed
    QByteArray heldLine; // see HoldLine
    int linesSinceReset = 0;
    QByteArray realtimeSequence;
    int held = 0;
    std::atomic<int> maxHeld { 0 };
    std::atomic<bool> overflow { false };
    std::atomic<int> maxOutstanding { 0 };
    int jobLine = 0;
    int linesTaken = 0;
    bool silent = false;
    long long nextProcessMs = 0;
    long long nextTakeUs = 0; // the paced slot of the next line (linesPerSecond)
    QByteArray outgoing; // replies of the current pass

    // The machine.
    QMap<int, QByteArray> settings;
    Mode mode = Mode::Idle;
    bool holdDone = true; // Hold:0 once the deceleration ended
    bool holdCancelsJog = false;
    bool critical = false; // waits for a reset
    long long waitEntryMs = -1; // when the wait's message line is due, -1 when none is
    bool statusOwed = false; // a query asked during a silent homing cycle
    std::atomic<int> droppedResets { 0 };
    bool doorOpen = false;
    bool resetting = false;
    long long holdStartMs = 0, holdEndsMs = 0, homeEndsMs = 0, blockEndsMs = 0, blockLeftMs = 0,
              resetEndsMs = 0;
    QList<Block> planner;
    float position[3] = { 0, 0, 0 };
    bool absolute = true;
    // The work frame: G54 to G59 keep their values over a reset, as the
    // firmware keeps them in its EEPROM; the tool length offset does not.
    float coordinates[6][3] = {};
    int activeSystem = 0;
    float toolLengthOffset = 0;
    int reportsUntilOffset = 0; // status reports before the next one with "WCO:"
    bool spindleOn = false;
    float spindleSpeed = 0;
    int alarms[16] = {};
};
