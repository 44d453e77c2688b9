#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// A controller stand-in that speaks enough Grbl 1.1 (or Marlin) for the stream
// thread: banner, ok/error replies, status reports, "$" system lines answered
// as the firmware does (their reply lines, then "ok"), settings, build options
// and a modelled 128-byte receive buffer that records any overflow. It listens on loopback TCP or serves a
// pseudo-terminal; all its loops are bounded by a stop flag and short polls.
class FakeController {
public:
    enum Firmware { Grbl, Marlin };

    explicit FakeController(Firmware firmware = Grbl);
    ~FakeController();

    // Listens on 127.0.0.1 on a free port and returns it.
    quint16 ListenTcp();
    // Opens a pseudo-terminal and returns the path of its device side.
    QString OpenPty();
    // Closes the link (socket or terminal) and accepts no new one.
    void DropLink();

    // Settings; change them at any time.
    std::atomic<int> lineDelayMs{0};     // processing time per line
    std::atomic<int> replyDelayMs{0};    // a line is answered no sooner than this after it arrived
    std::atomic<bool> answer{true};      // reply to lines at all
    std::atomic<int> errorOnLine{-1};    // this 1-based job line gets "error:20"; unknown "$" lines get "error:3"
    std::atomic<int> inchSetting{0};     // value of $13 in the "$$" listing
    int bufferSize = 128;
    std::string statusReport = "<Idle|MPos:0.000,0.000,0.000|FS:0,0>";
    // Set before the link opens: extra "$n=value" lines of the "$$" listing.
    QList<QByteArray> extraSettings;
    // A "G38.2" line is answered with a contact report at this Z, or with an
    // alarm when the probe does not touch.
    std::atomic<bool> probeTouches{true};
    std::atomic<float> probeZ{-12.5f};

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

    // Polls pred every 2 ms for at most timeoutMs.
    static bool WaitFor(const std::function<bool()>& pred, int timeoutMs);

private:
    void Loop();
    void Serve(int fd);
    // Called with the mutex held.
    void OnByte(int fd, char c);
    void ProcessLine(int fd, const QByteArray& line);
    void SystemLine(int fd, const QByteArray& line);
    int CountJobLine();
    void Reply(int fd, const QByteArray& text);
    void FlushReplies(int fd);

    Firmware firmware;
    std::atomic<bool> stop{false};
    std::atomic<bool> dropped{false};
    int listenFd = -1;
    int ptyMaster = -1, ptySlave = -1;
    std::atomic<int> clientFd{-1};
    std::thread worker;

    mutable std::mutex mutex;
    QList<QByteArray> lines;
    int realtime[256] = {};
    QByteArray partial;
    struct Queued {
        QByteArray line;
        long long arrivedMs = 0;
    };
    QList<Queued> queued; // complete lines waiting to be processed
    int linesSinceReset = 0;
    QByteArray realtimeSequence;
    int held = 0;
    std::atomic<int> maxHeld{0};
    std::atomic<bool> overflow{false};
    std::atomic<int> maxOutstanding{0};
    int jobLine = 0;
    bool hold = false;
    long long nextProcessMs = 0;
    QByteArray outgoing; // replies of the current pass (worker thread only)
};
