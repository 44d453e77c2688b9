#pragma once

#include "core/AxisPosition.h"
#include "net/rest/BoundedRing.h"
#include "net/rest/RestCommand.h"
#include "net/rest/RestMachineSnapshot.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;
class RestMachine;
class RestServer;

// The one meeting point of the REST servers and the program. It lives on the
// GUI thread; the servers run on threads of their own and reach it three ways:
// - commands: a handler posts a command into one of two bounded rings and
//   answers at once; the bridge's consumer thread runs the commands one after
//   another on the GUI thread. Stops, pauses and resumes skip the rings: they
//   go straight into the GUI thread's event queue, which every event loop
//   serves (a message box's too), so a command that waits for the user never
//   holds them; a stop also drops the machine commands still queued;
// - queries: a handler runs a builder slot on the GUI thread and waits for it
//   (RunOnThreadOf);
// - notifications: while some server runs, a 500 ms poll builds the machine
//   state documents and emits the change signals, which the servers receive
//   queued.
// The window answers an import or open with fileImportCompleted.
class RestBridge : public QObject
{
    Q_OBJECT
public:
    static constexpr int SimpleRingSize = 64;
    static constexpr int CommandRingSize = 256;
    static constexpr int PollIntervalMs = 500;

    explicit RestBridge(QObject* parent = nullptr);
    // Commands still queued are dropped without running.
    ~RestBridge() override;

    // The machine the commands and the poll reach; none until set (then the
    // machine counts as absent). GUI thread.
    void setMachine(std::unique_ptr<RestMachine> machine);
    RestMachine* machine() const { return restMachine.get(); }

    // Any thread. Return once the command is queued; wait only while its ring is full.
    void postSimpleCommand(const RestSimpleCommand& command);
    void postCommand(const RestCommand& command);
    int queuedSimpleCommands() const { return simpleRing.count(); }
    int queuedCommands() const { return commandRing.count(); }

    // The machine as the last poll saw it; any thread.
    RestMachineSnapshot machineSnapshot() const;
    // The machine now; GUI thread.
    RestMachineSnapshot snapshotNow() const;

    // Each running server holds one retain; the poll runs while any is held.
    // The first retain polls at once; the last release empties the cached
    // documents, so that the next first poll emits all of them. GUI thread.
    void retainPolling();
    void releasePolling();
    bool isPolling() const { return pollTimerId != 0; }
    // A document goes out only when it changes: a server that starts while
    // others run is handed every current one (queued). GUI thread.
    void sendCurrentState(RestServer* server);

    // Runs one command now; GUI thread. The consumer calls these.
    void execute(const RestSimpleCommand& command);
    void execute(const RestCommand& command);

signals:
    void positionChanged(const QJsonObject& machine, const QJsonObject& workpiece);
    void settingsChanged(const QJsonObject& settings);
    void overridesChanged(const QJsonObject& overrides);
    void auxChanged(const QJsonObject& aux);
    void connectionChanged(const QJsonObject& connection);
    void jobChanged(const QJsonObject& job);
    void savedPositionsChanged(const QJsonArray& positions);
    // The window's answer to an import or open request; error is empty on success.
    void fileImportCompleted(bool success, const QString& error);
    // origin: one of the nine anchor names ("top-left" ... "bottom-right"),
    // empty for the centre.
    void importFileFromRest(
        const QString& filePath, bool groupShapes, const ToolPosition& position, const QString& origin);
    void openFileFromRest(const QString& filePath);
    void startJobFromRest();

public slots:
    // The project documents; GUI thread, read at the moment of the call.
    QJsonObject buildProject() const;
    QJsonObject buildLayers() const;
    QJsonObject buildCuts() const;
    // Empty for an index outside the operation list or an empty slot.
    QJsonObject buildCut(int index) const;
    QJsonObject buildMaterialLibrary() const;
    // Changes one operation as a client asked: validated member by member
    // (nothing applied on the first problem), then one undo step when
    // anything differs. The HTTP status, with the updated entry or the error
    // in result. GUI thread.
    int applyCutUpdate(int index, const QJsonObject& body, QJsonObject& result);

    void reportImportResult(bool success, const QString& error);
    // Builds the state documents and emits position and job always, the
    // others when they changed.
    void pollState();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void runConsumer();
    void clearCachedState();
    // Jog steps and speeds arrive in control-panel units.
    void jog(const RestCmd::Jog& command);
    void setUnits(const QString& units);
    bool connected() const;
    bool busy() const;
    bool withMachineControl() const;

    // Each queued command with the count of stops posted before it.
    template<typename Command> struct Queued
    {
        Command command;
        quint64 stops = 0;
    };
    // Whether a stop posted after the command was queued cancels it.
    bool cancelledByStop(quint64 stopsBefore) const { return stopsBefore != stopsPosted.load(); }
    // Runs a command that moves the machine only when the machine takes it now.
    template<typename Command> void executeChecked(const Command& command);

    BoundedRing<Queued<RestSimpleCommand>> simpleRing { SimpleRingSize };
    BoundedRing<Queued<RestCommand>> commandRing { CommandRingSize };
    std::atomic<quint64> stopsPosted { 0 };
    mutable QMutex snapshotMutex;
    RestMachineSnapshot polledSnapshot;
    // One token per queued command; the consumer sleeps on it.
    BoundedRing<char> wakeRing { SimpleRingSize + CommandRingSize };
    QThread* consumer = nullptr;
    std::atomic<bool> running { true };

    int pollTimerId = 0;
    int retainCount = 0;
    bool wasBusy = false;
    QJsonObject cachedSettings;
    QJsonObject cachedOverrides;
    QJsonObject cachedAux;
    QJsonObject cachedConnection;
    QJsonArray cachedSavedPositions;
    QJsonObject cachedMachinePosition;
    QJsonObject cachedWorkPosition;
    QJsonObject cachedJob;
    // An empty list is news too when none was sent yet.
    bool savedPositionsSent = false;

    std::unique_ptr<RestMachine> restMachine;
};
