#include "mainwindow/machine/WindowCommandPort.h"

#include "app/HandOverServer.h"
#include "machine/LocalCommandPort.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// How often kept files look whether the window is free again.
constexpr int KeptLookMs = 100;

class ActionsHost : public CommandPortHost
{
public:
    ActionsHost(const WindowCommandPort::Actions& actions, const bool& openingHandOver)
        : actions(actions)
        , openingHandOver(openingHandOver)
    {
    }

    bool CommandsBlocked() override { return openingHandOver || (actions.blocked && actions.blocked()); }

    bool UserAllows(PortCommand command, const QString& path) override
    {
        return actions.allow && actions.allow(command, path);
    }

    bool StartRefused() override { return actions.startRefused && actions.startRefused(); }

    void OpenFile(const QString& path, bool isProject) override
    {
        if (actions.open) actions.open(path, isProject);
    }

    void ForceOpenFile(const QString& path) override
    {
        if (actions.forceOpen) actions.forceOpen(path);
    }

    void CloseAllWindows() override
    {
        if (actions.closeAllWindows) actions.closeAllWindows();
    }

    void QuitAtOnce() override
    {
        if (actions.quitAtOnce) actions.quitAtOnce();
    }

    bool StartCurrentJob() override { return actions.startCurrentJob && actions.startCurrentJob(); }

private:
    const WindowCommandPort::Actions& actions;
    const bool& openingHandOver;
};

} // namespace

WindowCommandPort::WindowCommandPort(Actions actions, QObject* parent)
    : actions(std::move(actions))
    , parent(parent)
{
}

WindowCommandPort::~WindowCommandPort()
{
    Close();
}

bool WindowCommandPort::Open(quint16 number)
{
    delete port;
    port = new LocalCommandPort(std::make_unique<ActionsHost>(actions, openingHandOver), parent);
    if (port->Bind(QHostAddress(QHostAddress::LocalHost), number)) return true;
    // Another instance (or program) holds the port: this one runs without.
    delete port;
    port = nullptr;
    return false;
}

bool WindowCommandPort::ListenForHandOver(const QString& socketPath)
{
    delete handOver;
    handOver = new HandOverServer(parent);
    // Kept while the window is busy: the second start is answered at once.
    handOver->canTake = [this] { return kept.size() < MaxKeptHandOvers; };
    handOver->take = [this](const QString& path) {
        kept << path;
        OpenKeptHandOvers();
    };
    if (handOver->Listen(socketPath)) return true;
    delete handOver;
    handOver = nullptr;
    return false;
}

void WindowCommandPort::Close()
{
    delete port;
    port = nullptr;
    delete handOver;
    handOver = nullptr;
    kept.clear();
    if (keptTimer) keptTimer->stop();
}

void WindowCommandPort::OpenKeptHandOvers()
{
    // One at a time: an open's questions run the event loop, and with it
    // this look again.
    while (!kept.isEmpty() && !openingHandOver && !(port && port->Handling())) {
        const QString path = kept.first();
        const auto open = [this, &path] { return actions.open && actions.open(path, OpensAsProject(path)); };
        const QScopedValueRollback<bool> opening(openingHandOver, true);
        const bool gaveWay = actions.giveWay && actions.giveWay([&] {
            kept.removeOne(path);
            return open();
        });
        if (!gaveWay) {
            if (actions.blocked && actions.blocked()) break;
            kept.removeOne(path);
            open();
        }
    }
    if (kept.isEmpty()) {
        if (keptTimer) keptTimer->stop();
        return;
    }
    if (!keptTimer) {
        keptTimer = std::make_unique<QTimer>();
        keptTimer->setInterval(KeptLookMs);
        QObject::connect(keptTimer.get(), &QTimer::timeout, [this] { OpenKeptHandOvers(); });
    }
    if (!keptTimer->isActive()) keptTimer->start();
}

void WindowCommandPort::ReadPending()
{
    if (port) port->ReadPending();
}

void WindowCommandPort::ReadPendingSoon()
{
    // Dropped with the port if it goes first.
    if (port) QMetaObject::invokeMethod(port, &LocalCommandPort::ReadPending, Qt::QueuedConnection);
}
