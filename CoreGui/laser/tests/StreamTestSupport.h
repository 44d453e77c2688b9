/*
 * Lets stream tests feed a protocol and check what comes back. A test protocol supplies fixed
 * command bytes, and the free functions build jobs or place them in the protocol's pending fields,
 * from where they are streamed. Replies show up as changes in the protocol's completion fields,
 * while messages and raw bytes collect in a callback that tests can query while streaming goes on.
 */
#pragma once

#include "CoreGui/laser/Connection.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "CoreGui/laser/Protocol_GCode_Thread.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <QThread>

#include <mutex>

// Records every message of the protocol and the stream thread.
class RecordingCallback : public ProtocolMsgCallback
{
public:
    // Messages can arrive while a test is reading, so both recording methods and all readers take
    // the same lock.
    void PostMessage(int code, const QString& text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.append({ code, text });
    }
    void PostBytes(int code, const QByteArray& data) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        bytes.append({ code, data });
    }
    // Matches the start of the text only; an empty prefix matches whatever message has the code.
    bool Has(int code, const QString& prefix) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& m : messages)
            if (m.first == code && m.second.startsWith(prefix)) return true;
        return false;
    }
    bool Mentions(int code, const QString& part) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& m : messages)
            if (m.first == code && m.second.contains(part)) return true;
        return false;
    }
    // Each comparison yields a bool that adds 0 or 1, so repeated messages are counted separately.
    int Count(int code, const QString& prefix) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& m : messages)
            n += m.first == code && m.second.startsWith(prefix);
        return n;
    }
    // Returns a copy taken under the lock, so the caller can walk it while recording continues.
    QList<QPair<int, QByteArray>> Bytes() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.clear();
        bytes.clear();
    }
    // One line per message, code first, for failure output; recorded bytes are not included.
    QString Dump() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        QString out;
        for (const auto& m : messages)
            out += QString::number(m.first) + QLatin1Char(' ') + m.second + QLatin1Char('\n');
        return out;
    }
    QList<QPair<int, QString>> Messages() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

private:
    // Mutable so that const readers can lock it. It guards both lists and is not recursive, so no
    // method here may call another while holding it.
    mutable std::mutex mutex;
    QList<QPair<int, QString>> messages;
    QList<QPair<int, QByteArray>> bytes;
};

// A G-code protocol with plain blocks, so tests see exactly what the thread writes.
class TestProtocol : public Protocol_GCode_Base
{
public:
    explicit TestProtocol(int flavor)
        : flavor(flavor)
    {
        homeOnConnect = false;
    }

    void SetConnection(Connection* c) override { connection = c; }
    bool Init() override { return true; }
    QString GetName() override { return QStringLiteral("Test"); }
    QString GetOutputFileTypeName() override { return QString(); }
    QStringList GetOutputFileExtensions() override { return {}; }
    bool GenerateCuts(const CutBuilder&, const JobSettings&, QByteArray&, bool) override { return false; }
    // Flavors 1 to 4 count as Grbl. Flavor 9 does not, and it is also the one that asks for
    // position and status with "M114".
    bool IsGrblFamily() override { return flavor >= 1 && flavor <= 4; }
    QByteArray HomeCommand() override { return "$H\n"; }
    // Ctrl-X, Grbl's soft reset, is a single realtime byte and so has no newline.
    QByteArray AbortCommand(int) override { return "\x18"; }
    QByteArray ToolCommand(bool on) override { return on ? toolOn : toolOff; }
    QByteArray EndCommand() override { return "M2\n"; }
    // "?" is a Grbl realtime byte and needs no line end, whereas "M114" is an ordinary line and
    // does.
    QByteArray GetPositionCommand() override { return flavor == 9 ? "M114\n" : "?"; }
    QByteArray GetStatusCommand() override { return flavor == 9 ? "M114\n" : "?"; }
    QByteArray PauseCommand() override { return pause; }
    QByteArray ResumeCommand() override { return resume; }

    // Both stay empty until a test assigns them.
    QByteArray pause, resume;
    QByteArray toolOn = "M3 S1000\n", toolOff = "M5\n";
    int flavor;
};

// Hands a job to the thread the way the protocol's SendJob does.
inline void PostJob(
    Protocol_GCode_Base& p, const QList<QByteArray>& chunks, const QList<JobDirective>& directives = {})
{
    // The job travels in the chunks, so text left from an earlier command must not remain beside
    // it.
    p.pendingCommand.clear();
    p.jobChunks = chunks;
    p.jobDirectives = directives;
    p.itemLineByLine = false;
    // Taken and answered lines restart together; otherwise the difference between them would carry
    // over from the previous job.
    p.sequenceLinesTaken = 0;
    p.sequenceLinesAnswered = 0;
    p.commandIsStream = true;
    p.commandSlotFree = false;
    // Raised after the chunks, directives and counters are filled in, so a pending command never
    // stands for a half-written job.
    p.commandPending = true;
    if (Connection* c = p.GetConnection()) c->NoteActivity();
}

// Hands a command over and waits for its reply as long as ms allows: the
// protocol's own wait gives up after ten polls without progress, a margin a
// loaded machine can miss. True when the controller answered it "ok".
inline bool SendAndAwaitReply(Protocol_GCode_Base& p, const QByteArray& command, int ms = 10000)
{
    // Read before sending: a reply that arrived before a later snapshot would go unnoticed, and
    // the loop would run its full time.
    const quint32 before = p.completedItems;
    if (!p.SendCommandWithTimeout(command, false)) return false;
    QElapsedTimer clock;
    clock.start();
    // Tests for a change rather than a larger value, so the unsigned counter may wrap.
    while (p.completedItems == before && clock.elapsed() < ms)
        QThread::msleep(2);
    // The counter is compared again because the loop also ends on timeout, when lastJobComplete
    // could still describe an earlier command.
    return p.completedItems != before && p.lastJobComplete;
}

inline QByteArray MakeJob(int lines, int width = 0)
{
    QByteArray job;
    for (int i = 0; i < lines; ++i) {
        QByteArray line = "G1 X" + QByteArray::number(i % 100) + " Y" + QByteArray::number(i % 37);
        // Zeros are appended to the Y number: width 12 turns "G1 X1 Y1" into "G1 X1 Y10000", so
        // padding changes the coordinate as well as the length.
        while (line.size() < width)
            line.append('0');
        job += line + "\n";
    }
    return job;
}
