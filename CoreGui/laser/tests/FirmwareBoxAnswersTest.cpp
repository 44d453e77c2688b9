// The answers to a firmware's message boxes on their way to the board, by
// themselves: what each request's end and each status read make of them.
#include "CoreGui/laser/FirmwareBoxAnswers.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Fate = FirmwareBoxAnswers::Fate;

QJsonObject Box(int seq, int mode = 2)
{
    return QJsonObject { { "seq", seq }, { "mode", mode }, { "message", "Insert the probe plate" } };
}

// The answers, and what they told and showed.
struct Answers
{
    Answers()
    {
        answers.report = [this](int code, const QString& text) { said.append({ code, text }); };
        answers.showAgain = [this](const QJsonObject& box, const QString& note) {
            shownAgain.append({ FirmwareBoxAnswers::SeqOf(box), note });
        };
    }
    bool Said(int code, const char* part) const
    {
        for (const auto& s : said)
            if (s.first == code && s.second.contains(QLatin1String(part))) return true;
        return false;
    }
    FirmwareBoxAnswers answers;
    QList<QPair<int, QString>> said;
    QList<QPair<int, QString>> shownAgain;
};

} // namespace

TEST(FirmwareBoxAnswers, EachAnswerNamesItsBox)
{
    const struct
    {
        QJsonObject box;
        QByteArray ok, cancel, closing;
    } rows[] = {
        { Box(7, 3), "M292 P0 S7", "M292 P1 S7", "M292 P1 S7" },
        { Box(0, 2), "M292 P0 S0", "M292 P1 S0", "M292 P0 S0" },
        { Box(12, 1), "M292 P0 S12", "M292 P1 S12", "M292 P0 S12" },
        { Box(3, 0), "M292 P0 S3", "M292 P1 S3", "" },
        // A board that numbers no box gets the plain answer.
        { QJsonObject { { "mode", 3 } }, "M292 P0", "M292 P1", "M292 P1" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ok.toStdString());
        EXPECT_EQ(FirmwareBoxAnswers::Line(false, row.box), row.ok);
        EXPECT_EQ(FirmwareBoxAnswers::Line(true, row.box), row.cancel);
        EXPECT_EQ(FirmwareBoxAnswers::ClosingLine(row.box), row.closing);
    }
}

// What follows the end of an answer's request, and the status reads after
// it: nothing once taken; the box shown again once a later read finds it
// still open, for an answer that provably never reached the board (after
// its attempts); and for one that may still land, neither another answer
// nor the box again, until a read finds the box gone.
TEST(FirmwareBoxAnswers, WhatFollowsAnAnswerIsWhatBecameOfItsRequest)
{
    const struct
    {
        const char* name;
        QList<Fate> ends; // of each attempt
        int sent; // requests the answer went in
        int statusSeq; // the box a later read finds open
        bool shownAgain;
        int code; // of what is said, after the read (0: nothing)
        const char* said;
    } rows[] = {
        { "taken", { Fate::Taken }, 1, 4, false, 0, "" },
        { "taken at the third attempt", { Fate::NotTaken, Fate::NotTaken, Fate::Taken }, 3, 4, false, 0, "" },
        { "never delivered, its box still open", QList<Fate>(FirmwareBoxAnswers::Attempts, Fate::NotTaken),
            FirmwareBoxAnswers::Attempts, 4, true, MsgCode_Error,
            "Your answer did not reach the board (busy). The board still waits for it: answer again." },
        { "never delivered, its box closed", QList<Fate>(FirmwareBoxAnswers::Attempts, Fate::NotTaken),
            FirmwareBoxAnswers::Attempts, -1, false, MsgCode_Error,
            "did not reach it (busy); the board no longer shows the message" },
        { "never delivered, another box open", QList<Fate>(FirmwareBoxAnswers::Attempts, Fate::NotTaken),
            FirmwareBoxAnswers::Attempts, 5, false, MsgCode_Error, "the board no longer shows the message" },
        { "may still land, its box still open", { Fate::Unknown }, 1, 4, false, 0, "" },
        { "may still land, its box closed", { Fate::Unknown }, 1, -1, false, MsgCode_Ack,
            "The board no longer shows its message: it took your answer" },
        { "may still land, another box open", { Fate::NotTaken, Fate::Unknown }, 2, 5, false, MsgCode_Ack,
            "The board no longer shows its message" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Answers a;
        a.answers.Give(FirmwareBoxAnswers::Line(false, Box(4)), Box(4));
        int sent = 0;
        quint64 serial = 10;
        for (const Fate fate : row.ends) {
            ASSERT_EQ(a.answers.Send(), "M292 P0 S4");
            ++sent;
            EXPECT_TRUE(a.answers.IsOut());
            EXPECT_TRUE(a.answers.Send().isEmpty()) << "one request of answers out at a time";
            const bool again = a.answers.Ended(fate, QStringLiteral("busy"), ++serial);
            EXPECT_EQ(again, sent < row.sent);
            if (!again) break;
        }
        EXPECT_EQ(sent, row.sent);
        EXPECT_TRUE(a.answers.Send().isEmpty()) << "nothing goes again by itself";
        const bool unknown = row.ends.last() == Fate::Unknown;
        EXPECT_EQ(a.answers.Unsure(), unknown);
        if (unknown) {
            EXPECT_TRUE(a.Said(MsgCode_Error, "got no reply (busy). It may still reach the board"));
        }
        const qsizetype saidBefore = a.said.size();

        // A read asked before the request ended judges nothing that must
        // still be open; the next one judges all.
        a.answers.StatusRead(4, serial);
        EXPECT_TRUE(a.shownAgain.isEmpty());
        EXPECT_EQ(a.said.size(), saidBefore);
        a.answers.StatusRead(row.statusSeq, serial + 1);
        EXPECT_EQ(a.shownAgain.size(), row.shownAgain ? 1 : 0);
        if (row.shownAgain) {
            EXPECT_EQ(a.shownAgain.value(0).first, 4);
            EXPECT_EQ(a.shownAgain.value(0).second, QString::fromLatin1(row.said));
        }
        if (row.code) {
            ASSERT_EQ(a.said.size(), saidBefore + 1);
            EXPECT_EQ(a.said.last().first, row.code);
            EXPECT_TRUE(a.said.last().second.contains(QLatin1String(row.said)))
                << a.said.last().second.toStdString();
        } else {
            EXPECT_EQ(a.said.size(), saidBefore);
        }
        EXPECT_EQ(a.answers.Unsure(), unknown && row.statusSeq == 4);
        // Judged once: later reads say nothing more of it.
        const qsizetype judged = a.said.size();
        a.answers.StatusRead(row.statusSeq, serial + 2);
        EXPECT_EQ(a.said.size(), judged);
        EXPECT_EQ(a.shownAgain.size(), row.shownAgain ? 1 : 0);
    }
}

// While an answer may still land no other follows it, neither on a request
// of its own nor ahead of a control: the user's next answer waits until a
// status read finds the first one's box gone, and goes then.
TEST(FirmwareBoxAnswers, NoAnswerFollowsOneThatMayStillLand)
{
    Answers a;
    a.answers.Give(FirmwareBoxAnswers::Line(false, Box(4)), Box(4));
    ASSERT_FALSE(a.answers.Send().isEmpty());
    a.answers.Ended(Fate::Unknown, QStringLiteral("Response timeout after 1000 ms"), 20);
    a.answers.Give(FirmwareBoxAnswers::Line(true, Box(5, 3)), Box(5, 3));
    EXPECT_TRUE(a.answers.Send().isEmpty());
    EXPECT_TRUE(a.answers.TakeWaiting().isEmpty()) << "not ahead of a control either";
    a.answers.StatusRead(4, 30);
    EXPECT_TRUE(a.answers.Send().isEmpty()) << "its box is still open: it may still land";
    a.answers.StatusRead(5, 31);
    EXPECT_FALSE(a.answers.Unsure());
    EXPECT_EQ(a.answers.Send(), "M292 P1 S5");
}

// Answers carried ahead of a control went as often as the control's
// request may: one it did not deliver is judged at once by the next read,
// one it may have delivered waits for its box to go.
TEST(FirmwareBoxAnswers, AnswersAheadOfAControlShareItsFate)
{
    const struct
    {
        Fate fate;
        bool shownAgain;
        bool unsure;
    } rows[] = {
        { Fate::Taken, false, false },
        { Fate::NotTaken, true, false },
        { Fate::Unknown, false, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.fate));
        Answers a;
        a.answers.Give(FirmwareBoxAnswers::ClosingLine(Box(8, 3)), Box(8, 3));
        const QList<FirmwareBoxAnswers::Answer> carried = a.answers.TakeWaiting();
        ASSERT_EQ(carried.size(), 1);
        EXPECT_EQ(carried.value(0).line, "M292 P1 S8");
        EXPECT_FALSE(a.answers.Waiting());
        a.answers.CarriedEnded(carried, row.fate, QStringLiteral("HTTP 500"), 40);
        a.answers.StatusRead(8, 41);
        EXPECT_EQ(a.shownAgain.size(), row.shownAgain ? 1 : 0);
        EXPECT_EQ(a.answers.Unsure(), row.unsure);
    }
}

// Answers that cannot go (no session) are judged by a later read like any
// that did not reach the board; a session's end forgets everything.
TEST(FirmwareBoxAnswers, AnswersThatCannotGoAndASessionsEnd)
{
    Answers a;
    a.answers.Give(FirmwareBoxAnswers::Line(false, Box(2)), Box(2));
    a.answers.WaitingNotSent(QStringLiteral("there is no session with the board"), 50);
    EXPECT_FALSE(a.answers.Waiting());
    a.answers.StatusRead(2, 51);
    ASSERT_EQ(a.shownAgain.size(), 1);
    EXPECT_TRUE(a.shownAgain.value(0).second.contains(QLatin1String("(there is no session with the board)")));

    a.answers.Give(FirmwareBoxAnswers::Line(false, Box(3)), Box(3));
    ASSERT_FALSE(a.answers.Send().isEmpty());
    a.answers.Ended(Fate::Unknown, QStringLiteral("lost"), 60);
    a.answers.Give(FirmwareBoxAnswers::Line(false, Box(3)), Box(3));
    a.answers.Clear();
    EXPECT_FALSE(a.answers.Unsure());
    EXPECT_FALSE(a.answers.Waiting());
    a.answers.StatusRead(-1, 61);
    EXPECT_EQ(a.shownAgain.size(), 1);
    a.answers.Give(FirmwareBoxAnswers::Line(false, Box(1)), Box(1));
    EXPECT_EQ(a.answers.Send(), "M292 P0 S1") << "a new session's box is answered at once";
}
