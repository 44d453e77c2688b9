#pragma once

#include "net/rest/RestApiManagerBase.h"

#include <functional>

// The application API on its fixed port, shared by every instance of the
// program through the standby hand-over.
class AppApiManager : public RestApiManagerBase
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = 19521;

    AppApiManager(RestBridge* bridge, QObject* parent);

    // Once per run, with network access allowed, no inbound rule and the
    // user not having declined before: asks for the rule. Skipping it is
    // remembered in "FirewallSetupDeclined".
    void checkFirewallPrompt();

    // The question and the rule look-up; the window installs the question
    // (0 rule added, 1 skipped or cancelled, 2 failed). Without a question
    // nothing is asked.
    std::function<int()> askFirewallSetup;
    std::function<bool()> firewallRuleExists;

private:
    bool firewallPromptShown = false;
};
