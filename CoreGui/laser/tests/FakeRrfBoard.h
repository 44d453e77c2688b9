#pragma once

#include "LoopbackHttpServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <functional>
#include <optional>

// A RepRapFirmware board on 127.0.0.1 as far as the HTTP flavour needs one:
// sessions with a password and a key, G-code with a free-buffer count,
// replies, the object model by key and flags, uploads and the file list,
// message boxes (M291, answered by M292, which names its box by S on newer
// firmware), a macro that waits on its boxes and a job its pause macro
// holds on one. It answers on the server's thread; everything it holds is
// behind its mutex. A line it executes at once, so its buffer is always
// empty again.
class FakeRrfBoard
{
public:
    using Request = LoopbackHttpServer::Request;
    using Reply = LoopbackHttpServer::Reply;

    struct Call
    {
        QByteArray path;
        QHash<QByteArray, QByteArray> query; // decoded as a board decodes it
        QByteArray sessionHeader;
        int status = 200;
    };

    explicit FakeRrfBoard(bool keepBodies = true);

    quint16 port() const { return server.port(); }
    // Off: the board is gone (its port refuses connections); on: it is back.
    void SetReachable(bool reachable) { server.setAccepting(reachable); }

    // Settings (take the lock through With).
    struct Board
    {
        QString password = QStringLiteral("secret-pw");
        QByteArray sessionKey = "key-one";
        std::optional<int> connectErr; // answered instead of checking the password
        int buffer = 1024; // free space reported after every batch
        int omitBuffNext = 0; // that many batch replies leave "buff" out
        int err1Next = 0; // that many non-empty batches answer err 1
        int failGCode = 0; // that many batches answer HTTP 500
        int unavailableGCode = 0; // that many batches answer HTTP 503
        int unavailableConnect = 0; // that many connects answer HTTP 503
        int failModelKey = 0; // that many reads of failKey answer HTTP 500
        QString failKey;
        int expireNext = 0; // that many keyed requests answer 401, and the key changes
        int failEstop = 0; // that many pause/resume/stop lines answer HTTP 500
        QJsonObject model; // the static model by key
        QJsonObject live; // the live model ("d99fn")
        QJsonObject seqs;
        QStringList replies; // rr_reply texts, oldest first
        QJsonArray files;
        int fileListErr = 0;
        int uploadErr = 0;
        bool holdUploads = false; // never answer an upload
        // A batch with lines is run, and then: that many lose their answer
        // (the connection closes unanswered), or every answer is held back
        // past any time-out.
        int loseGCodeAnswers = 0;
        QByteArray loseAnswerTo; // once, for the batch holding this line
        bool holdGCodeAnswers = false;
        int answerDelayMs = 0; // every answer comes that late
        QByteArray promptPath; // but the answers to this path come at once
        // A line taken in a batch gets this reply, as the firmware gives one
        // once it ran the line: it waits in replies, and the reply sequence
        // counts up.
        QHash<QByteArray, QString> answers;
        // A line taken in a batch leaves the board busy (the live status)
        // until the test says otherwise.
        QByteArray busyOn;
        // Set, the board runs a job as the firmware does: M25 runs its pause
        // macro, which raises this message box ("mode", "title", "message")
        // and waits for its answer ("pausing" until an M292 comes, then
        // "paused"); M24 resumes it ("processing"); M0 cancels it ("idle"),
        // but not while the macro waits on its box.
        QJsonObject pauseBox;
        int boxSeq = 0; // the "seq" of the last box raised
        QList<QByteArray> boxAnswers; // the M292 lines it ran
        // Each M292 it ran, or a box answered at the machine ("at the
        // machine"), with the "seq" of the box it closed (-1: none).
        QList<QPair<QByteArray, int>> boxAnswered;
        // Firmware before box numbers: an M292 answers the box open,
        // whatever box its S names. Newer firmware lets one that names
        // another box pass.
        bool ignoresBoxSeq = false;
        // The next answers to a box are lost before the board takes them.
        int loseBoxAnswersUntaken = 0;
        // A request of answers (M292 first) reaches the board late: it is
        // taken only when the test lands it (LandHeldBoxAnswers), whenever
        // that is, and never answered.
        bool holdBoxAnswers = false;
        QList<QByteArray> heldBoxAnswers;
        // A request of answers is taken, and answered, this late.
        int boxAnswerDelayMs = 0;
        // A macro (see StartMacro): its steps still to run, and whether it
        // waits on a box it raised.
        QList<QJsonObject> macro;
        bool macroWaits = false;
        // Every line the board ran, in order: those it was sent and its
        // macro's own.
        QList<QByteArray> ran;
        // Everything received, in order.
        QList<Call> calls;
        QList<QByteArray> batches; // "gcode" of every rr_gcode, estop lines included
        QList<QPair<QByteArray, QByteArray>> uploads; // name, body
    };
    template<typename F> auto With(F f)
    {
        QMutexLocker lock(&mutex);
        return f(board);
    }
    // The non-empty batches, split into lines.
    QList<QByteArray> Lines();
    QStringList Paths();
    QList<QByteArray> StaticKeysRead();
    // How many times the live model was read.
    int LivePolls();

    // Raises a message box (its "mode", "title", "message"), as M291 does:
    // the next status shows it under a new "seq".
    static void RaiseBox(Board& b, QJsonObject box);
    static void CloseBox(Board& b);
    // Runs a macro of steps, each a box to raise and wait on ("mode",
    // "title", "message") or a line of its own to run ({"run": line}). An
    // OK (M292 P0) to its box goes on with the next steps, a Cancel ends it.
    static void StartMacro(Board& b, const QList<QJsonObject>& steps);
    // The box open is answered OK at the machine itself.
    static void AnswerAtTheMachine(Board& b);
    // The answers held back (holdBoxAnswers) reach the board now.
    void LandHeldBoxAnswers();
    // The box the board shows, empty for none.
    QJsonObject ShownBox();

    // A static model of a three-axis board.
    static QJsonObject TypicalModel();
    // That board idle, its sequence numbers at 0.
    static void MakeTypicalIdle(Board& b);

private:
    Reply Answer(const Request& r);

    QMutex mutex;
    Board board;
    LoopbackHttpServer server;
};
