#include "mainwindow/machine/WindowCommandPort.h"

#include "app/HandOverServer.h"
#include "machine/LocalCommandPort.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QScopedValueRollback>

namespace {

class ActionsHost : public CommandPortHost
{
public:
    ActionsHost(const WindowCommandPort::Actions& actions, const bool& openingHandOver)
        : actions(actions)
        , openingHandOver(openingHandOver)
    {
    }

    bool CommandsBlocked() override { return openingHandOver || (actions.blocked && actions.blocked()); }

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
    handOver->canTake = [this] { return !Busy(); };
    handOver->take = [this](const QString& path) {
        // Its questions run the event loop: commands and other hand-overs
        // are refused until it is open.
        const QScopedValueRollback<bool> opening(openingHandOver, true);
        if (actions.open) actions.open(path, OpensAsProject(path));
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
}

bool WindowCommandPort::Busy() const
{
    return openingHandOver || (port && port->Handling()) || (actions.blocked && actions.blocked());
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
