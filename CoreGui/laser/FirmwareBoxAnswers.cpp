#include "CoreGui/laser/FirmwareBoxAnswers.h"

#include "CoreGui/laser/ProtocolMsgCallback.h"

#include <utility>

QByteArray FirmwareBoxAnswers::Line(bool cancel, const QJsonObject& box)
{
    QByteArray line = cancel ? QByteArrayLiteral("M292 P1") : QByteArrayLiteral("M292 P0");
    const int seq = SeqOf(box);
    if (seq >= 0) line += " S" + QByteArray::number(seq);
    return line;
}

QByteArray FirmwareBoxAnswers::ClosingLine(const QJsonObject& box)
{
    const int mode = box.value(QLatin1String("mode")).toInt(-1);
    if (mode == 1 || mode == 2) return Line(false, box);
    if (mode == 3) return Line(true, box);
    return QByteArray();
}

int FirmwareBoxAnswers::SeqOf(const QJsonObject& box)
{
    return box.value(QLatin1String("seq")).toInt(-1);
}

void FirmwareBoxAnswers::Say(int code, const QString& text) const
{
    if (report) report(code, text);
}

void FirmwareBoxAnswers::Give(const QByteArray& line, const QJsonObject& box)
{
    waiting.append({ line, box });
}

QByteArray FirmwareBoxAnswers::Send()
{
    if (IsOut() || waiting.isEmpty() || Unsure()) return QByteArray();
    out = std::exchange(waiting, {});
    QByteArrayList lines;
    for (const Answer& a : std::as_const(out))
        lines.append(a.line);
    return lines.join('\n');
}

bool FirmwareBoxAnswers::Ended(Fate fate, const QString& why, quint64 judgeAfter)
{
    const QList<Answer> sent = std::exchange(out, {});
    if (fate == Fate::NotTaken && ++attempts < Attempts) {
        waiting = sent + waiting;
        return true;
    }
    attempts = 0;
    CarriedEnded(sent, fate, why, judgeAfter);
    return false;
}

QList<FirmwareBoxAnswers::Answer> FirmwareBoxAnswers::TakeWaiting()
{
    if (Unsure()) return {};
    attempts = 0;
    return std::exchange(waiting, {});
}

void FirmwareBoxAnswers::CarriedEnded(
    const QList<Answer>& answers, Fate fate, const QString& why, quint64 judgeAfter)
{
    if (answers.isEmpty() || fate == Fate::Taken) return;
    if (fate == Fate::NotTaken) {
        Undelivered(answers, why, judgeAfter);
        return;
    }
    unsure.append({ answers, why, judgeAfter });
    Say(MsgCode_Error,
        tr("Your answer to the board's message got no reply (%1). It may still reach the board, so it is not "
           "sent again and the message is not shown again while it may: the message closes once the board "
           "takes the answer. Should it stay open, answer it at the machine.")
            .arg(why));
}

void FirmwareBoxAnswers::WaitingNotSent(const QString& why, quint64 judgeAfter)
{
    attempts = 0;
    Undelivered(std::exchange(waiting, {}), why, judgeAfter);
}

void FirmwareBoxAnswers::Undelivered(const QList<Answer>& answers, const QString& why, quint64 judgeAfter)
{
    if (!answers.isEmpty()) undelivered.append({ answers, why, judgeAfter });
}

void FirmwareBoxAnswers::StatusRead(int boardSeq, quint64 serial)
{
    // An answer that may still land is done with once its box is gone,
    // whenever the read was asked: the board took it, or the box closed
    // otherwise and the answer (naming it) has nothing left to answer.
    bool tookOne = false;
    for (qsizetype i = unsure.size() - 1; i >= 0; --i) {
        bool open = false;
        for (const Answer& a : std::as_const(unsure[i].answers))
            open = open || (SeqOf(a.box) >= 0 && SeqOf(a.box) == boardSeq);
        if (open) continue;
        unsure.removeAt(i);
        tookOne = true;
    }
    if (tookOne)
        Say(MsgCode_Ack,
            tr("The board no longer shows its message: it took your answer, or the message was closed at the "
               "machine."));

    // One that never reached the board: only a read asked after it says
    // whether its box still waits.
    for (qsizetype i = 0; i < undelivered.size();) {
        if (serial <= undelivered[i].after) {
            ++i;
            continue;
        }
        const Judged judged = undelivered.takeAt(i);
        // The board shows one box at a time: the one answered last is the
        // one that may still wait.
        const QJsonObject box = judged.answers.last().box;
        const int seq = SeqOf(box);
        if (seq < 0 || seq != boardSeq) {
            Say(MsgCode_Error,
                tr("Your answer to the board's message did not reach it (%1); the board no longer shows the "
                   "message.")
                    .arg(judged.why));
            continue;
        }
        const QString note
            = tr("Your answer did not reach the board (%1). The board still waits for it: answer again.")
                  .arg(judged.why);
        Say(MsgCode_Error, note);
        if (showAgain) showAgain(box, note);
    }
}

void FirmwareBoxAnswers::Clear()
{
    waiting.clear();
    out.clear();
    attempts = 0;
    unsure.clear();
    undelivered.clear();
}
