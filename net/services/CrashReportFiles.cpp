/*
 * Sorts the crash reports of a folder into sent and unsent by their file names alone, with no
 * other record kept. Listing prunes first, and marking a report as sent renames it, which takes it
 * out of the next listing.
 */
#include "net/services/CrashReportFiles.h"

#include "app/CrashReport.h"

#include <QDir>
#include <QFile>

namespace {

const QString Pattern = QStringLiteral("Quenmark_Crash_*.txt");
const QString SentSuffix = QStringLiteral(".sent.txt");

QStringList reportNames(const QDir& dir)
{
    // The pattern also matches sent reports, so callers tell them apart by suffix. Name order puts
    // the oldest first.
    return dir.entryList({ Pattern }, QDir::Files, QDir::Name);
}

} // namespace

void PruneCrashReports(const QString& folder)
{
    const QDir dir(folder);
    // An empty path makes QDir mean the current directory, where files must not be deleted.
    if (folder.isEmpty() || !dir.exists()) return;
    QStringList sent;
    QStringList unsent;
    for (const QString& name : reportNames(dir))
        (name.endsWith(SentSuffix) ? sent : unsent) << name;
    for (QStringList* group : { &sent, &unsent }) {
        // Of 13 names in a group, the first 3 go.
        while (group->size() > KeptCrashReports)
            QFile::remove(dir.absoluteFilePath(group->takeFirst()));
    }
}

QStringList ListUnsentCrashReports()
{
    return ListUnsentCrashReports(CrashReportFolder());
}

QStringList ListUnsentCrashReports(const QString& folder)
{
    PruneCrashReports(folder);
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return {};
    QStringList unsent;
    for (const QString& name : reportNames(dir)) {
        if (!name.endsWith(SentSuffix)) unsent << dir.absoluteFilePath(name);
    }
    return unsent;
}

void MarkCrashReportsSent(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!path.endsWith(QLatin1String(".txt")) || path.endsWith(SentSuffix)) continue;
        const QString sentPath = path.chopped(4) + SentSuffix;
        // QFile::rename does not overwrite, so an older file of that name has to go first.
        QFile::remove(sentPath);
        QFile::rename(path, sentPath);
    }
}

void DeleteCrashReports(const QStringList& paths)
{
    for (const QString& path : paths)
        QFile::remove(path);
}
