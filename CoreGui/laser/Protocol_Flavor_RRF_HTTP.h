#pragma once

#include "CoreGui/laser/FirmwareBoxAnswers.h"
#include "CoreGui/laser/Protocol_GCode_Custom.h"
#include "net/RequestHandle.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

class Connection_WebApi;

namespace WebAPI {
class ApiClient;
}

// RepRapFirmware controllers over their HTTP interface. One state machine on
// the GUI thread opens a session, reads the board's object model, polls it,
// sends queued G-code in batches that fit the board's input buffer, fetches
// the board's replies and uploads files; it has at most one request of its
// own in flight. Commands are not streamed: they wait in gcodeQueue until the
// machine, idle, sends them in order.
class Protocol_Flavor_RRF_HTTP : public Protocol_GCode_Custom
{
    Q_OBJECT
public:
    // The machine's states; the numbers are the ones the firmware tooling
    // of this flavour logs.
    enum State
    {
        Disconnected = 1,
        Authenticating = 2,
        AuthRetryWait = 3,
        ReadStaticFromStart = 4,
        ReadStaticNext = 5,
        SessionEstablished = 6,
        Idle = 7,
        Uploading = 8,
        SendingGCode = 9,
        GCodeRetryWait = 10,
        ReadingSeqs = 11,
        RepliesAfterBatch = 12,
        PollingLive = 13,
        ReadingMove = 14,
        ReadingJob = 15,
        ReadingState = 16,
        ReadingReplies = 17,
        ReadingRepliesFirst = 18,
        Restart = 19,
    };
    // Sections whose sequence numbers the machine follows.
    enum Section
    {
        SeqReply = 0,
        SeqState = 1,
        SeqMove = 2,
        SeqJob = 3
    };

    Protocol_Flavor_RRF_HTTP();
    ~Protocol_Flavor_RRF_HTTP() override;

    void SetDevice(UserDeviceDef* d) override;
    // Binds the web client (see NetworkFlavorClient) and the machine's
    // handlers; false without a client, or when the device description does
    // not load, which is reported. No G-code stream is started.
    bool Init() override;
    void Shutdown() override;
    bool IsGrblFamily() override { return false; }
    bool HasFirmwareSettings() override { return false; }
    bool CanReadSimSettings() override { return true; }
    bool UploadsWholeFile() override { return true; }
    bool HasStoredFiles() override { return true; }
    bool PostRealtimeCommand(const QByteArray&) override { return false; }
    bool SendCommandAndWait(const QByteArray&, int) override { return false; }
    // The command operations only queue; they refuse while an upload runs or
    // the firmware is neither idle nor halted. wait is ignored.
    bool SendRawCommand(const QByteArray& line, bool wait) override;
    bool SendCommandWithTimeout(const QByteArray& command, bool wait) override;
    bool SendCommandSequence(const QByteArray& program) override;
    // A sequence (Zero Z) goes one line at a time, each once the board took
    // the one before and a status poll after it found the board idle with
    // every reply read. A line counts as answered then, unless a reply read
    // since it went out was an error: the item ends refused there. The
    // protocol is busy until the item ends, so nothing else goes between.
    bool PostCommandSequence(const QByteArray& program) override;
    // A line not yet in any batch is taken back; one sent stays out, and the
    // item ends once its poll came.
    int CallOffSequence() override;
    // Queues "M32" for a file of gcodeFolder whatever the firmware is doing;
    // false for a name holding CR, LF or NUL.
    bool StartFile(const QByteArray& name) override;
    // Queues "M30" for a file of gcodeFolder; false as StartFile.
    bool DeleteFile(const QByteArray& name) override;
    // Lists the folder, then queues the removal of each file in order; false
    // when the list cannot be read or a removal is refused.
    bool DeleteAllFiles();
    // The board's files in the job folder (directories left out) as name and
    // size; false when the board did not answer with a list.
    bool ListFiles(QList<QPair<QByteArray, QByteArray>>& files);

    bool IsConnected() override { return loggedIn; }
    // A session whose board stopped answering is not ready: busy, and
    // commands are refused, until it answers again.
    bool ControllerAnswered() override { return loggedIn && BoardAnswers(); }
    // A session is a board that answered.
    bool ControllerHasAnswered() override { return loggedIn; }
    // The board's status for the dock: "Paused" while the queue is held.
    QString MachineState() override;
    bool IsBusy() override;
    bool IsIdle() override;
    bool IsPaused() override;
    // Progress 0..1, and the elapsed and remaining seconds, of the job the
    // board runs; otherwise the upload's progress.
    float GetJobProgress() override;
    float GetJobProgress2() override;
    float GetJobProgress3() override;
    // Pause and resume go out at once, beside the queue, and hold or release
    // the lines still queued; Stop cancels a running upload, or sends the
    // abort block and drops the queued lines. While the queue is held no
    // command is taken (each is refused, so none runs later in a batch).
    // When the board's answer is lost or late, its next status says what
    // it did: a Resume it took frees the queue, and a board still running
    // after a Stop is sent Stop again (five Stops at most).
    // Each goes on a request of its own, never behind another (an answer
    // to the firmware's box out, or another control). Answers to the
    // firmware's message boxes not yet out go in the same request, ahead of
    // the control; a Resume first waits for the one out. A Stop answers a
    // box still open as closing it would (mode 3 cancels), so that the
    // macro waiting on it ends before the Stop.
    bool Pause() override;
    bool Resume() override;
    bool Stop(int arg) override;
    bool GetPosition(float& x, float& y, float& z, bool& zValid, float& a, bool& aValid) override;
    // mode 1 queues the lines, mode 0 uploads and starts; 1 while the board
    // is busy or an upload runs, 2 for any other mode.
    int SendJob(const QByteArray& gcode, int unused, int mode) override;
    // Uploads under the project's job name (asked for when the project says
    // so) and starts it when start is set. 0 queued, 1 not now (cancelled,
    // or an upload is already waiting), 2 never.
    int UploadLaserFile(QByteArray& data, bool flag, bool start) override;
    // Speeds and accelerations of the board's X, Y and Z axes.
    bool ReadSimSettings(SimMotionLimits& limits) override;

    // Seconds since the running upload started; -1 when none runs.
    double SecondsSinceStart() const;
    // Every non-empty LF-separated line goes to the end of gcodeQueue (a CR
    // stays with its line); an idle machine starts sending.
    bool QueueGCode(const QByteArray& text);
    // Enclosed in double quotes, each double quote inside doubled.
    static QByteArray QuotePath(const QByteArray& path);
    bool IsMachineIdle() const;
    // Closes the message box, stops the state machine, logs out and shuts the
    // client down; apiClient keeps its value.
    void StopWebApi();

    // The device password: the device setting PasswordKey, kept protected
    // with the user's key; the application's default password when the
    // device has none. StorePassword is false (nothing stored) when it
    // cannot be protected.
    static constexpr const char* PasswordKey = "RRFPassword";
    static QString DevicePassword(const UserDeviceDef& device, QString* error = nullptr);
    static bool StorePassword(UserDeviceDef& device, const QString& password);

    // The state machine.
    void enter_state(int s);
    void OnTimer();
    void OnRequestFinished(const WebAPI::RequestHandle& handle);
    bool CheckSessionExpired(const WebAPI::RequestHandle& handle);
    static bool IsUnavailableReply(const WebAPI::RequestHandle& handle);
    void UpdateUploadProgress();
    // Calls endpoint with the line attempts times at most, waiting for each
    // while the GUI keeps handling events; true once the board took it.
    // uncertain, when given, is set when it gave up on an answer that was
    // lost or late: the board may or may not have run the line.
    bool SendGCodeNow(
        const QString& endpoint, const QByteArray& gcode, int attempts, bool* uncertain = nullptr);
    bool QueryAxesNow();

    // The object model.
    static void MergeModel(QJsonObject& target, const QJsonObject& patch);
    static void MergeModelArray(QJsonArray& target, const QJsonArray& patch);
    void TrackSeqs(const QJsonObject& seqs);
    void ReadState(const QJsonObject& state);
    void ReadAxes(const QJsonArray& axes);
    void ReadJob(const QJsonObject& job);
    void ReadStaticModel();

    // The web-API transport the device is attached through; null over TCP.
    Connection_WebApi* webApiConnection = nullptr;
    // The connection's client, or one of our own (a child) over plain TCP;
    // null until Init.
    WebAPI::ApiClient* apiClient = nullptr;
    static constexpr quint16 DevicePort = 80;
    // Tests point it at a stand-in on loopback.
    quint16 devicePort = DevicePort;
    // Tests load a stand-in description instead.
    QString descriptorPath = QStringLiteral(":/res/webapi/webapi_rrf_v1.json");
    QTimer pollTimer;
    std::optional<WebAPI::RequestHandle> currentRequest;
    std::function<void(const WebAPI::RequestHandle&)> currentCallback;
    QDateTime uploadStartTime;
    std::optional<WebAPI::RequestHandle> uploadRequest;
    float uploadProgress = 1.0f;
    QString firmwareStatus = QStringLiteral("unknown");
    // A session is established.
    bool loggedIn = false;
    QString password;
    double laserPwm = -1.0;
    qint64 lastUpTime = 0;
    int staticKeyIndex = 0;
    QJsonObject objectModel;
    int lastSeq[4] = { -1, -1, -1, -1 };
    int pendingSeq[4] = { 0, 0, 0, 0 };
    int lastMessageBoxSeq = -1;
    // The "seq" of the box the board shows by its last status; -1 for none.
    int boardMessageBoxSeq = -1;
    // The firmware's message box on screen; a widget made by the installed
    // maker, reached through its slots so that this class stays free of
    // widgets. shownBox is what the board said of it.
    QPointer<QObject> messageBox;
    QJsonObject shownBox;
    // The user's answers to the firmware's message boxes, and the request
    // of answers out (beside the queue, held or not, ahead of any control).
    FirmwareBoxAnswers boxAnswers;
    std::optional<WebAPI::RequestHandle> answerOut;
    QString jobFolder = QStringLiteral("0:/gcodes");
    QString gcodeFolder = QStringLiteral("0:/gcodes/");
    QString defaultExtension = QStringLiteral("gc");
    QList<QByteArray> gcodeQueue;
    // Set by Pause, cleared by Resume: queued lines wait meanwhile.
    bool queueHeld = false;
    // Requests of the state machine in a row that got no answer at all
    // (refused, timed out, the link lost); from UnansweredLimit on the
    // board counts as gone. So does a board that leaves one request out
    // longer than the longer of OverdueMs and OverdueAnswers of its usual
    // answer times, without waiting for the request's own time-out.
    int unansweredRequests = 0;
    static constexpr int UnansweredLimit = 3;
    bool answerOverdue = false;
    // The answer times of the state machine's last requests.
    static constexpr int RecentAnswerCount = 8;
    int recentAnswerMs[RecentAnswerCount] = {};
    unsigned recentAnswers = 0;
    int overdueMs = 3000;
    static constexpr int OverdueAnswers = 3;
    QTimer answerWatch;
    bool BoardAnswers() const { return unansweredRequests < UnansweredLimit && !answerOverdue; }
    // A Pause, Resume or Stop whose answer was lost or late, to be judged
    // by the first status the board gives after it.
    enum class Control
    {
        None,
        Pause,
        Resume,
        Stop
    };
    Control unconfirmed = Control::None;
    int stopsSent = 0;
    int stopArg = 0;
    int busyReadsAfterStop = 0;
    // Why the last SendGCodeNow did not get its line taken.
    QString nowFailure;
    // A board busy this many status reads after a Stop whose answer was
    // lost runs something other than its stop macro.
    static constexpr int BusyReadsBeforeStopAgain = 6;
    int bufferSpace = 0;
    int state = Disconnected;
    int timedState = Disconnected;
    int resumeState = SessionEstablished;
    int stateAfterReplies = Disconnected;
    int retryCount = 0;
    struct PendingUpload
    {
        QString path;
        QByteArray data;
        std::function<void(bool)> done;
    } pendingUpload;
    float jobProgress = 0.0f;
    float jobElapsed = 0.0f;
    float jobRemaining = 0.0f;
    // The sequence posted: its lines, the next to take, and where the line
    // taken last stands.
    enum class SequenceStep
    {
        None, // nothing out: the next line goes, or the item ends
        Queued, // in gcodeQueue, the board has not taken it yet
        Taken // the board took it; its status poll is awaited
    };
    bool sequenceActive = false;
    QList<QByteArray> sequenceLines;
    int sequenceNext = 0;
    SequenceStep sequenceStep = SequenceStep::None;
    // The queued line went out in a batch (whose reply may have been lost).
    bool sequenceSent = false;
    // A status poll asked after the board took the line has come back.
    bool sequencePollAsked = false, sequencePolled = false;
    // An error reply was read since the line went out.
    bool sequenceError = false;

    // The intervals the state machine waits (ms); tests shorten them.
    int connectDelayMs = 100;
    int authRetryMs = 5000;
    int sessionDelayMs = 100;
    int idlePollMs = 500;
    int gcodeRetryMs = 250;
    static constexpr int GCodeRetries = 10;
    static constexpr int NowAttempts = 5;
    // Static object-model keys, read one per request in this order.
    static const QStringList& StaticKeys();

signals:
    void updateMessageBox(const QJsonValue& message);

public slots:
    void onTransportReady();
    void onMessageBox(const QJsonValue& message);

private:
    bool MayCommand() const;
    void ShowMessageBox(const QJsonObject& box, const QString& note);
    // Sends what the user answered, unless a request of answers is out.
    void SendAnswers();
    void OnAnswerFinished(bool sendAgain);
    // Waits for the request of answers out, if any, and takes what waits
    // (or goes again): the lines to send ahead of a control.
    QList<FirmwareBoxAnswers::Answer> TakeAnswers(bool waitForOut);
    // At once, beside the queue, with the answers waiting ahead of it.
    bool SendControl(const QByteArray& control, bool waitForAnswer, bool* uncertain);
    void Report(int code, const QString& text);
    void Call(const QString& endpoint, const QVariantMap& params,
        std::function<void(const WebAPI::RequestHandle&)> then, const QByteArray& payload = QByteArray());
    bool WaitNow(WebAPI::RequestHandle& request);
    void CloseMessageBox();
    void IdleDispatch();
    void request_auth();
    void request_static_model();
    void request_live();
    void request_seqs(int next);
    void request_movestate(int next);
    void request_jobstate(int next);
    void request_state(int next);
    void request_section(const QString& key, int section, int next);
    void request_replies(int next, int unused);
    void request_upload(const QString& path, QByteArray& data, std::function<void(bool)> done);
    void send_next_gcode();
    // A batch the board may have run got no usable answer: nothing is sent
    // again; the queue is dropped and the console told what may have run
    // and what was not sent.
    void StopAfterUncertainBatch(const QList<QByteArray>& sent, const QString& why);
    void ReportNotSent(const QList<QByteArray>& lines);
    // The board stopped answering; one that holds a request unanswered has
    // the lines that wait behind it (none of them out) dropped and named,
    // so none runs when it wakes.
    void BoardGone(bool holdsRequest);
    void OnAnswerOverdue();
    bool SendStop();
    // The state read by request number serial; acts on a control whose
    // answer was lost once a status read after it came.
    void StatusRead(quint64 serial);
    void ConfirmControl();
    void AwaitStatus(Control control);
    // A batch that provably did not reach the board goes again, unless it
    // holds a sequence's line called off meanwhile.
    void RetryBatch(const QList<QByteArray>& sent);
    // Moves the sequence on from the Idle state; true when it entered
    // another state.
    bool ServiceSequence();
    void EndSequence(bool ok, bool refused);
    void StartPendingUpload();
    int JobSign() const { return negativeWorkspace ? -1 : 1; }

    QVariantMap clientDefaults;
    int batchLines = 0;
    int batchBytes = 0;
    // The lines of the batch in flight, at the queue's front.
    int linesOut = 0;
    // Requests the state machine made; the one whose status a control
    // waits for was made after confirmFrom.
    quint64 callsMade = 0;
    quint64 confirmFrom = 0;
    bool statusAfterControl = false;
};
