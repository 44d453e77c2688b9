#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class Protocol_GCode_Custom;

// Zero Z where the tool is with no tool length offset left, on a custom
// G-code protocol that follows a sequence line by line (a stream thread, or
// the state machine of a board reached over HTTP). Grbl's "G10 L20" takes the active tool
// length offset into the work offset it computes: cleared afterwards, the
// offset would shift the work Z by itself, and every later job would cut
// that much off. So the offset is cleared first and the zero set after it,
// as one sequence whose every line waits for the reply to the one before.
//
// It runs on the caller's thread without blocking it, polled by its own
// timer, so Stop and Pause act meanwhile. It waits first for what runs
// (stallMs at most); then a line that stays unanswered for stallMs ends it:
// the rest of the sequence is called off, so nothing of it reaches the
// controller later, and the outcome says what the controller got. A line
// already written cannot be taken back: the thread still awaits its reply,
// and the outcome says that it may have acted or act later (Grbl changes
// the offset as it parses "G43.1", and answers only once the moves before
// it have ended). Where every exchange with the controller is a request
// and its answer (a board over HTTP), a line takes a few of them before it
// counts as answered: each wait grows by that many of the controller's
// last measured answer times, so a slow link zeroes as a fast one does.
class ZeroZSequence : public QObject
{
    Q_OBJECT
public:
    enum class Outcome
    {
        Set,
        // Nothing that clears the offset reached the controller, nor the zero.
        OffsetNotCleared,
        // The offset's line is out, unanswered: the controller may have
        // cleared it, or clear it later. The zero was not sent.
        OffsetUnconfirmed,
        // The offset was cleared; the zero was refused, or not sent.
        ZeroNotSet,
        // The offset was cleared; the zero's line is out, unanswered: the
        // zero may be set, or set later.
        ZeroUnconfirmed,
        // Stopped, an alarm, the link lost or the controller's reply given
        // up on: the zero may not be set, and a reset on the way may have
        // changed the offset.
        Interrupted,
        // The controller does not answer: nothing was sent.
        NotAnswering
    };
    Q_ENUM(Outcome)

    ZeroZSequence(Protocol_GCode_Custom& protocol, int stallMs, QObject* parent = nullptr);
    // Calls off what is left of a sequence still running.
    ~ZeroZSequence() override;

    void Start();
    bool Running() const { return started && !done; }

signals:
    // Emitted once, after the sequence's own timer stopped.
    void finished(ZeroZSequence::Outcome outcome);

private:
    void Poll();
    void Post();
    void Finish(Outcome outcome);
    // How an item that ended, or was called off with taken lines written,
    // left the controller; answered lines got their "ok".
    Outcome Ended() const;
    Outcome CalledOff(int taken, int answered) const;
    // stallMs, and the time the exchanges of one line take on this link.
    qint64 Wait() const;

    QPointer<Protocol_GCode_Custom> protocol;
    const int stallMs;
    // Requests a line may take on a request-and-answer link: a poll still
    // out when it is queued, the line, the sequence and reply reads, the
    // status poll after it, and one to spare.
    static constexpr int RequestsPerLine = 6;
    QTimer timer;
    QElapsedTimer sinceStart, sinceProgress;
    bool started = false, posted = false, done = false;
    quint32 itemsBefore = 0, stopsBefore = 0;
    float lastProgress = -1.0f;
    int lastTaken = 0, lastAnswered = 0;
    // Lines of the sequence: the tool off block's, the offset block's and the zero block's.
    int toolOffLines = 0, offsetLines = 0, zeroLines = 0;
};
