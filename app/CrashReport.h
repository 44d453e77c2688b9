#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Crash capture: a fault of the program (invalid memory access, bus error,
// illegal instruction, arithmetic fault) writes a report with the stack trace,
// the undo history and the support data into "crash_reports" of the settings
// folder, tells the user and ends the process with exit code 1. A fault raised
// in software (abort) writes no report.

// The plain support-data report, appended to crash reports; set by start-up.
extern QString SupportDataText;

// The undo history has its own library; it hands the display names in through
// this seam (newest undo step first, redo steps in list order).
using CrashHistoryFn = void (*)(QStringList& undoNames, QStringList& redoNames);
void SetCrashHistorySource(CrashHistoryFn source);

// Told after the report was written, with its path (empty when none could be
// written) and the stack text; shows the message to the user.
using CrashNoticeFn = void (*)(const QString& reportPath, const QString& stackText);
void SetCrashNotice(CrashNoticeFn notice);

// Installs the fault handlers; the report folder is fixed now, so the handler
// never has to resolve paths.
void InstallCrashHandler(const QString& reportFolder);
void RemoveCrashHandler();

// "<settings folder>/crash_reports".
QString CrashReportFolder();

// "Quenmark_Crash_yyyyMMdd-hhmmss.txt"; a sequence number above 0 is added
// before the extension ("_2") so that two reports in one second keep apart.
QString CrashReportFileName(const QDateTime& time, int sequence);

// The whole report text.
QByteArray FormatCrashReport(const QString& stackText, const QStringList& undoNames,
    const QStringList& redoNames, const QString& supportData);

// Writes the report into the folder under a name no other report has; answers
// the file's path, empty when it could not be written.
QString WriteCrashReport(const QString& folder, const QString& stackText);

// The stack of the calling thread, one frame a line, at most maxFrames.
QString CaptureStackText(int maxFrames = 16);

// Reports of the folder that have no ".sent.txt" companion.
QStringList FindUnsentCrashReports(const QString& folder);
// "X.txt" -> "X.sent.txt".
QString SentCompanionName(const QString& reportName);

class Preferences;

// Whether to offer sending crash reports after start-up: never while the
// preferences exist and turn "AskToSendCrashReports" off, otherwise exactly
// when the folder holds a report not yet sent. The first form asks the
// application's preferences about the report folder.
bool ShouldOfferCrashReports();
bool ShouldOfferCrashReports(const Preferences* preferences, const QString& folder);
