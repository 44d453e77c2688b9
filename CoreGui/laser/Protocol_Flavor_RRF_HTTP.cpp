#include "CoreGui/laser/Protocol_Flavor_RRF_HTTP.h"

#include "CoreGui/laser/FirmwareDialogHooks.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/NetworkFlavorClient.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/Preferences.h"
#include "app/SecretBox.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "net/ApiClient.h"
#include "project/Project.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>

#include <algorithm>

#include <memory>

// Resources of a static library are registered by a call from outside any
// namespace.
static void RegisterRrfResources()
{
    Q_INIT_RESOURCE(webapi_rrf);
}

namespace {

constexpr QLatin1StringView key(const char* name)
{
    return QLatin1StringView(name);
}

// An answer the board did not give: the request failed, or it came back with
// an HTTP error or a body that is not what the endpoint returns. 401 and 503
// are answers with a meaning of their own and are judged by the callers.
bool RequestFailed(const WebAPI::RequestHandle& h)
{
    if (h.failed() || !h.isFinished()) return true;
    const WebAPI::ApiResponse r = h.response();
    if (r.httpStatus == 401 || r.httpStatus == 503) return false;
    return r.httpStatus < 200 || r.httpStatus >= 300 || !r.error.isEmpty();
}

// Why a request got no usable answer, for the console.
QString FailureText(const WebAPI::RequestHandle& h)
{
    if (h.failed()) {
        const QString error = h.errorText();
        return error.isEmpty() ? QStringLiteral("no answer") : error;
    }
    const WebAPI::ApiResponse r = h.response();
    if (!r.error.isEmpty()) return QStringLiteral("HTTP %1: %2").arg(r.httpStatus).arg(r.error);
    return QStringLiteral("HTTP %1").arg(r.httpStatus);
}

// At most a few lines by name, for a message that fits the console.
QString LineList(const QList<QByteArray>& lines)
{
    constexpr int Shown = 8;
    QStringList names;
    for (qsizetype i = 0; i < lines.size() && i < Shown; ++i)
        names << QString::fromUtf8(lines[i]).trimmed();
    QString text = names.join(QStringLiteral(" | "));
    if (lines.size() > Shown)
        text += Protocol_Flavor_RRF_HTTP::tr(" and %n more line(s)", "", int(lines.size() - Shown));
    return text;
}

bool HasBadByte(const QByteArray& name)
{
    return name.contains('\n') || name.contains('\r') || name.contains('\0');
}

} // namespace

Protocol_Flavor_RRF_HTTP::Protocol_Flavor_RRF_HTTP()
    : Protocol_GCode_Custom(Flavor_RRFHttp)
{
    RegisterRrfResources();
    pollTimer.setSingleShot(true);
    connect(&pollTimer, &QTimer::timeout, this, &Protocol_Flavor_RRF_HTTP::OnTimer);
    answerWatch.setSingleShot(true);
    connect(&answerWatch, &QTimer::timeout, this, &Protocol_Flavor_RRF_HTTP::OnAnswerOverdue);
    // The box is built once the reply handler that found it has returned.
    connect(this, &Protocol_Flavor_RRF_HTTP::updateMessageBox, this, &Protocol_Flavor_RRF_HTTP::onMessageBox,
        Qt::QueuedConnection);
    boxAnswers.report = [this](int code, const QString& text) { Report(code, text); };
    boxAnswers.showAgain = [this](const QJsonObject& box, const QString& note) {
        // Built from the event loop, as a box the board raised, and only
        // while the board shows it and it is not on screen.
        QMetaObject::invokeMethod(
            this,
            [this, box, note] {
                const int seq = FirmwareBoxAnswers::SeqOf(box);
                if (seq != boardMessageBoxSeq) return;
                if (messageBox && FirmwareBoxAnswers::SeqOf(shownBox) == seq) return;
                CloseMessageBox();
                ShowMessageBox(box, note);
            },
            Qt::QueuedConnection);
    };
}

Protocol_Flavor_RRF_HTTP::~Protocol_Flavor_RRF_HTTP() = default;

const QStringList& Protocol_Flavor_RRF_HTTP::StaticKeys()
{
    static const QStringList keys { "boards", "fans", "global", "heat", "inputs", "directories", "job",
        "move", "limits", "network", "scanner", "sensors", "spindles", "state", "tools", "volumes" };
    return keys;
}

void Protocol_Flavor_RRF_HTTP::Report(int code, const QString& text)
{
    if (msgCallback) msgCallback->PostMessage(code, text);
}

QString Protocol_Flavor_RRF_HTTP::DevicePassword(const UserDeviceDef& device, QString* error)
{
    QString stored;
    if (ReadJsonString(device.Settings, key(PasswordKey), stored) && !stored.isEmpty()) {
        QString secret;
        if (SecretBox::Default().unprotect(stored, secret)) return secret;
        if (error)
            *error = tr(
                "The board password stored for this device cannot be read; the default password is used.");
    }
    return theApp.preferences ? theApp.preferences->RRFDefaultPassword : QString();
}

bool Protocol_Flavor_RRF_HTTP::StorePassword(UserDeviceDef& device, const QString& password)
{
    if (password.isEmpty()) {
        device.Settings.remove(key(PasswordKey));
        return true;
    }
    const QString stored = SecretBox::Default().protect(password);
    if (stored.isEmpty()) return false;
    device.Settings.insert(key(PasswordKey), stored);
    return true;
}

void Protocol_Flavor_RRF_HTTP::SetDevice(UserDeviceDef* d)
{
    Protocol_GCode_Custom::SetDevice(d);
    if (d) password = DevicePassword(*d);
}

bool Protocol_Flavor_RRF_HTTP::Init()
{
    // Everything reaches the board over HTTP. A G-code stream on the same
    // link would be a second way into the machine (its connect sequence
    // homes on its own), so only the device's settings are taken.
    LoadDeviceSettings();
    if (device) {
        QString error;
        password = DevicePassword(*device, &error);
        if (!error.isEmpty()) Report(MsgCode_Error, error);
    }
    // Names that neither a call nor the connection supply expand to nothing:
    // before a session the key header goes out empty.
    const auto configure = [](WebAPI::ApiClient& client) {
        client.setPlaceholderResolver([](const QString&) { return QString(); });
    };
    const NetworkFlavorClient setup = StartNetworkFlavorClient(this, connection, descriptorPath, devicePort,
        device ? device->Info : QString(), msgCallback, configure);
    if (!setup.client) return false;
    webApiConnection = setup.webApi;
    apiClient = setup.client;
    clientDefaults.clear();
    // The client's signals are queued: the connect asked for above is
    // answered only after these are in place.
    connect(apiClient, &WebAPI::ApiClient::connected, this, &Protocol_Flavor_RRF_HTTP::onTransportReady);
    connect(apiClient, &WebAPI::ApiClient::disconnected, this,
        [this] { Report(MsgCode_Info, QStringLiteral("Disconnected")); });
    connect(apiClient, &WebAPI::ApiClient::connectionError, this,
        [this](const QString& error) { Report(MsgCode_Info, error); });
    connect(
        apiClient, &WebAPI::ApiClient::requestFinished, this, &Protocol_Flavor_RRF_HTTP::OnRequestFinished);
    return true;
}

void Protocol_Flavor_RRF_HTTP::Shutdown()
{
    StopWebApi();
    Protocol_GCode_Custom::Shutdown();
}

void Protocol_Flavor_RRF_HTTP::CloseMessageBox()
{
    if (messageBox) {
        QMetaObject::invokeMethod(messageBox, "hide");
        messageBox->deleteLater();
    }
    messageBox = nullptr;
    shownBox = QJsonObject();
}

void Protocol_Flavor_RRF_HTTP::StopWebApi()
{
    CloseMessageBox();
    boxAnswers.Clear();
    answerOut.reset();
    pollTimer.stop();
    answerWatch.stop();
    unconfirmed = Control::None;
    EndSequence(false, false);
    if (currentRequest) {
        currentRequest->cancel();
        currentCallback = nullptr;
    }
    if (!apiClient) return;
    if (loggedIn) {
        loggedIn = false;
        apiClient->call(QStringLiteral("disconnect")).waitFor(500);
    }
    QObject::disconnect(apiClient, nullptr, this, nullptr);
    apiClient->requestDisconnect();
    apiClient->shutdown();
}

bool Protocol_Flavor_RRF_HTTP::IsMachineIdle() const
{
    return firmwareStatus == QLatin1String("idle") || firmwareStatus == QLatin1String("halted");
}

bool Protocol_Flavor_RRF_HTTP::MayCommand() const
{
    // A held queue takes nothing: a line taken now would wait for the
    // Resume, and go with every other then, whenever that comes.
    return !uploadRequest && IsMachineIdle() && !sequenceActive && BoardAnswers() && !queueHeld;
}

bool Protocol_Flavor_RRF_HTTP::IsBusy()
{
    // Lines still queued are work the board has not been given yet, and a
    // sequence holds the board until its last line is answered. A board
    // that stopped answering is in an unknown state: it last said idle.
    return loggedIn
        && (uploadRequest || !IsMachineIdle() || !gcodeQueue.isEmpty() || sequenceActive || !BoardAnswers());
}

bool Protocol_Flavor_RRF_HTTP::IsIdle()
{
    return loggedIn && !IsBusy();
}

bool Protocol_Flavor_RRF_HTTP::IsPaused()
{
    return queueHeld || firmwareStatus == QLatin1String("pausing")
        || firmwareStatus == QLatin1String("paused");
}

QString Protocol_Flavor_RRF_HTTP::MachineState()
{
    if (!loggedIn || !BoardAnswers()) return QString();
    if (IsPaused()) return tr("Paused");
    if (firmwareStatus.isEmpty() || firmwareStatus == QLatin1String("unknown")) return QString();
    return firmwareStatus.left(1).toUpper() + firmwareStatus.mid(1);
}

// --- Commands ---------------------------------------------------------------

bool Protocol_Flavor_RRF_HTTP::SendRawCommand(const QByteArray& line, bool)
{
    if (!MayCommand()) return false;
    // The console shows what the user typed itself; with every command
    // shown the state machine echoes each line once the board took it, as
    // the stream thread of a serial controller does.
    QueueGCode(line);
    return true;
}

bool Protocol_Flavor_RRF_HTTP::SendCommandWithTimeout(const QByteArray& command, bool)
{
    if (!MayCommand()) return false;
    QueueGCode(command);
    return true;
}

bool Protocol_Flavor_RRF_HTTP::SendCommandSequence(const QByteArray& program)
{
    return SendCommandWithTimeout(program, false);
}

bool Protocol_Flavor_RRF_HTTP::PostCommandSequence(const QByteArray& program)
{
    if (!loggedIn || IsBusy() || queueHeld || !pendingUpload.path.isEmpty()) return false;
    // The lines the line-by-line sender would write: neither blank nor a comment.
    QList<QByteArray> lines;
    for (const QByteArray& line : QByteArray(program).replace('\r', '\n').split('\n')) {
        const QByteArray text = line.trimmed();
        if (!text.isEmpty() && !text.startsWith(';')) lines.append(text);
    }
    if (lines.isEmpty()) return false;
    sequenceLines = lines;
    sequenceNext = 0;
    sequenceStep = SequenceStep::None;
    sequenceLinesTaken = 0;
    sequenceLinesAnswered = 0;
    // A machine command, no job.
    frameRun = true;
    sequenceActive = true;
    if (state == Idle) enter_state(Idle);
    return true;
}

int Protocol_Flavor_RRF_HTTP::CallOffSequence()
{
    int taken = std::max(0, sequenceLinesTaken.exchange(SequenceCalledOff));
    if (sequenceActive && sequenceStep == SequenceStep::Queued && !sequenceSent) {
        gcodeQueue.removeOne(sequenceLines.value(--sequenceNext));
        sequenceStep = SequenceStep::None;
        --taken;
    }
    // The item ends on the state machine's next pass: its caller reads what
    // was taken first.
    return taken;
}

bool Protocol_Flavor_RRF_HTTP::ServiceSequence()
{
    if (sequenceStep == SequenceStep::Taken) {
        if (!sequencePollAsked) {
            // The board's state after the line now, not at the next poll.
            sequencePollAsked = true;
            enter_state(PollingLive);
            return true;
        }
        if (!sequencePolled || pendingSeq[SeqReply] > 0) return false;
        // Halted, the board ran nothing more; busy, it may still run the line.
        if (firmwareStatus == QLatin1String("halted")) {
            EndSequence(false, false);
            return false;
        }
        if (firmwareStatus != QLatin1String("idle")) return false;
        if (sequenceError) {
            EndSequence(false, true);
            return false;
        }
        sequenceLinesAnswered.fetch_add(1);
        sequenceStep = SequenceStep::None;
    }
    if (sequenceStep != SequenceStep::None) return false;
    if (sequenceNext >= sequenceLines.size()) {
        EndSequence(true, false);
        return false;
    }
    // Called off: the rest stays unsent.
    if (sequenceLinesTaken.load() < 0) {
        EndSequence(false, false);
        return false;
    }
    sequenceLinesTaken.fetch_add(1);
    gcodeQueue.append(sequenceLines.at(sequenceNext++));
    sequenceStep = SequenceStep::Queued;
    sequenceSent = false;
    sequenceError = false;
    if (queueHeld) return false;
    enter_state(SendingGCode);
    return true;
}

void Protocol_Flavor_RRF_HTTP::EndSequence(bool ok, bool refused)
{
    if (!sequenceActive) return;
    // A line the board never got does not go later.
    if (sequenceStep == SequenceStep::Queued) gcodeQueue.removeOne(sequenceLines.value(sequenceNext - 1));
    sequenceActive = false;
    sequenceLines.clear();
    sequenceNext = 0;
    sequenceStep = SequenceStep::None;
    frameRun = false;
    CompleteItem(ok, refused);
}

bool Protocol_Flavor_RRF_HTTP::StartFile(const QByteArray& name)
{
    // The queue splits at line feeds and the firmware ends a command at CR or
    // NUL: such a name would smuggle further commands in behind M32.
    // Held, it would start the file whenever the queue is released.
    if (HasBadByte(name) || queueHeld) return false;
    QueueGCode(QByteArrayLiteral("M32 ") + QuotePath(gcodeFolder.toUtf8() + name));
    return true;
}

bool Protocol_Flavor_RRF_HTTP::DeleteFile(const QByteArray& name)
{
    if (HasBadByte(name) || queueHeld) return false;
    QueueGCode(QByteArrayLiteral("M30 ") + QuotePath(gcodeFolder.toUtf8() + name));
    return true;
}

bool Protocol_Flavor_RRF_HTTP::DeleteAllFiles()
{
    QList<QPair<QByteArray, QByteArray>> files;
    if (!ListFiles(files)) return false;
    for (const auto& file : std::as_const(files))
        if (!DeleteFile(file.first)) return false;
    return true;
}

bool Protocol_Flavor_RRF_HTTP::QueueGCode(const QByteArray& text)
{
    for (const QByteArray& piece : text.split('\n'))
        if (!piece.isEmpty()) gcodeQueue.append(piece);
    if (state == Idle) enter_state(SendingGCode);
    return true;
}

QByteArray Protocol_Flavor_RRF_HTTP::QuotePath(const QByteArray& path)
{
    QString text = QString::fromUtf8(path);
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return (QLatin1Char('"') + text + QLatin1Char('"')).toUtf8();
}

double Protocol_Flavor_RRF_HTTP::SecondsSinceStart() const
{
    if (!uploadRequest) return -1.0;
    return double(uploadStartTime.msecsTo(QDateTime::currentDateTime())) / 1000.0;
}

// --- Jobs and uploads -----------------------------------------------------

int Protocol_Flavor_RRF_HTTP::SendJob(const QByteArray& gcode, int unused, int mode)
{
    if (uploadRequest || !IsMachineIdle() || sequenceActive || !BoardAnswers() || queueHeld) return 1;
    if (mode == 1) {
        QueueGCode(gcode);
        return 0;
    }
    if (mode == 0) {
        QByteArray data = gcode;
        return UploadLaserFile(data, unused != 0, true);
    }
    return 2;
}

int Protocol_Flavor_RRF_HTTP::UploadLaserFile(QByteArray& data, bool, bool start)
{
    Project* project = theApp.project;
    QByteArray name = project ? project->lastSendName : QByteArray();
    name = name.isEmpty() ? QByteArrayLiteral("job1") : name.left(32);
    if (project && project->askForSendName) {
        if (const FirmwareDialogHooks::NameAsker& ask = FirmwareDialogHooks::nameAsker()) {
            const std::optional<QByteArray> entered = ask(tr("Enter a name for the target file"),
                tr("Filename: ", "enter filename prompt"), QString::fromLatin1(name), 32);
            if (!entered) return 1;
            if (!entered->isEmpty()) name = *entered;
        }
    }
    if (project) project->lastSendName = name;
    QString extension;
    if (device) ReadJsonString(device->Settings, key("SaveFileExtension"), extension);
    if (extension.isEmpty()) extension = defaultExtension;
    const QString path = gcodeFolder + QString::fromUtf8(name) + QLatin1Char('.') + extension;

    // The one waiting slot is taken: accepting this job would lose it.
    if (!pendingUpload.path.isEmpty()) {
        Report(MsgCode_Error, tr("An upload to the board is still waiting; %1 was not sent.").arg(path));
        return 1;
    }
    pendingUpload.path = path;
    pendingUpload.data = data;
    pendingUpload.done = [this, path, start](bool ok) {
        if (ok && start) {
            QueueGCode(QByteArrayLiteral("M32 ") + QuotePath(path.toUtf8()));
            Report(MsgCode_Ack, QStringLiteral("Upload Complete. Starting job."));
        } else if (ok) {
            Report(MsgCode_Ack, QStringLiteral("Upload Complete."));
        } else {
            Report(MsgCode_Error, QStringLiteral("Upload Failed."));
        }
    };
    if (state == Idle) enter_state(Uploading);
    return 0;
}

void Protocol_Flavor_RRF_HTTP::StartPendingUpload()
{
    request_upload(pendingUpload.path, pendingUpload.data, [this](bool ok) {
        const std::function<void(bool)> done = std::move(pendingUpload.done);
        pendingUpload = PendingUpload();
        enter_state(Idle);
        if (done) done(ok);
    });
}

void Protocol_Flavor_RRF_HTTP::UpdateUploadProgress()
{
    if (!uploadRequest) return;
    if (uploadRequest->isFinished()) {
        uploadProgress = 1.0f;
        uploadRequest.reset();
    } else {
        uploadProgress = uploadRequest->uploadProgress() / 100.0f;
    }
}

namespace {

// The board runs a job (its progress and times are the job's).
bool JobStatus(const QString& status)
{
    return status == QLatin1String("processing") || status == QLatin1String("paused")
        || status == QLatin1String("pausing") || status == QLatin1String("resuming");
}

} // namespace

float Protocol_Flavor_RRF_HTTP::GetJobProgress()
{
    if (JobStatus(firmwareStatus)) return jobProgress;
    UpdateUploadProgress();
    return uploadProgress;
}

float Protocol_Flavor_RRF_HTTP::GetJobProgress2()
{
    if (JobStatus(firmwareStatus)) return jobElapsed;
    return uploadRequest ? float(SecondsSinceStart()) : -1.0f;
}

float Protocol_Flavor_RRF_HTTP::GetJobProgress3()
{
    if (JobStatus(firmwareStatus)) return jobRemaining;
    return -1.0f;
}

// --- At once, beside the state machine ------------------------------------

bool Protocol_Flavor_RRF_HTTP::WaitNow(WebAPI::RequestHandle& request)
{
    while (!request.isFinished()) {
        request.waitFor(100);
        QCoreApplication::processEvents();
    }
    return request.succeeded();
}

namespace {

// The board answered without taking the line: busy (503), its input full
// (err 1), or the session key refused (401).
bool NotTaken(const WebAPI::RequestHandle& h)
{
    const int status = h.response().httpStatus;
    return status == 503 || status == 401 || h.value(QStringLiteral("err"), -1).toInt() == 1;
}

QString NotTakenText(const WebAPI::RequestHandle& h)
{
    const int status = h.response().httpStatus;
    if (h.failed() || status == 503 || status == 401) return FailureText(h);
    return Protocol_Flavor_RRF_HTTP::tr("the board's input is full");
}

} // namespace

bool Protocol_Flavor_RRF_HTTP::SendGCodeNow(
    const QString& endpoint, const QByteArray& gcode, int attempts, bool* uncertain)
{
    if (uncertain) *uncertain = false;
    nowFailure = tr("no connection to the board");
    if (!apiClient) return false;
    for (int i = 0; i < attempts; ++i) {
        WebAPI::RequestHandle h
            = apiClient->call(endpoint, { { QStringLiteral("gcode"), QString::fromUtf8(gcode) } });
        const bool answered = WaitNow(h) && !RequestFailed(h);
        if (answered && !NotTaken(h)) return true;
        nowFailure = answered ? NotTakenText(h) : FailureText(h);
        // Another attempt only where the board cannot have taken the line: no
        // byte of the request went out, or it answered busy before taking it.
        // After a late or lost answer, or an error status, it may have run
        // it, and a second M0 runs the board's stop macro again: its status
        // tells (see AwaitStatus).
        if (!answered && !(h.failed() && !h.mayHaveReachedPeer())) {
            qDebug().noquote() << "[WebAPI_RRF]" << gcode << "may have reached the board:" << FailureText(h)
                               << "- it is not sent again";
            if (uncertain) *uncertain = true;
            Report(MsgCode_Error,
                tr("The board did not answer %1 (%2); it may or may not have run. It is not sent again: "
                   "the board's next status tells what it did.")
                    .arg(QString::fromUtf8(gcode).split(QLatin1Char('\n')).join(QStringLiteral(" | ")),
                        FailureText(h)));
            return false;
        }
    }
    return false;
}

bool Protocol_Flavor_RRF_HTTP::Pause()
{
    // Lines not yet sent wait too: a batch going out behind the pause would
    // set the machine moving again.
    queueHeld = true;
    bool uncertain = false;
    const bool ok = SendControl(PauseCommand().trimmed(), false, &uncertain);
    Report(MsgCode_Error, ok ? QStringLiteral("Paused.") : QStringLiteral("Pause Failed."));
    AwaitStatus(uncertain ? Control::Pause : Control::None);
    return ok;
}

bool Protocol_Flavor_RRF_HTTP::Resume()
{
    bool uncertain = false;
    // An answer to the firmware's box given before goes first: the board
    // must have it before it resumes.
    const bool ok = SendControl(ResumeCommand().trimmed(), true, &uncertain);
    Report(MsgCode_Error, ok ? QStringLiteral("Resumed.") : QStringLiteral("Resume Failed."));
    // Unconfirmed, the queue stays held (and takes no line) until the
    // board's status says whether it resumed.
    AwaitStatus(uncertain ? Control::Resume : Control::None);
    if (ok) {
        queueHeld = false;
        if (state == Idle) enter_state(Idle);
    }
    return ok;
}

bool Protocol_Flavor_RRF_HTTP::Stop(int arg)
{
    theApp.runType = 0;
    stopsRequested.fetch_add(1);
    // Nothing of the stopped work may start afterwards: neither queued lines,
    // nor the rest of a sequence, nor a file still waiting to go up (whose
    // start would follow it).
    EndSequence(false, false);
    gcodeQueue.clear();
    queueHeld = false;
    AwaitStatus(Control::None);
    if (!pendingUpload.path.isEmpty() && state != Uploading) pendingUpload = PendingUpload();
    if (state == Uploading && uploadRequest) {
        uploadRequest->cancel();
        return true;
    }
    // A macro waiting on the firmware's box would hold the Stop back: the
    // box is answered first, as closing it would (a mode 3 box cancels).
    if (messageBox) {
        const QByteArray answer = FirmwareBoxAnswers::ClosingLine(shownBox);
        if (!answer.isEmpty()) {
            boxAnswers.Give(answer, shownBox);
            CloseMessageBox();
        }
    }
    stopArg = arg;
    stopsSent = 0;
    return SendStop();
}

bool Protocol_Flavor_RRF_HTTP::SendStop()
{
    bool uncertain = false;
    ++stopsSent;
    const bool ok = SendControl(AbortCommand(stopArg).trimmed(), false, &uncertain);
    Report(MsgCode_Error, ok ? QStringLiteral("Stopped.") : QStringLiteral("Stop Failed."));
    AwaitStatus(uncertain ? Control::Stop : Control::None);
    return ok;
}

void Protocol_Flavor_RRF_HTTP::AwaitStatus(Control control)
{
    unconfirmed = control;
    busyReadsAfterStop = 0;
    statusAfterControl = false;
    // Only a status asked for after the control's answer was given up on
    // says what the board did with it.
    confirmFrom = callsMade;
}

void Protocol_Flavor_RRF_HTTP::StatusRead(quint64 serial)
{
    boxAnswers.StatusRead(boardMessageBoxSeq, serial);
    SendAnswers();
    if (unconfirmed == Control::None || serial <= confirmFrom || statusAfterControl) return;
    statusAfterControl = true;
    // From the event loop: a Stop sent again waits for its answer there,
    // not inside the handler of this reply.
    QTimer::singleShot(0, this, &Protocol_Flavor_RRF_HTTP::ConfirmControl);
}

void Protocol_Flavor_RRF_HTTP::ConfirmControl()
{
    if (unconfirmed == Control::None || !statusAfterControl) return;
    statusAfterControl = false;
    const QString status = firmwareStatus;
    const bool paused = status == QLatin1String("pausing") || status == QLatin1String("paused");
    const bool running = JobStatus(status) && !paused;
    const Control control = unconfirmed;
    switch (control) {
    case Control::Pause:
        unconfirmed = Control::None;
        if (paused)
            Report(MsgCode_Ack, tr("The board says it is paused: it took the Pause."));
        else if (running || status == QLatin1String("busy"))
            Report(MsgCode_Error,
                tr("The board did not pause: it is %1. Its queued lines are held; press Pause again, or "
                   "Stop.")
                    .arg(status));
        break;
    case Control::Resume:
        unconfirmed = Control::None;
        if (paused) {
            Report(MsgCode_Error,
                tr("The board is still paused: it did not take the Resume. Press Resume again."));
            break;
        }
        // It resumed (or has nothing to resume): shown running, and the
        // queue is free again.
        Report(MsgCode_Ack, tr("The board says it is %1: it took the Resume.").arg(status));
        queueHeld = false;
        if (state == Idle) enter_state(Idle);
        break;
    case Control::Stop:
        if (status == QLatin1String("busy") && ++busyReadsAfterStop < BusyReadsBeforeStopAgain) {
            // Its stop macro, or what it still runs: the next status tells.
            statusAfterControl = false;
            confirmFrom = callsMade;
            break;
        }
        if (!paused && !running && status != QLatin1String("busy")) {
            unconfirmed = Control::None;
            Report(MsgCode_Ack, tr("The board says it is %1: it took the Stop.").arg(status));
            break;
        }
        if (stopsSent >= NowAttempts) {
            unconfirmed = Control::None;
            Report(MsgCode_Error,
                tr("The board still runs (%1) after %2 Stops: stop the machine at the machine.")
                    .arg(status)
                    .arg(stopsSent));
            break;
        }
        Report(
            MsgCode_Error, tr("The board still runs (%1) after the Stop: Stop is sent again.").arg(status));
        SendStop();
        break;
    case Control::None:
        break;
    }
}

bool Protocol_Flavor_RRF_HTTP::QueryAxesNow()
{
    if (!apiClient) return false;
    WebAPI::RequestHandle h = apiClient->call(QStringLiteral("poll_axes"));
    WaitNow(h);
    if (RequestFailed(h) || IsUnavailableReply(h)) return false;
    const QJsonDocument doc = h.response().json;
    if (doc.isObject()) {
        const QJsonArray axes = doc.object().value(QLatin1String("result")).toArray();
        MergeModel(objectModel,
            QJsonObject { { QStringLiteral("move"), QJsonObject { { QStringLiteral("axes"), axes } } } });
        ReadAxes(objectModel.value(QLatin1String("move")).toObject().value(QLatin1String("axes")).toArray());
    }
    return true;
}

bool Protocol_Flavor_RRF_HTTP::GetPosition(float& x, float& y, float& z, bool& zValid, float& a, bool& aValid)
{
    if (!QueryAxesNow()) return false;
    ReadReportedPosition(OT_WORKPIECE, x, y, z, zValid, a, aValid);
    return true;
}

bool Protocol_Flavor_RRF_HTTP::ListFiles(QList<QPair<QByteArray, QByteArray>>& files)
{
    if (!apiClient) return false;
    WebAPI::RequestHandle h
        = apiClient->call(QStringLiteral("filelist"), { { QStringLiteral("dir"), jobFolder } });
    WaitNow(h);
    if (RequestFailed(h) || IsUnavailableReply(h)) return false;
    const QJsonDocument doc = h.response().json;
    if (!doc.isObject()) return false;
    const QJsonObject list = doc.object();
    if (list.value(QLatin1String("err")).toInt(0) != 0) return false;
    for (const QJsonValue& entry : list.value(QLatin1String("files")).toArray()) {
        const QJsonObject file = entry.toObject();
        if (file.value(QLatin1String("type")).toString() == QLatin1String("d")) continue;
        files.append({ file.value(QLatin1String("name")).toString().toUtf8(),
            file.value(QLatin1String("size")).toVariant().toString().toUtf8() });
    }
    return true;
}

// --- Firmware message boxes -----------------------------------------------

void Protocol_Flavor_RRF_HTTP::onMessageBox(const QJsonValue& message)
{
    if (message.isNull()) {
        CloseMessageBox();
        return;
    }
    if (!message.isObject()) return;
    CloseMessageBox();
    ShowMessageBox(message.toObject(), QString());
}

void Protocol_Flavor_RRF_HTTP::ShowMessageBox(const QJsonObject& box, const QString& note)
{
    const QString title = box.value(QLatin1String("title")).toString();
    QString body = box.value(QLatin1String("message")).toString();
    if (!note.isEmpty()) body += QStringLiteral("\n\n") + note;
    const int mode = box.value(QLatin1String("mode")).toInt(-1);
    if (mode < 0 || mode > 3) return;
    QString windowTitle = tr("RepRap Firmware");
    if (!title.isEmpty()) windowTitle += QStringLiteral(" : ") + title;
    const FirmwareDialogHooks::MessageBoxMaker& make = FirmwareDialogHooks::messageBoxMaker();
    if (!make) return;
    const QPointer<Protocol_Flavor_RRF_HTTP> self(this);
    auto shown = std::make_shared<QPointer<QObject>>();
    QObject* made = make(windowTitle, body, mode, [self, box, shown](int answer) {
        // A box the protocol let go of (the board closed it, or a Stop
        // answered it) has nothing to say any more.
        if (!self || self->messageBox != shown->data()) return;
        self->messageBox = nullptr;
        self->shownBox = QJsonObject();
        const QByteArray reply = answer == FirmwareDialogHooks::Ok ? FirmwareBoxAnswers::Line(false, box)
            : answer == FirmwareDialogHooks::Cancel                ? FirmwareBoxAnswers::Line(true, box)
                                                                   : FirmwareBoxAnswers::ClosingLine(box);
        if (reply.isEmpty()) return;
        self->boxAnswers.Give(reply, box);
        self->SendAnswers();
    });
    *shown = made;
    messageBox = made;
    shownBox = made ? box : QJsonObject();
}

void Protocol_Flavor_RRF_HTTP::SendAnswers()
{
    if (answerOut || !boxAnswers.Waiting()) return;
    if (!apiClient || !loggedIn || !BoardAnswers()) {
        boxAnswers.WaitingNotSent(
            loggedIn ? tr("the board does not answer") : tr("there is no session with the board"), callsMade);
        return;
    }
    const QByteArray lines = boxAnswers.Send();
    if (lines.isEmpty()) return;
    // Beside the queue, as Pause and Resume: the firmware takes it at any
    // time, and its macro waits for it.
    answerOut
        = apiClient->call(QStringLiteral("estop"), { { QStringLiteral("gcode"), QString::fromUtf8(lines) } });
}

namespace {

// What became of a request carrying answers to the firmware's boxes: an
// answer it gave without taking them (busy, its input full), or a request
// of which no byte left, provably did not take them; a lost or late answer,
// or an error status, may have.
FirmwareBoxAnswers::Fate AnswerFate(const WebAPI::RequestHandle& h)
{
    const bool answered = !RequestFailed(h);
    if (answered && !NotTaken(h)) return FirmwareBoxAnswers::Fate::Taken;
    if (answered || (h.failed() && !h.mayHaveReachedPeer())) return FirmwareBoxAnswers::Fate::NotTaken;
    return FirmwareBoxAnswers::Fate::Unknown;
}

} // namespace

void Protocol_Flavor_RRF_HTTP::OnAnswerFinished(bool sendAgain)
{
    if (!answerOut || !answerOut->isFinished()) return;
    const WebAPI::RequestHandle h = *answerOut;
    answerOut.reset();
    const bool answered = !RequestFailed(h);
    const QString why = answered ? NotTakenText(h) : FailureText(h);
    if (boxAnswers.Ended(AnswerFate(h), why, callsMade) && sendAgain) SendAnswers();
}

QList<FirmwareBoxAnswers::Answer> Protocol_Flavor_RRF_HTTP::TakeAnswers(bool waitForOut)
{
    while (waitForOut && answerOut) {
        WebAPI::RequestHandle out = *answerOut;
        WaitNow(out);
        // Its end may have been taken while waiting, and another attempt be out.
        if (answerOut && *answerOut == out) OnAnswerFinished(false);
    }
    return boxAnswers.TakeWaiting();
}

bool Protocol_Flavor_RRF_HTTP::SendControl(const QByteArray& control, bool waitForAnswer, bool* uncertain)
{
    const QList<FirmwareBoxAnswers::Answer> answers = TakeAnswers(waitForAnswer);
    // One request: the board takes its lines in order.
    QByteArray batch;
    for (const FirmwareBoxAnswers::Answer& a : answers)
        batch += a.line + '\n';
    batch += control;
    bool unsure = false;
    const bool ok = SendGCodeNow(QStringLiteral("estop"), batch, NowAttempts, &unsure);
    if (uncertain) *uncertain = unsure;
    boxAnswers.CarriedEnded(answers,
        ok           ? FirmwareBoxAnswers::Fate::Taken
            : unsure ? FirmwareBoxAnswers::Fate::Unknown
                     : FirmwareBoxAnswers::Fate::NotTaken,
        nowFailure, callsMade);
    return ok;
}

// --- The state machine ----------------------------------------------------

void Protocol_Flavor_RRF_HTTP::onTransportReady()
{
    Report(MsgCode_Info, QStringLiteral("Connecting..."));
    enter_state(Disconnected);
}

void Protocol_Flavor_RRF_HTTP::enter_state(int s)
{
    pollTimer.stop();
    state = s;
    int interval = -1;
    switch (s) {
    case Disconnected:
        interval = connectDelayMs;
        break;
    case AuthRetryWait:
        interval = authRetryMs;
        break;
    case SessionEstablished:
        interval = sessionDelayMs;
        break;
    case Idle:
        interval = idlePollMs;
        break;
    case GCodeRetryWait:
        interval = gcodeRetryMs;
        break;
    default:
        break;
    }
    if (interval >= 0) {
        timedState = s;
        pollTimer.start(interval);
    } else {
        timedState = 0;
    }
    switch (s) {
    case Disconnected:
        lastUpTime = 0;
        loggedIn = false;
        EndSequence(false, false);
        firmwareStatus = QStringLiteral("disconnected");
        break;
    case Authenticating:
        request_auth();
        break;
    case ReadStaticFromStart:
        staticKeyIndex = 0;
        objectModel = QJsonObject();
        request_static_model();
        break;
    case ReadStaticNext:
        request_static_model();
        break;
    case SessionEstablished:
        loggedIn = true;
        break;
    case Idle:
        IdleDispatch();
        break;
    case Uploading:
        StartPendingUpload();
        break;
    case SendingGCode:
        send_next_gcode();
        break;
    case ReadingSeqs:
        request_seqs(RepliesAfterBatch);
        break;
    case RepliesAfterBatch:
        request_replies(SendingGCode, 0);
        break;
    case PollingLive:
        request_live();
        break;
    case ReadingMove:
        request_movestate(Idle);
        break;
    case ReadingJob:
        request_jobstate(Idle);
        break;
    case ReadingState:
        request_state(Idle);
        break;
    case ReadingReplies:
    case ReadingRepliesFirst:
        request_replies(stateAfterReplies, 0);
        break;
    case Restart:
        gcodeQueue.clear();
        enter_state(Disconnected);
        break;
    default:
        break;
    }
}

void Protocol_Flavor_RRF_HTTP::IdleDispatch()
{
    if (sequenceActive && ServiceSequence()) return;
    if (!gcodeQueue.isEmpty() && !queueHeld)
        enter_state(SendingGCode);
    else if (!pendingUpload.path.isEmpty() && !sequenceActive)
        enter_state(Uploading);
    else if (pendingSeq[SeqJob] > 0)
        enter_state(ReadingJob);
    else if (pendingSeq[SeqMove] > 0)
        enter_state(ReadingMove);
    else if (pendingSeq[SeqState] > 0)
        enter_state(ReadingState);
}

void Protocol_Flavor_RRF_HTTP::OnTimer()
{
    switch (timedState) {
    case Disconnected:
    case AuthRetryWait:
        resumeState = SessionEstablished;
        enter_state(Authenticating);
        break;
    case SessionEstablished:
        if (homeOnConnect) {
            const QByteArray home = HomeCommand();
            if (!home.trimmed().isEmpty()) QueueGCode(home);
        }
        enter_state(ReadStaticFromStart);
        break;
    case Idle:
        enter_state(PollingLive);
        break;
    case GCodeRetryWait:
        if (++retryCount <= GCodeRetries) {
            enter_state(SendingGCode);
        } else {
            retryCount = 0;
            Report(MsgCode_Error,
                tr("Failed to send command after %1 retries, restarting connection.").arg(GCodeRetries));
            ReportNotSent(gcodeQueue);
            enter_state(Restart);
        }
        break;
    default:
        break;
    }
}

void Protocol_Flavor_RRF_HTTP::Call(const QString& endpoint, const QVariantMap& params,
    std::function<void(const WebAPI::RequestHandle&)> then, const QByteArray& payload)
{
    if (!apiClient) return;
    ++callsMade;
    currentCallback = std::move(then);
    currentRequest
        = payload.isNull() ? apiClient->call(endpoint, params) : apiClient->call(endpoint, params, payload);
    // An upload takes as long as its file does.
    if (payload.isNull()) answerWatch.start(qMax(overdueMs, OverdueAnswers * answerTimeMs.load()));
}

void Protocol_Flavor_RRF_HTTP::OnAnswerOverdue()
{
    if (!currentRequest || currentRequest->isFinished()) return;
    // Counted from when the request went out, not from when it was asked
    // for: one that waits behind another is not the board's delay.
    const qint64 limit = qMax(overdueMs, OverdueAnswers * answerTimeMs.load());
    const qint64 out = currentRequest->requestTimeMs() + currentRequest->responseTimeMs();
    if (out < limit) {
        answerWatch.start(int(qMax<qint64>(10, limit - out)));
        return;
    }
    const bool was = BoardAnswers();
    answerOverdue = true;
    if (was) BoardGone(true);
}

void Protocol_Flavor_RRF_HTTP::BoardGone(bool holdsRequest)
{
    if (!loggedIn) return;
    Report(MsgCode_Error, tr("The board does not answer: it takes no commands until it does."));
    // Requests that fail (refused, timed out) leave the queue to the
    // batch's own retries, which end within seconds. A board that holds a
    // request would run what waits behind it whenever it wakes: that is
    // dropped and named. The batch out stays at the queue's front until its
    // answer (or its failure) says what became of it.
    if (!holdsRequest) return;
    EndSequence(false, false);
    const qsizetype out = qMin<qsizetype>(linesOut, gcodeQueue.size());
    ReportNotSent(gcodeQueue.mid(out));
    gcodeQueue.erase(gcodeQueue.begin() + out, gcodeQueue.end());
}

void Protocol_Flavor_RRF_HTTP::OnRequestFinished(const WebAPI::RequestHandle&)
{
    // Handles carry no identity of their own; a request of ours that has
    // finished is the one announced now or one announced a moment later,
    // and its handler runs once either way.
    if (uploadRequest && uploadRequest->isFinished()) UpdateUploadProgress();
    if (answerOut && answerOut->isFinished()) OnAnswerFinished(true);
    if (!currentRequest || !currentRequest->isFinished()) return;
    timedState = 0;
    answerWatch.stop();
    const WebAPI::RequestHandle finished = *currentRequest;
    const std::function<void(const WebAPI::RequestHandle&)> handler = std::move(currentCallback);
    currentCallback = nullptr;
    currentRequest.reset();
    if (finished.failed()) {
        const bool was = BoardAnswers();
        if (unansweredRequests < UnansweredLimit) ++unansweredRequests;
        if (was && !BoardAnswers()) BoardGone(false);
    } else {
        if (!BoardAnswers() && loggedIn) Report(MsgCode_Info, tr("The board answers again."));
        unansweredRequests = 0;
        answerOverdue = false;
        // The slowest of the last answers: a board answers a quick read at
        // once and a command in seconds, and what waits for it must allow
        // for the slow ones.
        recentAnswerMs[recentAnswers++ % RecentAnswerCount]
            = int(qMin<qint64>(finished.requestTimeMs() + finished.responseTimeMs(), 60000));
        answerTimeMs.store(*std::max_element(std::begin(recentAnswerMs), std::end(recentAnswerMs)));
    }
    if (handler) handler(finished);
}

bool Protocol_Flavor_RRF_HTTP::CheckSessionExpired(const WebAPI::RequestHandle& h)
{
    if (h.response().httpStatus != 401) return false;
    resumeState = state;
    enter_state(Authenticating);
    return true;
}

bool Protocol_Flavor_RRF_HTTP::IsUnavailableReply(const WebAPI::RequestHandle& h)
{
    return h.response().httpStatus == 503;
}

void Protocol_Flavor_RRF_HTTP::request_auth()
{
    Call(QStringLiteral("connect"), { { QStringLiteral("password"), password } },
        [this](const WebAPI::RequestHandle& h) {
            if (h.failed()) {
                enter_state(AuthRetryWait);
                return;
            }
            if (IsUnavailableReply(h)) {
                stateAfterReplies = Disconnected;
                enter_state(ReadingRepliesFirst);
                return;
            }
            const int err = RequestFailed(h) ? -1 : h.value(QStringLiteral("err"), -1).toInt();
            switch (err) {
            case 0: {
                const QString sessionKey = h.value(QStringLiteral("sessionKey")).toString();
                const int timeout = h.value(QStringLiteral("sessionTimeout"), 8000).toInt();
                Report(MsgCode_Ack, tr("Session opened (time-out %1 s)").arg(timeout / 1000));
                if (!sessionKey.isEmpty()) {
                    clientDefaults.insert(QStringLiteral("sessionKey"), sessionKey);
                    apiClient->setDefaultParams(clientDefaults);
                }
                loggedIn = true;
                lastSeq[SeqReply] = -1;
                enter_state(resumeState);
                break;
            }
            case 1:
                Report(MsgCode_Error, QStringLiteral("Invalid password"));
                enter_state(AuthRetryWait);
                break;
            case 2:
                Report(MsgCode_Error, QStringLiteral("No more sessions available"));
                enter_state(AuthRetryWait);
                break;
            default:
                // Not an answer the firmware documents: a failed attempt.
                Report(MsgCode_Error, tr("The board refused the connection (error %1).").arg(err));
                enter_state(AuthRetryWait);
                break;
            }
        });
}

void Protocol_Flavor_RRF_HTTP::request_static_model()
{
    const QString name = StaticKeys().value(staticKeyIndex);
    Call(QStringLiteral("model"),
        { { QStringLiteral("key"), name }, { QStringLiteral("flags"), QStringLiteral("d99vno") } },
        [this, name](const WebAPI::RequestHandle& h) {
            if (CheckSessionExpired(h)) return;
            // A busy board is asked for the same key again, like a failed one.
            if (RequestFailed(h) || IsUnavailableReply(h)) {
                enter_state(ReadStaticNext);
                return;
            }
            const QJsonDocument doc = h.response().json;
            if (doc.isObject() && doc.object().contains(QLatin1String("result")))
                objectModel.insert(name, doc.object().value(QLatin1String("result")));
            ++staticKeyIndex;
            if (staticKeyIndex >= StaticKeys().size()) {
                ReadStaticModel();
                enter_state(Idle);
            } else {
                enter_state(ReadStaticNext);
            }
        });
}

void Protocol_Flavor_RRF_HTTP::request_live()
{
    // Asked after the board took a sequence's line, it tells how that line went.
    const bool afterLine = sequenceActive && sequenceStep == SequenceStep::Taken;
    const quint64 serial = callsMade + 1;
    Call(QStringLiteral("model"), { { QStringLiteral("flags"), QStringLiteral("d99fn") } },
        [this, afterLine, serial](const WebAPI::RequestHandle& h) {
            if (CheckSessionExpired(h)) return;
            const QJsonDocument doc = RequestFailed(h) ? QJsonDocument() : h.response().json;
            if (!doc.isObject()) {
                enter_state(Idle);
                return;
            }
            if (doc.object().contains(QLatin1String("result"))) {
                const QJsonObject live = doc.object().value(QLatin1String("result")).toObject();
                MergeModel(objectModel, live);
                if (live.value(QLatin1String("state")).isObject()) {
                    const qint64 up = live.value(QLatin1String("state"))
                                          .toObject()
                                          .value(QLatin1String("upTime"))
                                          .toInteger(0);
                    if (up < lastUpTime) {
                        Report(MsgCode_Error, QStringLiteral("Firmware reboot detected. Reconnecting..."));
                        // The firmware counts its sequence numbers afresh.
                        for (int& n : lastSeq)
                            n = -1;
                        for (int& n : pendingSeq)
                            n = 0;
                        lastMessageBoxSeq = -1;
                        // Its boxes are new: nothing answers them, nor
                        // waits on an answer to one before.
                        boxAnswers.Clear();
                        enter_state(Disconnected);
                        return;
                    }
                    lastUpTime = up;
                    ReadState(objectModel.value(QLatin1String("state")).toObject());
                    StatusRead(serial);
                }
                if (live.value(QLatin1String("seqs")).isObject())
                    TrackSeqs(live.value(QLatin1String("seqs")).toObject());
                const QJsonObject move = objectModel.value(QLatin1String("move")).toObject();
                if (live.contains(QLatin1String("move")) && move.contains(QLatin1String("axes")))
                    ReadAxes(move.value(QLatin1String("axes")).toArray());
                if (live.contains(QLatin1String("job")) && objectModel.value(QLatin1String("job")).isObject())
                    ReadJob(objectModel.value(QLatin1String("job")).toObject());
                if (afterLine && sequenceActive && sequenceStep == SequenceStep::Taken) sequencePolled = true;
            }
            if (pendingSeq[SeqReply] > 0) {
                stateAfterReplies = Idle;
                enter_state(ReadingRepliesFirst);
            } else {
                enter_state(Idle);
            }
        });
}

void Protocol_Flavor_RRF_HTTP::request_section(const QString& name, int section, int next)
{
    const quint64 serial = callsMade + 1;
    Call(QStringLiteral("model"),
        { { QStringLiteral("key"), name }, { QStringLiteral("flags"), QStringLiteral("d99vno") } },
        [this, name, section, next, serial](const WebAPI::RequestHandle& h) {
            if (CheckSessionExpired(h)) return;
            const bool ok = !RequestFailed(h) && !IsUnavailableReply(h);
            const QJsonDocument doc = h.response().json;
            if (ok && doc.isObject()) {
                const QJsonValue value = doc.object().value(QLatin1String("result"));
                MergeModel(objectModel, QJsonObject { { name, value } });
                if (section == SeqMove)
                    ReadAxes(objectModel.value(QLatin1String("move"))
                                 .toObject()
                                 .value(QLatin1String("axes"))
                                 .toArray());
                else if (section == SeqJob)
                    ReadJob(value.toObject());
                else {
                    ReadState(value.toObject());
                    StatusRead(serial);
                }
                pendingSeq[section] = 0;
            }
            if (ok && section == SeqMove) pendingSeq[SeqMove] = 0;
            enter_state(next);
        });
}

void Protocol_Flavor_RRF_HTTP::request_movestate(int next)
{
    request_section(QStringLiteral("move"), SeqMove, next);
}

void Protocol_Flavor_RRF_HTTP::request_jobstate(int next)
{
    request_section(QStringLiteral("job"), SeqJob, next);
}

void Protocol_Flavor_RRF_HTTP::request_state(int next)
{
    request_section(QStringLiteral("state"), SeqState, next);
}

void Protocol_Flavor_RRF_HTTP::request_seqs(int next)
{
    Call(QStringLiteral("poll_seqs"), {}, [this, next](const WebAPI::RequestHandle& h) {
        if (CheckSessionExpired(h)) return;
        const QJsonDocument doc = RequestFailed(h) ? QJsonDocument() : h.response().json;
        if (doc.isObject()) {
            const QJsonObject seqs = doc.object().value(QLatin1String("result")).toObject();
            MergeModel(objectModel, QJsonObject { { QStringLiteral("seqs"), seqs } });
            TrackSeqs(seqs);
        }
        enter_state(next);
    });
}

void Protocol_Flavor_RRF_HTTP::request_replies(int next, int)
{
    Call(QStringLiteral("reply"), {}, [this, next](const WebAPI::RequestHandle& h) {
        if (CheckSessionExpired(h)) return;
        const QString text = RequestFailed(h) ? QString() : h.value(QStringLiteral("_text")).toString();
        if (!text.isEmpty()) {
            for (QString line : text.split(QLatin1Char('\n'))) {
                if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
                if (line.isEmpty()) continue;
                const bool error = line.startsWith(QLatin1String("Error:"));
                const bool bad = error || line.startsWith(QLatin1String("Warning:"));
                // Read since a sequence's line went out, an error is that line's.
                if (error && sequenceActive
                    && (sequenceStep == SequenceStep::Taken
                        || (sequenceStep == SequenceStep::Queued && sequenceSent)))
                    sequenceError = true;
                Report(bad ? 1 : 0, line);
            }
        }
        pendingSeq[SeqReply] = 0;
        enter_state(next);
    });
}

void Protocol_Flavor_RRF_HTTP::send_next_gcode()
{
    if (gcodeQueue.isEmpty() || queueHeld) {
        enter_state(Idle);
        return;
    }
    // Whole lines that fit the board's free input; an empty batch still
    // goes out to learn the space.
    QByteArray batch;
    int space = bufferSpace;
    int lines = 0;
    for (const QByteArray& line : std::as_const(gcodeQueue)) {
        if (line.size() + 1 >= space) break;
        batch += line;
        batch += '\n';
        space -= int(line.size()) + 1;
        ++lines;
    }
    batchLines = lines;
    batchBytes = int(batch.size());
    linesOut = lines;
    if (currentCallback) qDebug().noquote() << "[WebAPI_RRF] warning query already in progress";
    const QList<QByteArray> sent = gcodeQueue.mid(0, lines);
    if (sequenceActive && sequenceStep == SequenceStep::Queued
        && sent.contains(sequenceLines.value(sequenceNext - 1)))
        sequenceSent = true;
    Call(QStringLiteral("gcode"), { { QStringLiteral("gcode"), QString::fromUtf8(batch) } },
        [this, sent](const WebAPI::RequestHandle& h) {
            linesOut = 0;
            if (CheckSessionExpired(h)) return;
            if (RequestFailed(h)) {
                // Only a request that never reached the board, or a batch
                // without lines, goes again: the board may have run one
                // whose answer was lost, or that it answered with an error.
                if (sent.isEmpty() || (h.failed() && !h.mayHaveReachedPeer())) {
                    qDebug().noquote() << "[WebAPI_RRF] G-code call did not reach the board; it goes again";
                    if (showAllCommands) Report(MsgCode_Error, tr("Command failed, retrying."));
                    RetryBatch(sent);
                    return;
                }
                retryCount = 0;
                StopAfterUncertainBatch(sent, FailureText(h));
                return;
            }
            retryCount = 0;
            // Answered before the board took the batch.
            if (IsUnavailableReply(h)) {
                RetryBatch(sent);
                return;
            }
            const int err = h.value(QStringLiteral("err"), -1).toInt();
            const QVariant space = h.value(QStringLiteral("bufferSpace"));
            if (err == 1) {
                bufferSpace = 0;
            } else {
                // A Stop may have emptied the queue while the batch was out;
                // only the lines sent are taken off its front.
                for (const QByteArray& line : sent) {
                    if (gcodeQueue.isEmpty() || gcodeQueue.first() != line) break;
                    gcodeQueue.removeFirst();
                    if (sequenceActive && sequenceStep == SequenceStep::Queued
                        && line == sequenceLines.value(sequenceNext - 1)) {
                        sequenceStep = SequenceStep::Taken;
                        sequencePollAsked = sequencePolled = false;
                    }
                    if (showAllCommands && msgCallback) msgCallback->PostBytes(MsgCode_CommandEcho, line);
                }
                if (space.isValid() && space.toInt() >= 0)
                    bufferSpace = space.toInt();
                else
                    bufferSpace = qMax(0, bufferSpace - batchBytes);
            }
            enter_state(ReadingSeqs);
        });
}

void Protocol_Flavor_RRF_HTTP::RetryBatch(const QList<QByteArray>& sent)
{
    // The sequence's line never got there: a call-off may take it back
    // now, and one that came meanwhile keeps it from going at all.
    if (sequenceActive && sequenceStep == SequenceStep::Queued && sequenceSent
        && sent.contains(sequenceLines.value(sequenceNext - 1))) {
        sequenceSent = false;
        if (sequenceLinesTaken.load() < 0) {
            gcodeQueue.removeOne(sequenceLines.value(sequenceNext - 1));
            sequenceStep = SequenceStep::None;
        }
    }
    enter_state(GCodeRetryWait);
}

void Protocol_Flavor_RRF_HTTP::ReportNotSent(const QList<QByteArray>& lines)
{
    if (lines.isEmpty()) return;
    Report(MsgCode_NotSent, tr("Not sent: %1. Send again what is still wanted.").arg(LineList(lines)));
}

void Protocol_Flavor_RRF_HTTP::StopAfterUncertainBatch(const QList<QByteArray>& sent, const QString& why)
{
    qDebug().noquote() << "[WebAPI_RRF] G-code call may have reached the board:" << why
                       << "- it is not sent again";
    Report(MsgCode_Error,
        tr("The board did not answer the G-code sent (%1); it may or may not have run: %2. Nothing is sent "
           "again: check the machine before you go on.")
            .arg(why, LineList(sent)));
    // What went out is out; what waited behind it waits for the user.
    QList<QByteArray> rest = gcodeQueue;
    for (const QByteArray& line : sent) {
        if (rest.isEmpty() || rest.first() != line) break;
        rest.removeFirst();
    }
    gcodeQueue.clear();
    ReportNotSent(rest);
    // The board's state after it, as for a batch it answered; a sequence
    // ends here, its line counted neither as done nor as refused.
    EndSequence(false, false);
    enter_state(ReadingSeqs);
}

void Protocol_Flavor_RRF_HTTP::request_upload(
    const QString& path, QByteArray& data, std::function<void(bool)> done)
{
    Report(MsgCode_Info, QStringLiteral("Uploading %1 bytes to %2").arg(data.size()).arg(path));
    const QString time = QDateTime::currentDateTime().toString(Qt::ISODate);
    // An empty file is still a body: the payload must not be a null array.
    const QByteArray payload = data.isNull() ? QByteArray("") : data;
    Call(
        QStringLiteral("upload"), { { QStringLiteral("name"), path }, { QStringLiteral("time"), time } },
        [this, done](const WebAPI::RequestHandle& h) {
            if (CheckSessionExpired(h)) return;
            const bool ok = !RequestFailed(h) && !IsUnavailableReply(h)
                && h.value(QStringLiteral("err"), -1).toInt() == 0;
            if (ok)
                qDebug().noquote() << "Upload complete: "
                                   << double(uploadStartTime.msecsTo(QDateTime::currentDateTime())) / 1000.0
                                   << "s, queued" << h.queueTimeMs() << "ms, request" << h.requestTimeMs()
                                   << "ms, response" << h.responseTimeMs() << "ms";
            if (done) done(ok);
        },
        payload);
    if (!currentRequest) return;
    uploadRequest = currentRequest;
    uploadProgress = 0.0f;
    uploadStartTime = QDateTime::currentDateTime();
    UpdateUploadProgress();
}
