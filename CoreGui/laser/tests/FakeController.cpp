/*
 * Plays a Grbl or Marlin controller for tests, over a loopback TCP socket or a pseudo terminal. A
 * worker thread runs Loop, which accepts a client and calls Serve once per pass: bytes go through
 * OnByte, which acts on realtime characters at once and queues finished lines, and ProcessLine
 * takes these as soon as MayTake allows. Moves go into a planner that Advance empties by the
 * clock, and replies collect in a buffer written at the end of the pass. Test threads share this
 * state under one mutex or through atomics, and the private helpers that touch it expect the mutex
 * to be held already. The behaviour under test is set up first, then ListenTcp or OpenPty starts
 * the worker.
 */
#include "FakeController.h"

#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {
// The steady clock never jumps, so a change of the system time can't end a move or a hold early.
long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Needed for the line rate: at 3000 lines a second a slot lasts 333 microseconds, too short to
// count in milliseconds.
long long NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

const QByteArray Banner = "Grbl 1.1h ['$' for help]";
const QByteArray LockMessage = "[MSG:'$H'|'$X' to unlock]";

// The firmware's own defaults, as far as a sender reads them.
QMap<int, QByteArray> DefaultSettings()
{
    // Values are kept as text because they are listed back as they stand. With 20 and 22 at 0,
    // travel limits and homing stay off until a test or a $ line turns them on.
    return { { 0, "10" }, { 1, "25" }, { 2, "0" }, { 3, "0" }, { 4, "0" }, { 5, "0" }, { 6, "0" },
        { 10, "1" }, { 11, "0.010" }, { 12, "0.002" }, { 13, "0" }, { 20, "0" }, { 21, "0" }, { 22, "0" },
        { 23, "0" }, { 24, "25.000" }, { 25, "500.000" }, { 26, "250" }, { 27, "1.000" }, { 30, "1000" },
        { 31, "0" }, { 32, "0" }, { 100, "250.000" }, { 101, "250.000" }, { 102, "250.000" },
        { 110, "1000.000" }, { 111, "1000.000" }, { 112, "500.000" }, { 120, "10.000" }, { 121, "10.000" },
        { 122, "10.000" }, { 130, "200.000" }, { 131, "200.000" }, { 132, "200.000" } };
}

// "G1 X10 Y5" -> the value of the word, or false when it is not there.
bool Word(const QByteArray& line, char letter, float& value)
{
    // In "G1 X10 Y5" the X is found at index 3, the digits run to index 5 and the value is 10. A
    // letter with no number directly behind it is skipped and the search goes on. When nothing is
    // found, value keeps what the caller put there, which callers use for defaults.
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != letter) continue;
        qsizetype e = i + 1;
        while (e < line.size()
            && (isdigit(uchar(line[e])) || line[e] == '.' || line[e] == '-' || line[e] == '+'))
            ++e;
        bool ok = false;
        const float v = line.mid(i + 1, e - i - 1).toFloat(&ok);
        if (ok) {
            value = v;
            return true;
        }
    }
    return false;
}

bool HasAxisWord(const QByteArray& line)
{
    float v = 0;
    return Word(line, 'X', v) || Word(line, 'Y', v) || Word(line, 'Z', v);
}

bool IsMotionLine(const QByteArray& line)
{
    // A line such as "G1 F500" moves nothing and must not take up a planner block.
    if (!HasAxisWord(line)) return false;
    if (line.startsWith('X') || line.startsWith('Y') || line.startsWith('Z')) return true;
    // The entries carry a space, a second digit or an axis letter because a bare "G1" would also
    // match "G10", which sets offsets and does not move.
    for (const char* g :
        { "G0 ", "G1 ", "G2 ", "G3 ", "G00", "G01", "G02", "G03", "G0X", "G1X", "G0Z", "G1Z", "G0Y", "G1Y" })
        if (line.startsWith(g)) return true;
    return line.startsWith("G53") || line.startsWith("G90 G0") || line.startsWith("G91 G0")
        || line.startsWith("G90 G1") || line.startsWith("G91 G1");
}

// Spindle changes, dwells and program ends wait for the planner to empty,
// and so does every change of the work frame ("G10", "G43.1", "G49", "G54"
// to "G59"), as the firmware is built by default.
bool NeedsSync(const QByteArray& line)
{
    // These are prefixes: "G4" covers G43.1 and G49 as well as the dwell, and "G5" covers G54 to
    // G59. "G5" also matches a G53 move, which is why MayTake asks IsMotionLine first.
    for (const char* word : { "M2", "M30", "M3", "M4", "M5", "G4", "G10", "G5" })
        if (line.startsWith(word)) return true;
    return false;
}

QByteArray AxisValues(const float v[3])
{
    return QByteArray::number(v[0], 'f', 3) + "," + QByteArray::number(v[1], 'f', 3) + ","
        + QByteArray::number(v[2], 'f', 3);
}

// After these codes the controller takes nothing but a reset. Other alarms just lock it, and $X
// can still unlock it.
bool IsCriticalAlarm(int code)
{
    return code == 1 || code == 2 || code == 10;
}
} // namespace

FakeController::FakeController(Firmware fw)
    : firmware(fw)
    , settings(DefaultSettings())
{
}

FakeController::~FakeController()
{
    // The worker has to be gone before the descriptors are closed, or it could poll or write to a
    // number that no longer belongs to it.
    stop = true;
    if (worker.joinable()) worker.join();
    for (int fd : { clientFd.load(), listenFd, ptyMaster, ptySlave }) {
        if (fd >= 0) ::close(fd);
    }
}

// Checks every 2 ms on the calling thread. The condition is tried once more after the deadline, so
// one that came true during the last sleep still counts.
bool FakeController::WaitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return pred();
        QThread::msleep(2);
    }
    return true;
}

quint16 FakeController::ListenTcp()
{
    listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so tests can run side by side; getsockname then
    // reads back which one it was.
    addr.sin_port = 0;
    ::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd, 1);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    // Started last, because Loop reads listenFd without a lock. PowerUp is left to the first
    // accepted client, so settings changed until then still count.
    worker = std::thread([this] { Loop(); });
    return ntohs(addr.sin_port);
}

QString FakeController::OpenPty()
{
    char name[256] = {};
    // On failure the name is empty and no worker is started.
    if (::openpty(&ptyMaster, &ptySlave, name, nullptr, nullptr) != 0) return QString();
    // Raw mode keeps the terminal from echoing input or translating line ends, either of which
    // would corrupt the byte counts. The slave side stays open here, so the master does not report
    // a hangup while no client has it open.
    termios t {};
    ::tcgetattr(ptySlave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(ptySlave, TCSANOW, &t);
    ::fcntl(ptyMaster, F_SETFL, ::fcntl(ptyMaster, F_GETFL) | O_NONBLOCK);
    {
        // The controller greeted before anyone listened on the terminal.
        std::lock_guard<std::mutex> lock(mutex);
        PowerUp();
    }
    // Set before the worker starts, so its first pass already finds a client and goes straight to
    // Serve.
    clientFd = ptyMaster;
    worker = std::thread([this] { Loop(); });
    return QString::fromLocal8Bit(name);
}

void FakeController::DropLink()
{
    // Set before the link closes, or the worker would see a free slot and accept the next client
    // at once.
    dropped = true;
    if (!worker.joinable()) {
        CloseLink();
        return;
    }
    // The worker closes the link between two of its passes: a pass still
    // holding the descriptor would otherwise write its replies to whatever
    // the program opened next under the same number.
    dropRequested = true;
    // Loop clears the flag at the top of its next pass, once the link is closed. The wait is
    // limited to two seconds.
    WaitFor([this] { return !dropRequested; }, 2000);
}

void FakeController::CloseLink()
{
    // The exchange hands the descriptor to one caller, so a second call finds -1 and closes
    // nothing.
    const int fd = clientFd.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    if (fd == ptyMaster) ptyMaster = -1;
}

void FakeController::RaiseAlarm(int code, bool waitSilently)
{
    // The flag is stored before the code because the code is what the worker reacts to. The other
    // way round, it could take the alarm before knowing that it is a silent one. A code of 0 means
    // that no alarm is pending.
    pendingSilentAlarm = waitSilently;
    pendingAlarm = code;
}

void FakeController::EnterResetWait()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Zero lies in the past for any current time, so the next Advance ends the delay and sends the
    // message. Without a pending delay the value is -1 and nothing happens.
    if (waitEntryMs >= 0) waitEntryMs = 0;
}

// Acts like the matching realtime byte but is not entered in the counts, so a test can tell the
// machine's own buttons from what the sender sent.
void FakeController::PressButton(char byte)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (byte == '!')
        FeedHold(NowMs(), false);
    else if (byte == '~')
        CycleStart(NowMs());
}

void FakeController::SetDoorOpen(bool open)
{
    // Closing the door just clears the flag. The machine stays in the door state until CycleStart
    // is called.
    std::lock_guard<std::mutex> lock(mutex);
    if (open)
        OpenDoor(NowMs());
    else
        doorOpen = false;
}

void FakeController::OpenDoor(long long now)
{
    doorOpen = true;
    switch (mode) {
    case Mode::Run:
    case Mode::Jog:
        // Held as a feed hold holds, the running block kept for the resume.
        holdCancelsJog = mode == Mode::Jog;
        // Time still left in the running block: one due to end at 5000 when the door opens at 4700
        // keeps 300 ms, which CycleStart adds to the time of the resume.
        blockLeftMs = std::max(0LL, blockEndsMs - now);
        holdDone = holdMs <= 0;
        holdStartMs = now;
        holdEndsMs = now + holdMs;
        mode = Mode::Door;
        Advance(now);
        break;
    case Mode::Idle:
    case Mode::Hold:
        // A hold still slowing down goes on slowing down as the door's.
        mode = Mode::Door;
        break;
    // A homing cycle can't be held and resumed, so it ends in alarm 7.
    case Mode::Home:
        Alarm(7);
        break;
    default:
        break;
    }
}

void FakeController::Restart()
{
    // Only a request: the worker carries it out in its next Serve pass, so it takes effect while a
    // client is connected.
    pendingRestart = true;
}

void FakeController::ForgetMotion()
{
    // Shared by a reset and a power cycle. Position, settings and coordinate systems are left
    // alone, and so is mode, which each caller sets itself. This is the one place where critical
    // is cleared, so no other command leads out of the wait for a reset.
    planner.clear();
    partial.clear();
    queued.clear();
    held = 0;
    linesSinceReset = 0;
    critical = false;
    waitEntryMs = -1;
    statusOwed = false;
    silent = false;
    silentFromLine = -1;
    blockLeftMs = 0;
    // The parser starts over: G54, no tool length offset, the spindle off,
    // and the next report carries the work offset.
    activeSystem = 0;
    toolLengthOffset = 0;
    spindleOn = false;
    spindleSpeed = 0;
    reportsUntilOffset = 0;
}

void FakeController::PowerCycle()
{
    ForgetMotion();
    resetting = false;
    holdDone = true;
    absolute = true;
    // Unlike Reset, a power cycle loses the machine position and goes back to absolute mode.
    std::fill(position, position + 3, 0.0f);
    // Decided before Greet, which adds the lock message when the mode is Alarm.
    mode = HomingEnabled() ? Mode::Alarm : Mode::Idle;
    Greet();
}

void FakeController::HoldLine(const QByteArray& line)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The worker stops in front of this exact line. It stays first in the queue, so the lines
    // behind it wait too and their bytes still fill the receive buffer.
    heldLine = line;
}

void FakeController::ReleaseLine()
{
    std::lock_guard<std::mutex> lock(mutex);
    // A null array means that no line is held. An empty one would not do, since Serve tests for
    // null and an empty line can be held like any other.
    heldLine = QByteArray();
}

QList<QByteArray> FakeController::Lines() const
{
    // Returns a copy of every complete line received, including those still queued and those from
    // before a reset.
    std::lock_guard<std::mutex> lock(mutex);
    return lines;
}

int FakeController::LineCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return int(lines.size());
}

int FakeController::CountLines(const QByteArray& line) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return int(lines.count(line));
}

int FakeController::RealtimeCount(char byte) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // The byte 0x85 is negative where char is signed, so it has to be made unsigned before it can
    // serve as an index.
    return realtime[uchar(byte)];
}

// The realtime bytes in order of arrival, leaving out status queries.
QByteArray FakeController::RealtimeSequence() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return realtimeSequence;
}

int FakeController::LinesSinceReset() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return linesSinceReset;
}

QByteArray FakeController::State() const
{
    std::lock_guard<std::mutex> lock(mutex);
    const QByteArray line = StatusLine();
    // For "<Idle|MPos:..." the bar is at index 5, so four characters from index 1 give "Idle".
    return line.mid(1, line.indexOf('|') - 1);
}

void FakeController::Hold(const std::function<void(const QByteArray& state)>& look) const
{
    // The worker stands still while look runs, so what it checks belongs to the state it was
    // given. It must not call other methods of this object that lock: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(mutex);
    const QByteArray line = StatusLine();
    look(line.mid(1, line.indexOf('|') - 1));
}

float FakeController::MachinePosition(int axis) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Moves on when a block is finished, not while it runs; a status report during a hold can
    // therefore show a point further on. An unknown axis gives 0.
    return axis >= 0 && axis < 3 ? position[axis] : 0.0f;
}

float FakeController::WorkPosition(int axis) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return axis >= 0 && axis < 3 ? position[axis] - WorkOffset(axis) : 0.0f;
}

float FakeController::ToolLengthOffset() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return toolLengthOffset;
}

float FakeController::CoordinateSystem(int system, int axis) const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Systems count from 1, so 1 is G54 and 6 is G59.
    return system >= 1 && system <= 6 && axis >= 0 && axis < 3 ? coordinates[system - 1][axis] : 0.0f;
}

bool FakeController::SpindleOn() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return spindleOn;
}

float FakeController::WorkOffset(int axis) const
{
    // With a Z offset of 5 and a tool length offset of 2 the result is 7; X and Y have no tool
    // part. The mutex must be held.
    return coordinates[activeSystem][axis] + (axis == 2 ? toolLengthOffset : 0.0f);
}

int FakeController::AlarmCount(int code) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return code >= 0 && code < 16 ? alarms[code] : 0;
}

int FakeController::PlannedBlocks() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Counts the running block too, since Advance removes it when it ends.
    return int(planner.size());
}

void FakeController::Reply(const QByteArray& text)
{
    // The sender waits for an answer that doesn't come, although the line was carried out. Other
    // replies, errors included, are unaffected, and a dropped ok does not use up a garbled one.
    if (text == "ok" && dropOks > 0) {
        --dropOks;
        return;
    }
    // Collected and written once per pass, as a controller's UART would
    // drain; one write per reply would make the fake the slowest party.
    if (text == "ok" && garbleOks > 0) {
        --garbleOks;
        outgoing += QByteArray("o\xeb");
    } else {
        outgoing += text;
    }
    outgoing += "\r\n";
}

void FakeController::FlushReplies(int fd)
{
    QByteArray out;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Taken out under the lock and written without it, so a client that reads slowly does not
        // block the tests' calls.
        out.swap(outgoing);
    }
    qsizetype done = 0;
    // The descriptor doesn't block, so a write may take just part of the text. After 200 attempts,
    // with 200 microseconds between failed ones, the rest is given up so that a client that
    // stopped reading can't hang the worker.
    for (int tries = 0; done < out.size() && tries < 200; ++tries) {
        const ssize_t n = ::write(fd, out.constData() + done, size_t(out.size() - done));
        if (n > 0)
            done += n;
        else
            QThread::usleep(200);
    }
}

void FakeController::PowerUp()
{
    // The settings as the test set them, and the homing lock.
    if (!fullSettingsListing) {
        // The short listing keeps settings 0, 13 and 110. erase returns the next entry, so the
        // loop advances itself in both branches.
        for (auto it = settings.begin(); it != settings.end();)
            it = (it.key() == 0 || it.key() == 13 || it.key() == 110) ? std::next(it) : settings.erase(it);
    }
    // Applied after the trimming, so these entries survive a short listing, and before
    // HomingEnabled is asked, so "$22=1" starts the controller locked. In that line the equals
    // sign is at index 3 and the key is 22; entries without a numeric key are skipped.
    for (const QByteArray& line : std::as_const(extraSettings)) {
        const qsizetype eq = line.indexOf('=');
        bool ok = false;
        const int key = line.mid(1, eq - 1).toInt(&ok);
        if (line.startsWith('$') && eq > 1 && ok) settings.insert(key, line.mid(eq + 1));
    }
    if (firmware == Grbl && HomingEnabled()) mode = Mode::Alarm;
    // The controller waits for a reset from the start, so Loop sends no greeting to the first
    // client.
    if (firmware == Grbl && waitsForResetAtStart) {
        mode = Mode::Alarm;
        critical = true;
    }
}

void FakeController::Greet()
{
    if (firmware != Grbl) {
        Reply("start");
        return;
    }
    Reply(Banner);
    if (mode == Mode::Alarm) Reply(LockMessage);
}

double FakeController::WorkerCpuSeconds() const
{
    // Processor time used by the worker thread alone, not elapsed time. Gives 0 when there is no
    // worker or the clock can't be read.
    clockid_t clock {};
    timespec ts {};
    if (!worker.joinable()
        || pthread_getcpuclockid(const_cast<std::thread&>(worker).native_handle(), &clock) != 0
        || clock_gettime(clock, &ts) != 0)
        return 0;
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void FakeController::Loop()
{
    workerTid = int(::syscall(SYS_gettid));
    // OpenPty has already called PowerUp. Over TCP it happens at the first client, and later
    // clients find the controller in the state the previous one left it.
    bool poweredUp = ptyMaster >= 0;
    while (!stop) {
        if (dropRequested) {
            CloseLink();
            dropRequested = false;
        }
        int fd = clientFd.load();
        if (fd < 0 && listenFd >= 0 && !dropped) {
            pollfd p { listenFd, POLLIN, 0 };
            // The wait is short so that the stop and drop flags are noticed soon.
            if (::poll(&p, 1, 5) > 0) {
                const int c = ::accept(listenFd, nullptr, nullptr);
                if (c >= 0) {
                    ::fcntl(c, F_SETFL, ::fcntl(c, F_GETFL) | O_NONBLOCK);
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        // Unread input goes with the old connection. Planned moves, mode and
                        // position stay, so a machine keeps them across a reconnect.
                        partial.clear();
                        queued.clear();
                        held = 0;
                        if (!poweredUp) {
                            PowerUp();
                            poweredUp = true;
                        }
                        // A silent controller does not even greet, nor one
                        // that waits for a reset; the lines of the alarm
                        // that left it so may still be unread.
                        if (answer && !critical) {
                            Greet();
                        } else if (critical && unreadAlarmAtStart > 0) {
                            // Just raised, its wait's message line may be still to come.
                            Reply("ALARM:" + QByteArray::number(unreadAlarmAtStart));
                            // While the message is still to come, Reset drops the resets it gets.
                            if (resetWaitDelayMs > 0)
                                waitEntryMs = NowMs() + resetWaitDelayMs;
                            else
                                Reply("[MSG:Reset to continue]");
                        }
                    }
                    clientFd = c;
                    // Called after the lock is released, because it takes the same mutex itself.
                    FlushReplies(c);
                }
            }
            continue;
        }
        if (fd < 0) {
            QThread::msleep(5);
            continue;
        }
        Serve(fd);
    }
}

void FakeController::Serve(int fd)
{
    pollfd p { fd, POLLIN, 0 };
    // When something is due by the clock, the wait for input drops from 5 ms to 1 ms, so moves and
    // delays end close to their time.
    bool timed = lineDelayMs > 0 || replyDelayMs > 0 || linesPerSecond > 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        timed = timed || mode == Mode::Run || mode == Mode::Jog || mode == Mode::Home || resetting
            || (mode == Mode::Hold && !holdDone);
    }
    if (::poll(&p, 1, timed ? 1 : 5) > 0 && (p.revents & POLLIN)) {
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // Zero bytes mean that a TCP client closed its end. The descriptor is closed here just
        // when it is still the current one.
        if (n == 0 && listenFd >= 0) {
            // The client went away; wait for the next one.
            if (clientFd.compare_exchange_strong(fd, -1)) ::close(fd);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        const long long now = NowMs();
        for (ssize_t i = 0; i < n; ++i)
            OnByte(buf[i], now);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        const long long now = NowMs();
        // Returns before the replies are written, so a frozen controller goes quiet at once while
        // its input is still read and queued.
        if (frozen) return;
        // The exchange clears the request as it is read, so each one runs once.
        if (pendingRestart.exchange(false)) PowerCycle();
        if (const int code = pendingAlarm.exchange(0)) Alarm(code, pendingSilentAlarm.exchange(false));
        // Has to come before lines are taken: blocks that have just finished free the room that
        // MayTake looks for.
        Advance(now);
        // Lines leave the receive buffer as the firmware gets to them.
        while (!queued.isEmpty() && MayTake(queued.first().line)) {
            if (!heldLine.isNull() && queued.first().line == heldLine) break;
            if (lineDelayMs > 0 && now < nextProcessMs) break;
            if (now < queued.first().arrivedMs + replyDelayMs) break;
            if (const int rate = linesPerSecond; rate > 0) {
                // Fixed slots, so the rate holds on average whatever the
                // polling granularity; a controller that waited for lines
                // does not make up for the time later.
                const long long us = NowUs(), period = 1000000 / rate;
                if (us < nextTakeUs) break;
                // At 100 lines a second the period is 10000 microseconds. A slot due at 50000 but
                // taken at 52000 is followed by 60000, so the delay is made up. Taken at 75000 it
                // is more than a period late, and the next is 85000.
                nextTakeUs = (us - nextTakeUs > period ? us : nextTakeUs) + period;
            }
            const QByteArray line = queued.takeFirst().line;
            // Space is freed when the line is taken, not when it arrives, which is what a sender
            // that counts characters relies on. The 1 is the line feed, counted on arrival but not
            // stored.
            held -= int(line.size()) + 1;
            // With a limit of 3 the fourth line freezes the controller. It has left the queue by
            // then, but is neither processed nor answered.
            if (freezeAfterLines >= 0 && ++linesTaken > freezeAfterLines) {
                frozen = true;
                break;
            }
            nextProcessMs = now + lineDelayMs;
            ProcessLine(line, now);
        }
    }
    FlushReplies(fd);
}

bool FakeController::MayTake(const QByteArray& line) const
{
    if (!answer || resetting) return false;
    // Marlin has no planner here, so its lines are taken as they come.
    if (firmware != Grbl) return true;
    // A hold or the door suspends the parser; homing and a critical alarm block it.
    if (mode == Mode::Hold || mode == Mode::Door || mode == Mode::Home || critical) return false;
    // Moves finish at once in this setting, so there is nothing to wait for.
    if (motionMs <= 0) return true;
    // Must come before the sync test: "G53 G0 X1" needs one free block, whereas its "G5" prefix
    // would make it wait for an empty planner. An ok can thus arrive long before its move has run.
    if (IsMotionLine(line) || line.startsWith("$J=")) return planner.size() < PlannerBlocks;
    if (NeedsSync(line) || line.startsWith("$H")) return planner.isEmpty();
    return true;
}

void FakeController::OnByte(char c, long long now)
{
    const uchar u = uchar(c);
    // Realtime bytes are picked out wherever they arrive, even in the middle of a line, and take
    // no room in the receive buffer.
    if (firmware == Grbl && (c == '?' || c == '!' || c == '~' || c == '\x18' || u >= 0x80)) {
        ++realtime[u];
        if (c != '?') realtimeSequence.append(c);
        // A frozen controller acts on nothing; one that waits for a reset
        // answers no status query.
        if (frozen || (critical && c != '\x18')) return;
        // During silent homing a query is just remembered. However many arrive, Advance sends one
        // report for them when the cycle ends.
        if (c == '?' && mode == Mode::Home && silentHoming)
            statusOwed = true;
        else if (c == '?')
            Reply(statusReport.empty() ? StatusReport() : QByteArray::fromStdString(statusReport));
        else if (c == '!')
            FeedHold(now, false);
        else if (c == '\x85')
            FeedHold(now, true);
        else if (c == '~')
            CycleStart(now);
        else if (c == '\x18')
            Reset(now);
        return;
    }
    // Lost while the controller starts over; a frozen one queues them
    // without ever getting to them.
    if (resetting) return;
    // Not counted, so a sender that ends lines with both characters fills the buffer no faster.
    if (c == '\r') return;
    ++held;
    // One place of the buffer stays unused: with a size of 128 the 128th byte sets the flag. The
    // byte is kept all the same, so the test sees the overflow without losing lines.
    if (held > bufferSize - 1) overflow = true;
    maxHeld = std::max(maxHeld.load(), held);
    if (c == '\n') {
        lines.append(partial);
        ++linesSinceReset;
        queued.append({ partial, now });
        // The most lines that were waiting at one time, this one included.
        maxOutstanding = std::max(maxOutstanding.load(), int(queued.size()));
        partial.clear();
    } else {
        partial.append(c);
    }
}

void FakeController::FeedHold(long long now, bool cancelJog)
{
    if (mode == Mode::Run || mode == Mode::Jog) {
        holdCancelsJog = mode == Mode::Jog;
        // A jog cancel does nothing to a running job. A plain hold during a jog does set
        // holdCancelsJog, since a jog is not resumed after one.
        if (cancelJog && !holdCancelsJog) return;
        // The running block stops where the deceleration ends.
        blockLeftMs = std::max(0LL, blockEndsMs - now);
        mode = Mode::Hold;
        holdDone = holdMs <= 0;
        holdStartMs = now;
        // Advance completes the hold at this time. Until then the state is Hold:1 and a cycle
        // start is ignored.
        holdEndsMs = now + holdMs;
        Advance(now);
    } else if (mode == Mode::Idle && !cancelJog) {
        // Nothing moves, so the hold is complete at once.
        mode = Mode::Hold;
        holdDone = true;
        holdCancelsJog = false;
    }
}

void FakeController::CycleStart(long long now)
{
    // Taken only once the hold is complete: during the deceleration it is
    // lost, and so it is while the door stands open.
    if ((mode != Mode::Hold && mode != Mode::Door) || !holdDone || (mode == Mode::Door && doorOpen)) return;
    // Nothing was interrupted, as after a hold in Idle, so there is no block to resume.
    if (planner.isEmpty()) {
        mode = Mode::Idle;
        return;
    }
    mode = planner.first().jog ? Mode::Jog : Mode::Run;
    // A block with 300 ms left that is resumed at 9000 ends at 9300. When nothing was left over,
    // the first block gets its full time.
    blockEndsMs = now + (blockLeftMs > 0 ? blockLeftMs : motionMs.load());
    blockLeftMs = 0;
}

void FakeController::Reset(long long now)
{
    if (waitEntryMs >= 0) {
        // Cleared as the firmware enters its wait for a reset.
        ++droppedResets;
        return;
    }
    // Worked out before anything is cleared, because the mode and the planner tell whether the
    // reset interrupts a move and loses the position.
    const bool moving
        = mode == Mode::Run || mode == Mode::Jog || ((mode == Mode::Hold || mode == Mode::Door) && !holdDone);
    if (mode == Mode::Home)
        Alarm(6);
    else if (moving)
        Alarm(3);
    // Has to follow Alarm, which reads the running block's line number from the planner.
    ForgetMotion();
    // An alarm outlasts the reset: the controller starts locked; an open
    // door keeps it in the door's hold.
    mode = mode == Mode::Alarm ? Mode::Alarm : doorOpen ? Mode::Door : Mode::Idle;
    holdDone = true;
    // Until Advance ends this phase, no line is taken and incoming line bytes are lost.
    resetting = true;
    // At least 1 ms, so there is a start-up phase even when resetMs is 0.
    resetEndsMs = now + std::max(1, resetMs.load());
}

void FakeController::Alarm(int code, bool waitSilently)
{
    if (code >= 0 && code < 16) ++alarms[code];
    // Read before the planner is cleared. The first block is the one that was running, and -1
    // means that nothing was planned.
    lineAtAlarm = planner.isEmpty() ? -1 : planner.first().line;
    Reply("ALARM:" + QByteArray::number(code));
    planner.clear();
    mode = Mode::Alarm;
    // The controller waits for a reset without saying so: the message is left out whatever the
    // code.
    if (waitSilently) {
        critical = true;
    } else if (IsCriticalAlarm(code)) {
        critical = true;
        // For this long the alarm has been sent but not the message that follows it, and a reset
        // arriving in between is lost.
        if (resetWaitDelayMs > 0)
            waitEntryMs = NowMs() + resetWaitDelayMs;
        else
            Reply("[MSG:Reset to continue]");
    }
}

// Brings the state up to the given time. Serve calls it in each pass, and a hold or the opening
// door calls it during a move.
void FakeController::Advance(long long now)
{
    if (waitEntryMs >= 0 && now >= waitEntryMs) {
        waitEntryMs = -1;
        Reply("[MSG:Reset to continue]");
    }
    if (resetting && now >= resetEndsMs) {
        resetting = false;
        // A controller that answers nothing does not greet either.
        if (answer) Greet();
    }
    switch (mode) {
    case Mode::Run:
    case Mode::Jog:
        // A late pass can finish several blocks. With 10 ms each and the first due at 1000, a pass
        // at 1025 finishes those due at 1000, 1010 and 1020 and leaves the next due at 1030.
        // Adding to the due time instead of to now keeps late passes from stretching the job.
        while (!planner.isEmpty() && now >= blockEndsMs) {
            const Block done = planner.takeFirst();
            std::copy(done.target, done.target + 3, position);
            blockEndsMs += motionMs;
        }
        if (planner.isEmpty())
            mode = Mode::Idle;
        else
            mode = planner.first().jog ? Mode::Jog : Mode::Run;
        break;
    case Mode::Hold:
        if (!holdDone && now >= holdEndsMs) {
            holdDone = true;
            if (holdCancelsJog) {
                // The unfinished jog is dropped, and position stays where the last finished block
                // ended.
                planner.clear();
                mode = Mode::Idle;
            }
        }
        break;
    case Mode::Door:
        if (!holdDone && now >= holdEndsMs) {
            holdDone = true;
            // The jog is cancelled; the door still holds the machine.
            if (holdCancelsJog) planner.clear();
        }
        break;
    case Mode::Home:
        if (now >= homeEndsMs) {
            std::fill(position, position + 3, 0.0f);
            // Sent while the mode is still Home, so the late report says Home and comes before the
            // ok.
            if (statusOwed) Reply(StatusReport());
            statusOwed = false;
            mode = Mode::Idle;
            Reply("ok");
        }
        break;
    default:
        break;
    }
}

// Changes nothing, so State and Hold can use it without disturbing the countdown to the next work
// offset.
QByteArray FakeController::StatusLine() const
{
    QByteArray state;
    switch (mode) {
    case Mode::Idle:
        state = "Idle";
        break;
    case Mode::Run:
        state = "Run";
        break;
    case Mode::Jog:
        state = "Jog";
        break;
    case Mode::Hold:
        state = holdDone ? "Hold:0" : "Hold:1";
        break;
    case Mode::Home:
        state = "Home";
        break;
    case Mode::Alarm:
        state = "Alarm";
        break;
    case Mode::Door:
        state = !holdDone ? "Door:2" : doorOpen ? "Door:1" : "Door:0";
        break;
    }
    // A decelerating hold still moves, ever slower, half-way along the
    // running block at most.
    float at[3] = { position[0], position[1], position[2] };
    int feed = mode == Mode::Run || mode == Mode::Jog ? 1000 : 0;
    if ((mode == Mode::Hold || mode == Mode::Door) && !holdDone && holdMs > 0) {
        // With a hold of 200 ms, after 100 ms f is 0.5 and the point is 0.5 * 0.5 * 1.5 = 0.375 of
        // the way to the target. At the end f is 1 and it is half-way. The clamp covers a report
        // made before Advance has ended the hold.
        const float f = std::clamp(float(NowMs() - holdStartMs) / float(holdMs.load()), 0.0f, 1.0f);
        if (!planner.isEmpty())
            for (int i = 0; i < 3; ++i)
                at[i] += (planner.first().target[i] - position[i]) * 0.5f * f * (2.0f - f);
        // Falls from 1000 towards 0 but stays at 1 or more, so a machine that still decelerates
        // does not report a standstill.
        feed = std::max(1, int(1000.0f * (1.0f - f)));
    }
    QByteArray line = "<" + state + "|MPos:";
    for (int i = 0; i < 3; ++i)
        line += QByteArray::number(at[i], 'f', 3) + (i < 2 ? "," : "");
    // Both numbers are free space, planner blocks first and receive bytes second.
    if (reportBuffers)
        line += "|Bf:" + QByteArray::number(PlannerBlocks - int(planner.size())) + ","
            + QByteArray::number(bufferSize - held);
    line += "|FS:" + QByteArray::number(feed) + ",0>";
    return line;
}

QByteArray FakeController::StatusReport()
{
    QByteArray line = StatusLine();
    if (reportsUntilOffset > 0) {
        --reportsUntilOffset;
        return line;
    }
    // Refreshed less often while the machine is busy, as the firmware does.
    const bool busy = mode != Mode::Idle && mode != Mode::Alarm;
    // After a report with the offset the next 9 go without it, or 29 when busy. Setting the
    // counter to 0 elsewhere makes the next report carry a changed offset.
    reportsUntilOffset = busy ? 29 : 9;
    const float offset[3] = { WorkOffset(0), WorkOffset(1), WorkOffset(2) };
    // The closing bracket is taken off, and added again behind the extra field.
    line.chop(1);
    return line + "|WCO:" + AxisValues(offset) + ">";
}

bool FakeController::SetOffsets(const QByteArray& line)
{
    // Handles G10, G43.1 and G49. On false the error has already been sent, so the caller must not
    // answer again.
    const char axes[3] = { 'X', 'Y', 'Z' };
    if (line.startsWith("G49")) {
        toolLengthOffset = 0;
    } else if (line.startsWith("G43.1")) {
        // The offset is on the tool length axis only.
        float z = 0;
        if (!Word(line, 'Z', z) || line.contains('X') || line.contains('Y')) {
            Reply("error:37");
            return false;
        }
        toolLengthOffset = z;
    } else {
        float l = 0, p = 0;
        if (!Word(line, 'L', l) || (l != 2.0f && l != 20.0f)) {
            Reply("error:20");
            return false;
        }
        // P must be a whole number from 0 to 6. P0 means the active system, and P2 is index 1,
        // which is G55.
        if (!Word(line, 'P', p) || p < 0.0f || p > 6.0f || p != float(int(p))) {
            Reply("error:29");
            return false;
        }
        float* system = coordinates[p == 0.0f ? activeSystem : int(p) - 1];
        // The parser's position: where the planned moves end.
        const float* at = planner.isEmpty() ? position : planner.last().target;
        for (int i = 0; i < 3; ++i) {
            float v = 0;
            // Axes that the line doesn't name keep their offset. With the machine at X50, "G10 L20
            // P1 X10" stores 50 - 10 = 40, so the work position then reads 10.
            if (!Word(line, axes[i], v)) continue;
            // L20 makes the position read v with the offset in force, the
            // tool length offset included on its axis.
            system[i] = l == 2.0f ? v : at[i] - v - (i == 2 ? toolLengthOffset : 0.0f);
        }
    }
    reportsUntilOffset = 0;
    return true;
}

void FakeController::SpindleWords(const QByteArray& line)
{
    float s = 0;
    if (Word(line, 'S', s)) spindleSpeed = s;
    // Stays at -1 when the line has no M word, which leads to the default case and leaves the
    // spindle as it is.
    float m = -1;
    Word(line, 'M', m);
    switch (int(m)) {
    case 3:
    case 4:
        spindleOn = true;
        break;
    case 2:
    case 30:
        // A program end also goes back to G54, then falls through to switch the spindle off.
        activeSystem = 0;
        reportsUntilOffset = 0;
        [[fallthrough]];
    case 5:
        spindleOn = false;
        break;
    default:
        break;
    }
}

bool FakeController::HomingEnabled() const
{
    return settings.value(22).toInt() != 0;
}

bool FakeController::OutsideTravel(const float target[3]) const
{
    // Setting 20 switches the travel check on.
    if (settings.value(20).toInt() == 0) return false;
    const int mask = settings.value(23).toInt();
    for (int i = 0; i < 3; ++i) {
        const float travel = settings.value(130 + i).toFloat();
        // With a travel of 200 the allowed range is -200 to 0. When the origin is at home and the
        // axis has its bit set in setting 23, it is 0 to 200. The small margin below absorbs
        // rounding in the float sums.
        const bool up = originAtHome && (mask & (1 << i));
        const float low = up ? 0.0f : -travel, high = up ? travel : 0.0f;
        if (target[i] < low - 1e-4f || target[i] > high + 1e-4f) return true;
    }
    return false;
}

bool FakeController::PlanMotion(const QByteArray& line, bool jog, long long now, int number)
{
    if (line.contains("G90")) absolute = true;
    // A jog is absolute unless it says G91 itself, whatever mode the job left behind.
    const bool relative = line.contains("G91") || (!absolute && !jog);
    // Absolute targets are in the work frame unless the line says G53.
    const bool machineFrame = line.contains("G53");
    Block block;
    const char axes[3] = { 'X', 'Y', 'Z' };
    // Planned moves start where the last planned one ends.
    const float* from = planner.isEmpty() ? position : planner.last().target;
    for (int i = 0; i < 3; ++i) {
        float v = 0;
        const bool given = Word(line, axes[i], v);
        // Axes not named stay where the previous move ends. From X5, "G91 G0 X10" leads to 15. In
        // absolute mode with a work offset of 40, X10 leads to machine position 50, or to 10 with
        // G53.
        block.target[i] = !given ? from[i]
            : relative           ? from[i] + v
                                 : v + (machineFrame ? 0.0f : WorkOffset(i));
    }
    if (OutsideTravel(block.target)) {
        if (jog) {
            Reply("error:15");
        } else {
            // The firmware stops what runs and waits for a reset.
            Alarm(2);
        }
        return false;
    }
    // Relative mode is remembered after the travel check has passed, and not for a jog, which must
    // leave the job's mode alone.
    if (!jog && line.contains("G91")) absolute = false;
    block.jog = jog;
    block.line = number;
    if (motionMs <= 0) {
        std::copy(block.target, block.target + 3, position);
        return true;
    }
    // Asked before the block is added. Only a machine at rest starts its clock here; otherwise
    // Advance gives the block its time when the one before it ends.
    const bool wasIdle = planner.isEmpty() && (mode == Mode::Idle);
    planner.append(block);
    if (wasIdle) {
        mode = jog ? Mode::Jog : Mode::Run;
        blockEndsMs = now + motionMs;
    }
    return true;
}

void FakeController::ProcessLine(const QByteArray& line, long long now)
{
    if (firmware == Marlin) {
        if (line.startsWith("M114")) Reply("X:1.00 Y:2.00 Z:3.00 E:0.00 Count X:100 Y:200 Z:300");
        Reply("ok");
        return;
    }
    // No answer of any kind until a reset or a power cycle clears the flag.
    if (silent) return;
    // Tested before the alarm lock, or $X and $H could not lead out of an alarm.
    if (line.startsWith('$')) {
        SystemLine(line, now);
        return;
    }
    if (mode == Mode::Alarm) {
        // G-code locked out during alarm.
        Reply("error:9");
        return;
    }
    // Lines starting with G are numbered from 1, except a bare "G0". The line numbers a test sets
    // for silence, errors and alarms refer to this count, and other lines get 0.
    const bool isJobLine = line.startsWith('G') && line != "G0";
    const int number = isJobLine ? ++jobLine : 0;
    if (isJobLine && number == silentFromLine) {
        silent = true;
        return;
    }
    // The line is refused and not carried out, while the lines after it run as usual.
    if (isJobLine && number == errorOnLine) {
        Reply("error:20");
        return;
    }
    if (isJobLine && number == alarmOnLine) {
        Alarm(alarmCode);
        return;
    }
    if (line.startsWith("G10") || line.startsWith("G43.1") || line.startsWith("G49")) {
        if (SetOffsets(line)) Reply("ok");
        return;
    }
    // Accepts G54 to G59 as whole words: the character after the second digit must not be another
    // digit. G55 gives index 1. There is no return, so a move on the same line already uses the
    // new system.
    if (line.size() > 2 && line.startsWith("G5") && line[2] >= '4' && line[2] <= '9'
        && (line.size() == 3 || !isdigit(uchar(line[3])))) {
        activeSystem = line[2] - '4';
        reportsUntilOffset = 0;
    }
    SpindleWords(line);
    if (line.startsWith("G38.2")) {
        // A probe that finds nothing raises alarm 4 and gets no ok. One that touches reports
        // probeZ without moving the machine.
        if (!probeTouches) {
            Alarm(4);
            return;
        }
        Reply("[PRB:0.000,0.000," + QByteArray::number(probeZ.load(), 'f', 3) + ":1]");
    }
    if (IsMotionLine(line)) {
        // On false the error or alarm has already been sent, and an ok on top would be counted for
        // another line.
        if (!PlanMotion(line, false, now, number)) return;
    } else if (line.startsWith("G90")) {
        absolute = true;
    } else if (line.startsWith("G91")) {
        absolute = false;
    }
    Reply("ok");
}

void FakeController::SystemLine(const QByteArray& line, long long now)
{
    // Grbl reads system commands in either letter case.
    const QByteArray command = line.mid(1).toUpper();
    if (command == "I") {
        Reply("[VER:1.1h.20190825:]");
        Reply("[OPT:V,15,128]");
    } else if (command == "$") {
        for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
            // Setting 13 is listed from its own variable instead of the map, so a test can change
            // it while the worker runs.
            const QByteArray value = it.key() == 13 ? QByteArray::number(inchSetting.load()) : it.value();
            Reply("$" + QByteArray::number(it.key()) + "=" + value);
        }
    } else if (command == "G") {
        Reply("[GC:G0 G5" + QByteArray::number(4 + activeSystem) + " G17 G21 " + (absolute ? "G90" : "G91")
            + " G94 " + (spindleOn ? "M3" : "M5") + " M9 T0 F0 S" + QByteArray::number(spindleSpeed) + "]");
    } else if (command == "#") {
        for (int i = 0; i < 6; ++i)
            Reply("[G5" + QByteArray::number(4 + i) + ":" + AxisValues(coordinates[i]) + "]");
        for (const char* offset : { "G28", "G30", "G92" })
            Reply(QByteArray("[") + offset + ":0.000,0.000,0.000]");
        Reply("[TLO:" + QByteArray::number(toolLengthOffset, 'f', 3) + "]");
        Reply("[PRB:0.000,0.000,0.000:0]");
    } else if (command == "X") {
        // Outside an alarm there is nothing to unlock, and the command is just answered with ok.
        if (mode == Mode::Alarm) {
            Reply("[MSG:Caution: Unlocked]");
            mode = Mode::Idle;
        }
    } else if (command == "H") {
        if (!HomingEnabled()) {
            Reply("error:5");
            return;
        }
        if (mode != Mode::Idle && mode != Mode::Alarm) {
            Reply("error:8");
            return;
        }
        // Answered when the cycle ends.
        mode = Mode::Home;
        // Returns without an ok. Advance sends it when the time is up, and until then MayTake
        // holds back further lines.
        homeEndsMs = now + homeMs;
        return;
    } else if (command.startsWith("J=")) {
        if (mode != Mode::Idle && mode != Mode::Jog) {
            Reply("error:8");
            return;
        }
        // The command without "J=" is planned like a move. On false PlanMotion has already
        // answered with an error.
        if (!PlanMotion(command.mid(2), true, now)) return;
    } else if (command == "C") {
        Reply("[MSG:Enabled]");
    } else if (command == "N") {
        Reply("$N0=");
        Reply("$N1=");
    } else if (command.isEmpty()) {
        Reply("[HLP:$$ $# $G $I $N $x=val $Nx=line $J=line $SLP $C $X $H ~ ! ? ctrl-x]");
    } else if (command.contains('=')) {
        const qsizetype eq = command.indexOf('=');
        bool ok = false;
        const int key = command.left(eq).toInt(&ok);
        // "$110=500" stores 500 under key 110. A key that is not a number, as in "$N0=G54", is
        // answered with ok but not stored.
        if (ok) settings.insert(key, command.mid(eq + 1));
    } else {
        // What Grbl answers to a system command it does not know.
        Reply("error:3");
        return;
    }
    Reply("ok");
}
