#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

// The user's answers to a firmware's message boxes, from the button to the
// board, and what is known of each on its way there. It sends nothing
// itself: the protocol takes the lines to send and says how each request
// ended, and tells it what the board's status reads say.
//
// The firmware's macro waits on its box, so an answer goes at once: on a
// request of its own (one such request out at a time), or ahead of a Pause,
// Resume or Stop in theirs. What became of its request decides what
// follows:
// - taken: nothing more;
// - not taken, and provably so (the board answered busy, its input full or
//   the session key refused, or no byte of the request left): it goes
//   again, Attempts times in all; then it was not delivered;
// - not delivered: its box is shown again, saying why, once a status read
//   asked after that finds the board still showing that very box (its
//   "seq");
// - unknown (its answer lost or late, or an error status): the request may
//   still land, at any time. No other answer follows it and its box is not
//   shown again: a status read asked after it that finds the box gone says
//   the board took it. A box the user saw is answered once.
// Each answer names its box (M292's S), so that a firmware that takes the
// number never lets an answer close another box.
class FirmwareBoxAnswers
{
    Q_DECLARE_TR_FUNCTIONS(FirmwareBoxAnswers)
public:
    struct Answer
    {
        QByteArray line;
        QJsonObject box;
    };
    enum class Fate
    {
        Taken,
        NotTaken,
        Unknown
    };
    static constexpr int Attempts = 5;

    // The line that answers box with OK ("P0") or Cancel ("P1").
    static QByteArray Line(bool cancel, const QJsonObject& box);
    // The answer a box of its mode gives when it is closed without a button
    // (modes 1 and 2 acknowledge, 3 cancels); empty for none.
    static QByteArray ClosingLine(const QJsonObject& box);
    static int SeqOf(const QJsonObject& box);

    // What the protocol does for it.
    std::function<void(int code, const QString& text)> report;
    // Shows the box again, the note below its text.
    std::function<void(const QJsonObject& box, const QString& note)> showAgain;

    // The user's answer to box waits to go.
    void Give(const QByteArray& line, const QJsonObject& box);
    // What waits, as the lines of one request, which is out from now on;
    // empty when nothing waits, a request of answers is out already, or an
    // answer's fate is unknown.
    QByteArray Send();
    bool IsOut() const { return !out.isEmpty(); }
    // The request out ended; why says how, for the console. True when its
    // answers go again (Send them). judgeAfter: the serial of the last
    // request made, so that only a status read asked later judges them.
    bool Ended(Fate fate, const QString& why, quint64 judgeAfter);
    // The answers that wait, to go ahead of a control in its request; none
    // while an answer's fate is unknown (they go once it is known).
    QList<Answer> TakeWaiting();
    // The control's request that carried answers ended; it went as often as
    // it may, so NotTaken means not delivered.
    void CarriedEnded(const QList<Answer>& answers, Fate fate, const QString& why, quint64 judgeAfter);
    // What waits cannot go (no session, the board not answering).
    void WaitingNotSent(const QString& why, quint64 judgeAfter);
    // A status read, asked as request number serial, found the board showing
    // the box boardSeq (-1 for none). What waits may go after it (Send).
    void StatusRead(int boardSeq, quint64 serial);
    // An answer whose request may still land.
    bool Unsure() const { return !unsure.isEmpty(); }
    bool Waiting() const { return !waiting.isEmpty(); }
    // The session ended: nothing of it goes, nothing waits to be judged.
    void Clear();

private:
    struct Judged
    {
        QList<Answer> answers;
        QString why;
        quint64 after = 0;
    };
    void Undelivered(const QList<Answer>& answers, const QString& why, quint64 judgeAfter);
    void Say(int code, const QString& text) const;

    QList<Answer> waiting;
    QList<Answer> out;
    int attempts = 0;
    QList<Judged> unsure;
    QList<Judged> undelivered;
};
