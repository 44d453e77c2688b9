/*
 * Checks and opens the REST ports by running firewall-cmd, with pkexec in front of it for the
 * change that needs administrator rights. Each program goes through one replaceable runner and is
 * waited for, so the public functions that query or add block their caller. Failures come back as
 * results, not exceptions.
 */
#include "net/rest/RestFirewall.h"

#include <QDebug>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int QueryWaitMs = 10000;
// pkexec's exit code when the user dismissed the authentication dialog.
constexpr int PkexecDismissed = 126;

// The result records how far the run got: a program that is not found or does not start leaves
// both flags false, and a timeout leaves only started true with exitCode at -1.
RestFirewallRun RunProgram(const QString& program, const QStringList& arguments, int timeoutMs)
{
    RestFirewallRun run;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return run;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(path, arguments);
    if (!process.waitForStarted()) return run;
    run.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to end before the QProcess goes out of scope.
        process.waitForFinished();
        return run;
    }
    // A crash is not a normal exit and leaves finished false, so callers must check that flag
    // before trusting exitCode.
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = process.readAll();
    return run;
}

RestFirewallRunner& Runner()
{
    static RestFirewallRunner runner;
    return runner;
}

RestFirewallRun Run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    // An empty runner, the initial state, falls through to the real one.
    return Runner() ? Runner()(program, arguments, timeoutMs) : RunProgram(program, arguments, timeoutMs);
}

// "20000-20099/tcp", "19521/tcp"
QStringList PortRules()
{
    QStringList rules;
    for (const QString& part : RestFirewallPortList().split(u','))
        rules << part + QStringLiteral("/tcp");
    return rules;
}

bool FirewallRunning()
{
    const RestFirewallRun state
        = Run(QStringLiteral("firewall-cmd"), { QStringLiteral("--state") }, QueryWaitMs);
    return state.started && state.finished && state.exitCode == 0;
}

} // namespace

void SetRestFirewallRunner(RestFirewallRunner runner)
{
    Runner() = std::move(runner);
}

QString RestFirewallPortList()
{
    return QStringLiteral("%1-%2,%3").arg(20000).arg(20099).arg(19521);
}

bool RestFirewallRuleExists()
{
    // A missing firewall-cmd or a failed state query also ends here and counts as no rule needed.
    if (!FirewallRunning()) return true;
    for (const QString& port : PortRules()) {
        const RestFirewallRun query
            = Run(QStringLiteral("firewall-cmd"), { QStringLiteral("--query-port=") + port }, QueryWaitMs);
        // One port that is refused, or whose query fails or times out, is enough to report the
        // rule as missing.
        if (!query.finished || query.exitCode != 0) return false;
    }
    return true;
}

int RestFirewallAddRule()
{
    // All ports go into a single command, so the user is asked for the password at most once for
    // the whole list.
    QStringList arguments { QStringLiteral("firewall-cmd"), QStringLiteral("--permanent") };
    for (const QString& port : PortRules())
        arguments << QStringLiteral("--add-port=") + port;
    const RestFirewallRun add = Run(QStringLiteral("pkexec"), arguments, RestFirewallWaitMs);
    if (!add.started) {
        qDebug() << "RestFirewall: could not start pkexec";
        return 2;
    }
    if (!add.finished) {
        qDebug() << "RestFirewall: gave up waiting for pkexec after" << RestFirewallWaitMs << "ms";
        return 2;
    }
    // Must be tested before the general failure below, which would otherwise report a dismissed
    // prompt as 2.
    if (add.exitCode == PkexecDismissed) return 1;
    if (add.exitCode != 0) {
        qDebug() << "RestFirewall: pkexec firewall-cmd exited with code" << add.exitCode;
        return 2;
    }
    // The permanent rule takes effect when the daemon reloads; the daemon
    // asks for the rights of a reload itself.
    const RestFirewallRun reload
        = Run(QStringLiteral("firewall-cmd"), { QStringLiteral("--reload") }, QueryWaitMs);
    // A failed reload is only logged: the permanent rule is already stored, so the result stays 0.
    if (!reload.finished || reload.exitCode != 0)
        qDebug() << "RestFirewall: firewall-cmd --reload exited with code" << reload.exitCode;
    return 0;
}
