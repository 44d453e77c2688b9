#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The inbound rule that lets other computers of the network reach the REST
// servers: the per-device ports 20000 to 20099 and the application API's
// 19521, opened in the system's firewall daemon (firewalld). Without a
// running firewall daemon nothing blocks the ports and no rule is needed.

// "20000-20099,19521"
QString RestFirewallPortList();

// True when no firewall daemon runs or it already admits every port of the list.
bool RestFirewallRuleExists();

// 0 the rule was added, 1 the administrator prompt was dismissed, 2 it failed.
// Asks for administrator rights through the desktop's prompt and waits up to
// RestFirewallWaitMs for it.
int RestFirewallAddRule();
constexpr int RestFirewallWaitMs = 180000;

// How the two functions run a program: found on PATH, no shell, fixed
// arguments. Tests replace it to leave the system's firewall alone.
struct RestFirewallRun
{
    bool started = false; // the program was found and started
    bool finished = false; // it ended within the time
    int exitCode = -1;
    QByteArray output;
};
using RestFirewallRunner
    = std::function<RestFirewallRun(const QString& program, const QStringList& arguments, int timeoutMs)>;
// Null restores the real runner.
void SetRestFirewallRunner(RestFirewallRunner runner);
