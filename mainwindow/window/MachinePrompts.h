#pragma once

#include <QCoreApplication>
#include <QString>

class Preferences;
class QWidget;
class UserDeviceDef;

// What the tick's prompts need of the window that queues them.
class MachinePromptsHost
{
public:
    virtual ~MachinePromptsHost() = default;

    // The window the boxes stand over; the preferences record, null while
    // there is none.
    virtual QWidget* PromptParent() = 0;
    virtual Preferences* PromptPreferences() = 0;

    // The port chosen in the job panel's port list; empty when there is none.
    virtual QString SelectedPort() = 0;
    // The current device closed and connected again, on port (empty: the
    // device's own connection).
    virtual void ReconnectDevice(UserDeviceDef* device, const QString& port) = 0;

    virtual void OpenDocTopic(const QString& key) = 0;
    virtual void ShowAlarm2Help() = 0;
};

// The questions the tick queues while a device talks: the answer to a
// paused job, the device-size mismatch and the connection-lost help.
class MachinePrompts
{
    // The texts keep the window's translation context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    explicit MachinePrompts(MachinePromptsHost& host)
        : host(host)
    {
    }

    // The texts kept when the prompt was queued: the newest pause the
    // controller asked about, and the port or address of the lost link (the
    // link may be gone when the help asks), taken by the next help.
    void SetPendingStatus(const QString& text) { pendingStatus = text; }
    void KeepLostLinkName(const QString& name) { lostLinkName = name; }

    // The paused job's question (Continue, Skip Tool Change on its first
    // pause, Abort confirmed); the answer goes to the stream thread. False
    // when the job was aborted.
    bool ShowMachineStatus();
    // Asked once per device chosen, while the G-code protocol reports a
    // travel other than the device's working size.
    void ShowSizeMismatch();
    // A device change: the next size mismatch is asked about again.
    void ForgetSizeMismatchQuestion() { sizeMismatchAskedFor = nullptr; }
    void ShowConnectionLostHelp();
    void ShowAlarm2Help() { host.ShowAlarm2Help(); }

private:
    MachinePromptsHost& host;
    QString pendingStatus;
    QString lostLinkName;
    // The device the size-mismatch question was asked for: once per device
    // chosen, not on every reconnect.
    const UserDeviceDef* sizeMismatchAskedFor = nullptr;
};
