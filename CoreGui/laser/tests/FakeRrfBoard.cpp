#include "FakeRrfBoard.h"

#include <QJsonDocument>

#include <utility>

namespace {

LoopbackHttpServer::Reply Json(const QJsonObject& o, int status = 200)
{
    LoopbackHttpServer::Reply r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Error";
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

LoopbackHttpServer::Reply Status(int status)
{
    LoopbackHttpServer::Reply r;
    r.status = status;
    r.reason = "Error";
    r.body = "{}";
    return r;
}

// As the firmware reads a query: "+" is a space, "%xx" a byte.
QHash<QByteArray, QByteArray> DecodeQuery(const QByteArray& query)
{
    QHash<QByteArray, QByteArray> out;
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        value.replace('+', ' ');
        out.insert(QByteArray::fromPercentEncoding(name), QByteArray::fromPercentEncoding(value));
    }
    return out;
}

QString StatusOf(const FakeRrfBoard::Board& b)
{
    return b.live.value("state").toObject().value("status").toString();
}

bool BoxOpen(const FakeRrfBoard::Board& b)
{
    return b.live.value("state").toObject().value("messageBox").isObject();
}

void SetState(FakeRrfBoard::Board& b, const char* key, const QJsonValue& value)
{
    QJsonObject state = b.live.value("state").toObject();
    state.insert(key, value);
    b.live.insert("state", state);
}

void RunMacro(FakeRrfBoard::Board& b)
{
    b.macroWaits = false;
    while (!b.macro.isEmpty()) {
        const QJsonObject step = b.macro.takeFirst();
        if (step.contains("run")) {
            b.ran.append(step.value("run").toString().toUtf8());
            continue;
        }
        FakeRrfBoard::RaiseBox(b, step);
        b.macroWaits = true;
        return;
    }
}

// The open box answered (cancel or not) by answer: it closes, and what
// waited on it goes on.
void CloseAnswered(FakeRrfBoard::Board& b, const QByteArray& answer, bool cancel)
{
    b.boxAnswered.append({ answer, b.live.value("state").toObject().value("messageBox")["seq"].toInt(-1) });
    SetState(b, "messageBox", QJsonValue::Null);
    if (StatusOf(b) == "pausing") SetState(b, "status", "paused");
    if (!b.macroWaits) return;
    if (cancel) {
        b.macro.clear();
        b.macroWaits = false;
        return;
    }
    RunMacro(b);
}

// What the firmware does with a line of a job it runs, as far as pausing,
// its message boxes and stopping go.
void RunJobLine(FakeRrfBoard::Board& b, const QByteArray& line)
{
    if (!line.isEmpty()) b.ran.append(line);
    if (line.startsWith("M292")) {
        b.boxAnswers.append(line);
        int named = -1;
        bool cancel = false;
        for (const QByteArray& word : line.split(' ')) {
            if (word.startsWith('S')) named = word.mid(1).toInt();
            if (word.startsWith('P')) cancel = word.mid(1).toInt() == 1;
        }
        const int open = b.live.value("state").toObject().value("messageBox")["seq"].toInt(-1);
        if (!BoxOpen(b) || (!b.ignoresBoxSeq && named >= 0 && named != open)) {
            b.boxAnswered.append({ line, -1 });
            return;
        }
        CloseAnswered(b, line, cancel);
        return;
    }
    if (b.pauseBox.isEmpty()) return;
    for (const QByteArray& word : line.split(' ')) {
        if (word == "M25" && StatusOf(b) == "processing") {
            SetState(b, "status", "pausing");
            FakeRrfBoard::RaiseBox(b, b.pauseBox);
        } else if (word == "M24" && StatusOf(b) == "paused") {
            SetState(b, "status", "processing");
        } else if (word == "M0" && !BoxOpen(b)) {
            SetState(b, "status", "idle");
        }
    }
}

} // namespace

void FakeRrfBoard::RaiseBox(Board& b, QJsonObject box)
{
    box.insert("seq", ++b.boxSeq);
    SetState(b, "messageBox", box);
}

void FakeRrfBoard::CloseBox(Board& b)
{
    SetState(b, "messageBox", QJsonValue::Null);
}

void FakeRrfBoard::StartMacro(Board& b, const QList<QJsonObject>& steps)
{
    b.macro = steps;
    RunMacro(b);
}

void FakeRrfBoard::AnswerAtTheMachine(Board& b)
{
    if (BoxOpen(b)) CloseAnswered(b, "at the machine", false);
}

void FakeRrfBoard::LandHeldBoxAnswers()
{
    QMutexLocker lock(&mutex);
    for (const QByteArray& gcode : std::exchange(board.heldBoxAnswers, {}))
        for (const QByteArray& line : gcode.split('\n'))
            RunJobLine(board, line);
}

QJsonObject FakeRrfBoard::ShownBox()
{
    QMutexLocker lock(&mutex);
    return board.live.value("state").toObject().value("messageBox").toObject();
}

FakeRrfBoard::FakeRrfBoard(bool keepBodies)
    : server([this](const Request& r) { return Answer(r); }, keepBodies)
{
}

LoopbackHttpServer::Reply FakeRrfBoard::Answer(const Request& r)
{
    QMutexLocker lock(&mutex);
    Board& b = board;
    const qsizetype q = r.target.indexOf('?');
    Call call;
    call.path = q < 0 ? r.target : r.target.left(q);
    call.query = DecodeQuery(q < 0 ? QByteArray() : r.target.mid(q + 1));
    call.sessionHeader = r.headers.value("x-session-key");
    const auto done = [&](Reply reply) {
        call.status = reply.status;
        b.calls.append(call);
        reply.delayMs = call.path == b.promptPath ? 0 : b.answerDelayMs;
        return reply;
    };

    if (call.path == "/rr_connect") {
        if (b.unavailableConnect > 0) {
            --b.unavailableConnect;
            return done(Status(503));
        }
        if (b.connectErr) return done(Json({ { "err", *b.connectErr } }));
        if (call.query.value("password") != b.password.toUtf8() || call.query.value("sessionKey") != "yes")
            return done(Json({ { "err", 1 } }));
        return done(Json({ { "err", 0 }, { "sessionTimeout", 8000 }, { "boardType", "fake" },
            { "sessionKey", QString::fromLatin1(b.sessionKey) } }));
    }
    if (call.sessionHeader != b.sessionKey) return done(Status(401));
    if (b.expireNext > 0) {
        --b.expireNext;
        b.sessionKey += "-renewed";
        return done(Status(401));
    }
    if (call.path == "/rr_disconnect") return done(Json({ { "err", 0 } }));
    if (call.path == "/rr_gcode") {
        const QByteArray gcode = call.query.value("gcode");
        b.batches.append(gcode);
        const bool control = gcode == "M25" || gcode == "M24" || gcode == "M25 M0";
        if (control && b.failEstop > 0) {
            --b.failEstop;
            return done(Status(500));
        }
        if (b.failGCode > 0) {
            --b.failGCode;
            return done(Status(500));
        }
        if (b.unavailableGCode > 0) {
            --b.unavailableGCode;
            return done(Status(503));
        }
        if (!gcode.isEmpty() && b.err1Next > 0) {
            --b.err1Next;
            return done(Json({ { "err", 1 } }));
        }
        if (gcode.startsWith("M292") && b.loseBoxAnswersUntaken > 0) {
            --b.loseBoxAnswersUntaken;
            Reply lost;
            lost.drop = true;
            return done(lost);
        }
        if (gcode.startsWith("M292") && b.holdBoxAnswers) {
            b.heldBoxAnswers.append(gcode);
            Reply held;
            held.hold = true;
            return done(held);
        }
        if (gcode.startsWith("M292") && b.boxAnswerDelayMs > 0) {
            Reply late = done(Json({ { "err", 0 }, { "buff", b.buffer } }));
            late.delayMs = b.boxAnswerDelayMs;
            late.atAnswer = [this, gcode] {
                QMutexLocker later(&mutex);
                for (const QByteArray& line : gcode.split('\n'))
                    RunJobLine(board, line);
            };
            return late;
        }
        for (const QByteArray& line : gcode.split('\n')) {
            RunJobLine(b, line);
            if (b.answers.contains(line)) {
                b.replies.append(b.answers.value(line));
                b.seqs.insert("reply", b.seqs.value("reply").toInt() + 1);
            }
            if (!line.isEmpty() && line == b.busyOn) {
                QJsonObject state = b.live.value("state").toObject();
                state.insert("status", "busy");
                b.live.insert("state", state);
            }
        }
        const bool loseThis = !b.loseAnswerTo.isEmpty() && gcode.split('\n').contains(b.loseAnswerTo);
        if (loseThis || (!gcode.isEmpty() && b.loseGCodeAnswers > 0)) {
            if (loseThis)
                b.loseAnswerTo.clear();
            else
                --b.loseGCodeAnswers;
            Reply lost;
            lost.drop = true;
            return done(lost);
        }
        if (!gcode.isEmpty() && b.holdGCodeAnswers) {
            Reply held;
            held.hold = true;
            return done(held);
        }
        if (b.omitBuffNext > 0) {
            --b.omitBuffNext;
            return done(Json({ { "err", 0 } }));
        }
        return done(Json({ { "err", 0 }, { "buff", b.buffer } }));
    }
    if (call.path == "/rr_reply") {
        Reply reply;
        reply.body = b.replies.isEmpty() ? QByteArray() : b.replies.takeFirst().toUtf8();
        return done(reply);
    }
    if (call.path == "/rr_model") {
        const QString key = QString::fromUtf8(call.query.value("key"));
        const QByteArray flags = call.query.value("flags");
        if (!b.failKey.isEmpty() && key == b.failKey && b.failModelKey > 0) {
            --b.failModelKey;
            return done(Status(500));
        }
        if (key.isEmpty())
            return done(
                Json({ { "key", "" }, { "flags", QString::fromLatin1(flags) }, { "result", b.live } }));
        if (key == QLatin1String("seqs")) return done(Json({ { "key", key }, { "result", b.seqs } }));
        if (key == QLatin1String("move.axes"))
            return done(
                Json({ { "key", key }, { "result", b.model.value("move").toObject().value("axes") } }));
        return done(Json(
            { { "key", key }, { "flags", QString::fromLatin1(flags) }, { "result", b.model.value(key) } }));
    }
    if (call.path == "/rr_upload") {
        b.uploads.append({ call.query.value("name"), r.body });
        if (b.holdUploads) {
            Reply reply;
            reply.hold = true;
            return done(reply);
        }
        return done(Json({ { "err", b.uploadErr } }));
    }
    if (call.path == "/rr_filelist") {
        if (b.fileListErr) return done(Json({ { "err", b.fileListErr } }));
        return done(Json({ { "dir", QString::fromUtf8(call.query.value("dir")) }, { "first", 0 },
            { "files", b.files }, { "next", 0 } }));
    }
    return done(Status(404));
}

QList<QByteArray> FakeRrfBoard::Lines()
{
    QMutexLocker lock(&mutex);
    QList<QByteArray> out;
    for (const QByteArray& batch : std::as_const(board.batches))
        for (const QByteArray& line : batch.split('\n'))
            if (!line.isEmpty()) out.append(line);
    return out;
}

int FakeRrfBoard::LivePolls()
{
    QMutexLocker lock(&mutex);
    int n = 0;
    for (const Call& c : std::as_const(board.calls))
        n += c.path == "/rr_model" && c.query.value("flags") == "d99fn";
    return n;
}

QStringList FakeRrfBoard::Paths()
{
    QMutexLocker lock(&mutex);
    QStringList out;
    for (const Call& c : std::as_const(board.calls))
        out.append(QString::fromLatin1(c.path));
    return out;
}

QList<QByteArray> FakeRrfBoard::StaticKeysRead()
{
    QMutexLocker lock(&mutex);
    QList<QByteArray> out;
    for (const Call& c : std::as_const(board.calls))
        if (c.path == "/rr_model" && c.query.value("flags") == "d99vno") out.append(c.query.value("key"));
    return out;
}

void FakeRrfBoard::MakeTypicalIdle(Board& b)
{
    b.model = TypicalModel();
    b.live = QJsonObject { { "state", QJsonObject { { "status", "idle" }, { "upTime", 100 } } } };
    b.seqs = QJsonObject { { "reply", 0 }, { "state", 0 }, { "move", 0 }, { "job", 0 } };
}

QJsonObject FakeRrfBoard::TypicalModel()
{
    const auto axis = [](const char* letter, double min, double max, double position) {
        return QJsonObject { { "letter", letter }, { "min", min }, { "max", max },
            { "machinePosition", position }, { "userPosition", position },
            { "workplaceOffsets", QJsonArray { 0, 0, 0 } }, { "speed", 6000 }, { "acceleration", 1000 } };
    };
    return QJsonObject {
        { "boards",
            QJsonArray { QJsonObject {
                { "name", "Fake 3" }, { "firmwareVersion", "3.5" }, { "firmwareDate", "2026-01-02" } } } },
        { "network", QJsonObject { { "name", "bench" }, { "hostname", "bench.local" } } },
        { "state", QJsonObject { { "status", "idle" }, { "machineMode", "CNC" }, { "upTime", 100 } } },
        { "volumes",
            QJsonArray { QJsonObject {
                { "mounted", true }, { "freeSpace", 1073741824.0 }, { "capacity", 4294967296.0 } } } },
        { "move",
            QJsonObject { { "workplaceNumber", 0 },
                { "axes",
                    QJsonArray { axis("X", 0, 300, 10), axis("Y", 0, 200, 20), axis("Z", -5, 45, 1) } } } },
        { "job", QJsonObject { { "file", QJsonObject { { "size", 0 } } } } },
    };
}
