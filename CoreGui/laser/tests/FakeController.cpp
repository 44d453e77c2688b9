#include "FakeController.h"

#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {
long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

FakeController::FakeController(Firmware fw) : firmware(fw) {}

FakeController::~FakeController()
{
    stop = true;
    if (worker.joinable())
        worker.join();
    for (int fd : {clientFd.load(), listenFd, ptyMaster, ptySlave}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool FakeController::WaitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return pred();
        QThread::msleep(2);
    }
    return true;
}

quint16 FakeController::ListenTcp()
{
    listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd, 1);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    worker = std::thread([this] { Loop(); });
    return ntohs(addr.sin_port);
}

QString FakeController::OpenPty()
{
    char name[256] = {};
    if (::openpty(&ptyMaster, &ptySlave, name, nullptr, nullptr) != 0)
        return QString();
    termios t{};
    ::tcgetattr(ptySlave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(ptySlave, TCSANOW, &t);
    ::fcntl(ptyMaster, F_SETFL, ::fcntl(ptyMaster, F_GETFL) | O_NONBLOCK);
    clientFd = ptyMaster;
    worker = std::thread([this] { Loop(); });
    return QString::fromLocal8Bit(name);
}

void FakeController::DropLink()
{
    dropped = true;
    const int fd = clientFd.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    if (fd == ptyMaster)
        ptyMaster = -1;
}

QList<QByteArray> FakeController::Lines() const
{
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
    return realtime[uchar(byte)];
}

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

void FakeController::Reply(int, const QByteArray& text)
{
    // Collected and written once per pass, as a controller's UART would
    // drain; one write per reply would make the fake the slowest party.
    outgoing += text;
    outgoing += "\r\n";
}

void FakeController::FlushReplies(int fd)
{
    qsizetype done = 0;
    for (int tries = 0; done < outgoing.size() && tries < 200; ++tries) {
        const ssize_t n = ::write(fd, outgoing.constData() + done, size_t(outgoing.size() - done));
        if (n > 0)
            done += n;
        else
            QThread::usleep(200);
    }
    outgoing.clear();
}

void FakeController::Loop()
{
    while (!stop) {
        int fd = clientFd.load();
        if (fd < 0 && listenFd >= 0 && !dropped) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                const int c = ::accept(listenFd, nullptr, nullptr);
                if (c >= 0) {
                    ::fcntl(c, F_SETFL, ::fcntl(c, F_GETFL) | O_NONBLOCK);
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        partial.clear();
                        queued.clear();
                        held = 0;
                    }
                    clientFd = c;
                    // A silent controller does not even greet.
                    if (answer) {
                        Reply(c, firmware == Grbl ? QByteArray("Grbl 1.1h ['$' for help]") : QByteArray("start"));
                        FlushReplies(c);
                    }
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
    pollfd p{fd, POLLIN, 0};
    const int timeout = lineDelayMs > 0 || replyDelayMs > 0 ? 1 : 5;
    if (::poll(&p, 1, timeout) > 0 && (p.revents & POLLIN)) {
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0 && listenFd >= 0) {
            // The client went away; wait for the next one.
            if (clientFd.compare_exchange_strong(fd, -1))
                ::close(fd);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        for (ssize_t i = 0; i < n; ++i)
            OnByte(fd, buf[i]);
    }
    // Lines leave the receive buffer as the firmware gets to them.
    for (;;) {
        QByteArray line;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (queued.isEmpty() || hold || !answer)
                break;
            if (lineDelayMs > 0 && NowMs() < nextProcessMs)
                break;
            if (NowMs() < queued.first().arrivedMs + replyDelayMs)
                break;
            line = queued.takeFirst().line;
            held -= int(line.size()) + 1;
            nextProcessMs = NowMs() + lineDelayMs;
        }
        ProcessLine(fd, line);
    }
    FlushReplies(fd);
}

void FakeController::OnByte(int fd, char c)
{
    const uchar u = uchar(c);
    if (firmware == Grbl && (c == '?' || c == '!' || c == '~' || c == '\x18' || u >= 0x80)) {
        ++realtime[u];
        if (c != '?')
            realtimeSequence.append(c);
        if (c == '!')
            hold = true;
        else if (c == '~')
            hold = false;
        else if (c == '\x18') {
            hold = false;
            partial.clear();
            queued.clear();
            held = 0;
            linesSinceReset = 0;
        }
        if (c == '?')
            Reply(fd, hold ? QByteArray("<Hold:0|MPos:0.000,0.000,0.000>") : QByteArray::fromStdString(statusReport));
        else if (c == '\x18')
            Reply(fd, "Grbl 1.1h ['$' for help]");
        return;
    }
    if (c == '\r')
        return;
    ++held;
    if (held > bufferSize - 1)
        overflow = true;
    maxHeld = std::max(maxHeld.load(), held);
    if (c == '\n') {
        lines.append(partial);
        ++linesSinceReset;
        queued.append({partial, NowMs()});
        maxOutstanding = std::max(maxOutstanding.load(), int(queued.size()));
        partial.clear();
    } else {
        partial.append(c);
    }
}

void FakeController::ProcessLine(int fd, const QByteArray& line)
{
    if (firmware == Marlin) {
        if (line.startsWith("M114"))
            Reply(fd, "X:1.00 Y:2.00 Z:3.00 E:0.00 Count X:100 Y:200 Z:300");
        Reply(fd, "ok");
        return;
    }
    if (line.startsWith('$')) {
        SystemLine(fd, line);
        return;
    }
    if (line.startsWith("G38.2")) {
        if (!probeTouches) {
            Reply(fd, "ALARM:4");
            return;
        }
        Reply(fd, "[PRB:0.000,0.000," + QByteArray::number(probeZ.load(), 'f', 3) + ":1]");
    }
    const bool jobLine = line.startsWith('G') && line != "G0";
    if (jobLine && CountJobLine() == errorOnLine)
        Reply(fd, "error:20");
    else
        Reply(fd, "ok");
}

int FakeController::CountJobLine()
{
    std::lock_guard<std::mutex> lock(mutex);
    return ++jobLine;
}

void FakeController::SystemLine(int fd, const QByteArray& line)
{
    const QByteArray command = line.mid(1);
    if (command == "I") {
        Reply(fd, "[VER:1.1h.20190825:]");
        Reply(fd, "[OPT:V,15,128]");
    } else if (command == "$") {
        Reply(fd, "$0=10");
        Reply(fd, "$13=" + QByteArray::number(inchSetting.load()));
        Reply(fd, "$110=1000.000");
        for (const QByteArray& setting : extraSettings)
            Reply(fd, setting);
    } else if (command == "G") {
        Reply(fd, "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]");
    } else if (command == "#") {
        for (const char* offset : {"G54", "G55", "G56", "G57", "G58", "G59", "G28", "G30", "G92"})
            Reply(fd, QByteArray("[") + offset + ":0.000,0.000,0.000]");
        Reply(fd, "[TLO:0.000]");
        Reply(fd, "[PRB:0.000,0.000,0.000:0]");
    } else if (command == "X") {
        Reply(fd, "[MSG:Caution: Unlocked]");
    } else if (command == "C") {
        Reply(fd, "[MSG:Enabled]");
    } else if (command == "N") {
        Reply(fd, "$N0=");
        Reply(fd, "$N1=");
    } else if (command.isEmpty()) {
        Reply(fd, "[HLP:$$ $# $G $I $N $x=val $Nx=line $J=line $SLP $C $X $H ~ ! ? ctrl-x]");
    } else if (command != "H" && !command.startsWith("J=") && !command.contains('=')) {
        // What Grbl answers to a system command it does not know.
        Reply(fd, "error:3");
        return;
    }
    Reply(fd, "ok");
}
