#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>

class QTime;

// On while the debug log file is open; gates every optional diagnostic line.
// Atomic because any thread reads it while the GUI thread switches it.
extern std::atomic<bool> DebugLogEnabled;

// The installed Qt message handler: appends each message to the debug log
// while it is on, then passes it on to the handler installed before.
void LogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Installs LogMessageHandler, keeps the handler it replaces and routes the
// application-event trace into the log.
void InstallLogMessageHandler();

// Opens (appending) or closes the debug log. Switching on fails silently when
// the file cannot be opened, leaving the log off.
void SetDebugLog(bool on);

// "<documents>/QuenmarkLog.txt".
QString DebugLogPath();

char LogLevelLetter(QtMsgType type);
// One line of the log file, with its line end.
QByteArray FormatLogLine(
    const QTime& time, char level, const QByteArray& message, const char* function, int line);

// Routes the application-event timing trace into the log while it is on.
void ConnectEventTraceToLog();
