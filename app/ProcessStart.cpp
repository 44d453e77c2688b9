/*
 * Starts detached processes through a replaceable function; while none is set, QProcess does it.
 * The replacement's answer is returned unchanged.
 */
#include "app/ProcessStart.h"

#include <QProcess>

namespace {
ProcessStarter& Starter()
{
    static ProcessStarter starter;
    return starter;
}
} // namespace

bool StartDetachedProcess(const QString& program, const QStringList& arguments)
{
    if (Starter()) return Starter()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

void SetProcessStarter(ProcessStarter starter)
{
    Starter() = std::move(starter);
}
