#pragma once

#include <QString>
#include <QStringList>

// The crash-report folder's housekeeping: reports are "Quenmark_Crash_*.txt",
// a report that was sent becomes "Quenmark_Crash_*.sent.txt".

inline constexpr int KeptCrashReports = 10;

// Keeps the 10 newest sent and the 10 newest unsent reports (names sort by time).
void PruneCrashReports(const QString& folder);

// Prunes, then the unsent reports in name order as absolute paths; empty for
// a missing folder. The first form uses the program's crash-report folder.
QStringList ListUnsentCrashReports();
QStringList ListUnsentCrashReports(const QString& folder);

// Renames each "X.txt" (not already "X.sent.txt") to "X.sent.txt", replacing
// an older file of that name; failures are left as they are.
void MarkCrashReportsSent(const QStringList& paths);

// Deletes the files.
void DeleteCrashReports(const QStringList& paths);
