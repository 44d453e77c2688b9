#include "CoreGui/laser/ZeroZSequence.h"

#include "CoreGui/laser/GCodeStreamLink.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"

#include <QDebug>

ZeroZSequence::ZeroZSequence(Protocol_GCode_Custom& p, int stall, QObject* parent)
    : QObject(parent)
    , protocol(&p)
    , stallMs(stall)
{
    // Short enough that the next step of the user's is never kept waiting.
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &ZeroZSequence::Poll);
}

ZeroZSequence::~ZeroZSequence()
{
    // Only the caller's thread hands items over: the item is still this one.
    if (posted && !done && protocol && protocol->completedItems.load() == itemsBefore)
        protocol->CallOffSequence();
}

void ZeroZSequence::Start()
{
    if (started || !protocol) return;
    started = true;
    sinceStart.start();
    sinceProgress.start();
    stopsBefore = protocol->stopsRequested.load();
    if (GCodeStreamLink* link = protocol->StreamThread()) lastProgress = link->Progress();
    timer.start();
    Poll();
}

void ZeroZSequence::Poll()
{
    if (done) return;
    Protocol_GCode_Custom* p = protocol;
    if (!p) {
        Finish(posted ? Outcome::Interrupted : Outcome::OffsetNotCleared);
        return;
    }
    if (!posted) {
        // A stop meant everything the user had asked for, this zero too;
        // its reset may have changed the offset.
        if (p->stopsRequested.load() != stopsBefore || !p->IsConnected()) {
            Finish(Outcome::Interrupted);
            return;
        }
        // Refused at once, as a typed line is: waiting for a controller
        // that does not answer would only end in the same refusal.
        if (!p->ControllerAnswered()) {
            Finish(Outcome::NotAnswering);
            return;
        }
        if (!p->IsBusy() && !p->commandPending && p->commandSlotFree) {
            Post();
            return;
        }
        // A line written is progress of what runs before.
        const GCodeStreamLink* link = p->StreamThread();
        const float progress = link ? link->Progress() : -1.0f;
        if (progress != lastProgress) {
            lastProgress = progress;
            sinceProgress.restart();
        }
        if (sinceProgress.elapsed() > Wait() || sinceStart.elapsed() > Wait())
            Finish(Outcome::OffsetNotCleared);
        return;
    }
    if (p->completedItems.load() != itemsBefore) {
        Finish(Ended());
        return;
    }
    const int taken = p->sequenceLinesTaken.load(), answered = p->sequenceLinesAnswered.load();
    if (taken != lastTaken || answered != lastAnswered) {
        lastTaken = taken;
        lastAnswered = answered;
        sinceProgress.restart();
    }
    if (sinceProgress.elapsed() <= Wait()) return;
    const int out = p->CallOffSequence();
    // The last reply may have come meanwhile and ended the item.
    if (p->completedItems.load() != itemsBefore) {
        Finish(Ended());
        return;
    }
    Finish(CalledOff(out, p->sequenceLinesAnswered.load()));
}

void ZeroZSequence::Post()
{
    Protocol_GCode_Custom* p = protocol;
    const Protocol_GCode_Custom::ZeroZLines lines = p->ZeroZProgram();
    toolOffLines = lines.toolOff;
    offsetLines = lines.offset;
    zeroLines = lines.zero;
    // The offset cleared alone would move the work Z by itself.
    if (zeroLines == 0) {
        qDebug() << "Zero Z: the device has no zero_z block";
        Finish(Outcome::OffsetNotCleared);
        return;
    }
    itemsBefore = p->completedItems.load();
    if (!p->PostCommandSequence(lines.program)) {
        Finish(Outcome::OffsetNotCleared);
        return;
    }
    posted = true;
    lastTaken = lastAnswered = 0;
    sinceProgress.restart();
}

qint64 ZeroZSequence::Wait() const
{
    const qint64 answer = protocol ? qMax(0, protocol->answerTimeMs.load()) : 0;
    return stallMs + RequestsPerLine * answer;
}

ZeroZSequence::Outcome ZeroZSequence::Ended() const
{
    const Protocol_GCode_Custom* p = protocol;
    if (p->lastJobComplete.load()) return Outcome::Set;
    // Refused: nothing was written after the refused line, which did nothing.
    if (p->lastItemRefused.load())
        return p->sequenceLinesAnswered.load() < toolOffLines + offsetLines ? Outcome::OffsetNotCleared
                                                                            : Outcome::ZeroNotSet;
    return Outcome::Interrupted;
}

ZeroZSequence::Outcome ZeroZSequence::CalledOff(int taken, int answered) const
{
    const int offsetEnd = toolOffLines + offsetLines;
    if (answered >= offsetEnd + zeroLines) return Outcome::Set;
    if (answered >= taken) return answered < offsetEnd ? Outcome::OffsetNotCleared : Outcome::ZeroNotSet;
    // Line number taken is out, its reply still awaited.
    if (taken <= toolOffLines) return Outcome::OffsetNotCleared;
    if (taken <= offsetEnd) return Outcome::OffsetUnconfirmed;
    return Outcome::ZeroUnconfirmed;
}

void ZeroZSequence::Finish(Outcome outcome)
{
    if (done) return;
    done = true;
    timer.stop();
    emit finished(outcome);
}
