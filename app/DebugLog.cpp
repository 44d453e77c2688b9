/*
 * Routes Qt's messages into an optional log file and then on to the handler that was installed
 * before. An atomic switch lets threads skip the formatting cheaply while the log is off, and a
 * mutex guards the file itself. The event trace enters through qDebug, so it takes the same path
 * as other messages.
 */
#include "app/DebugLog.h"
#include "core/StartupTables.h"

#include "app/BuildInfo.h"
#include "app/SettingsPaths.h"
#include "core/LaserEventDelivery.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTime>

#include <cstdio>
#include <cstdlib>

std::atomic<bool> DebugLogEnabled { false };

namespace {

// The file is only touched with the lock held: writers re-check the switch
// after taking it, so closing under the lock cannot pull the file away from
// a writer that saw the log on a moment before.
QBasicMutex logLock;
FILE* debugLogFile = nullptr;
std::atomic<QtMessageHandler> previousHandler { nullptr };

void passOn(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (QtMessageHandler previous = previousHandler.load()) previous(type, context, message);
}

// Handed to the event trace as a function, so the switch is read anew at each call and not fixed
// when connecting.
bool traceEnabled()
{
    return DebugLogEnabled.load();
}

void traceSink(const QString& line)
{
    qDebug().noquote() << line;
}

} // namespace

char LogLevelLetter(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 'D';
    case QtWarningMsg:
        return 'W';
    case QtCriticalMsg:
        return 'C';
    case QtFatalMsg:
        return 'F';
    default:
        return 'I';
    }
}

QByteArray FormatLogLine(
    const QTime& time, char level, const QByteArray& message, const char* function, int line)
{
    char stamp[32];
    std::snprintf(
        stamp, sizeof stamp, "%02d:%02d:%02d.%03d", time.hour(), time.minute(), time.second(), time.msec());
    QByteArray out(stamp);
    out += "  ";
    out += level;
    out += ": ";
    out += message;
    if (function) {
        out += " (";
        out += function;
        out += ':';
        out += QByteArray::number(static_cast<unsigned>(line));
        out += ')';
    }
    out += '\n';
    return out;
}

QString DebugLogPath()
{
    return GetDocumentsDir() + QStringLiteral("/%1Log.txt").arg(ProductName);
}

void LogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QByteArray text = message.toLocal8Bit();
    const char level = LogLevelLetter(type);
    if (DebugLogEnabled.load()) {
        const QByteArray line
            = FormatLogLine(QTime::currentTime(), level, text, context.function, context.line);
        QMutexLocker lock(&logLock);
        if (DebugLogEnabled.load() && debugLogFile) {
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), debugLogFile);
            // std::abort below need not flush stdio buffers, so the last and most important line
            // is pushed out here.
            if (type == QtFatalMsg) std::fflush(debugLogFile);
        }
    }
    passOn(type, context, message);
    if (type == QtFatalMsg) std::abort();
}

void InstallLogMessageHandler()
{
    const QtMessageHandler previous = qInstallMessageHandler(LogMessageHandler);
    // Installing twice returns this handler as the previous one; storing it would make passOn call
    // LogMessageHandler without end.
    if (previous != LogMessageHandler) previousHandler.store(previous);
}

void SetDebugLog(bool on)
{
    if (on) {
        {
            QMutexLocker lock(&logLock);
            // Switching on an open log keeps the file and only adds another title line.
            if (!debugLogFile) {
                // A new user's documents folder may not exist yet.
                QDir().mkpath(GetDocumentsDir());
                debugLogFile = std::fopen(QFile::encodeName(DebugLogPath()).constData(), "a");
                if (!debugLogFile) return;
            }
            DebugLogEnabled.store(true);
        }
        // Logged after the inner block has released the lock: the message comes back through
        // LogMessageHandler, which takes the same non-recursive mutex and would deadlock.
        qDebug() << ProgramTitle << QDate::currentDate().toString(Qt::TextDate);
        return;
    }
    // Cleared before the lock is taken, so new messages stop queueing for it; a writer already
    // waiting sees the change in its second check.
    DebugLogEnabled.store(false);
    QMutexLocker lock(&logLock);
    if (debugLogFile) {
        std::fclose(debugLogFile);
        debugLogFile = nullptr;
    }
}

void ConnectEventTraceToLog()
{
    SetLaserEventTrace(traceEnabled, traceSink);
}
