#include "mainwindow/machine/WindowCommandPort.h"

#include "machine/LocalCommandPort.h"

#include <QHostAddress>
#include <QMetaObject>

namespace {

class ActionsHost : public CommandPortHost
{
public:
    explicit ActionsHost(const WindowCommandPort::Actions& actions)
        : actions(actions)
    {
    }

    bool CommandsBlocked() override { return actions.blocked && actions.blocked(); }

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
    Close();
    port = new LocalCommandPort(std::make_unique<ActionsHost>(actions), parent);
    if (port->Bind(QHostAddress(QHostAddress::LocalHost), number)) return true;
    // Another instance (or program) holds the port: this one runs without.
    Close();
    return false;
}

void WindowCommandPort::Close()
{
    delete port;
    port = nullptr;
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
