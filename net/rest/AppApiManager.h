#pragma once

#include "net/rest/RestApiManagerBase.h"

#include <functional>

class QNetworkReply;

// The application API on its fixed port, shared by every instance of the
// program through the standby hand-over: the instance whose window was
// activated last asks the holder to give the port up and takes it.
class AppApiManager : public RestApiManagerBase
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = 19521;

    AppApiManager(RestBridge* bridge, QObject* parent);
    ~AppApiManager() override;

    // Once per run, with network access allowed, no inbound rule and the
    // user not having declined before: asks for the rule. Skipping it is
    // remembered in "FirewallSetupDeclined".
    void checkFirewallPrompt();

    // The question and the rule look-up; the window installs the question
    // (0 rule added, 1 skipped or cancelled, 2 failed). Without a question
    // nothing is asked.
    std::function<int()> askFirewallSetup;
    std::function<bool()> firewallRuleExists;

    // The port this manager stands for (tests use a free one).
    int fixedPort = DefaultPort;
    // Retry period of the takeover; 60 retries are made.
    int retryIntervalMs = 500;
    // The holder answers the standby request within this, or not at all.
    int standbyTimeoutMs = 5000;

    // The window was activated: unless the server runs, the port is
    // acquired after a short delay.
    void scheduleAcquire();
    // Starts on the fixed port or, when it is taken, asks the holder to
    // yield it and retries for 30 s.
    void acquirePort();
    // The running server checks tokens against "RestAppAuths" from now on.
    void refreshAppAuths();

protected:
    void configureServer(RestServer& server) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void sendStandbyRequest();
    void standbyAnswered(QNetworkReply* reply);
    void endTakeover();

    bool firewallPromptShown = false;
    int acquireTimerId = 0;
    int retryTimerId = 0;
    int retriesLeft = 0;
    int pendingPort = 0;
};
