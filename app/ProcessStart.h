#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starting the program anew as a detached process. Every restart goes
// through here, so that a test can see what would have been started
// instead of starting it.
using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;

// Starts the program detached, without a working folder of its own; false
// when it could not be started.
bool StartDetachedProcess(const QString& program, const QStringList& arguments);
// Replaces how processes start; an empty function restores QProcess.
void SetProcessStarter(ProcessStarter starter);
