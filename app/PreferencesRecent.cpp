/*
 * Maintains the lists of recently used files and templates, newest first. PutRecentEntry does the
 * work for both; only files are also reported to the desktop.
 */
#include "app/DesktopRecentDocuments.h"
#include "app/Preferences.h"

#include <QFileInfo>

namespace {

QString withSlashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

// Paths are compared without regard to case or slash direction, so "C:\a.x" replaces "c:/A.x" and
// moves to the front. keep must not be negative.
void PutRecentEntry(QStringList& list, const QString& path, int keep)
{
    const QString entry = withSlashes(path);
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (withSlashes(list.at(i)).compare(entry, Qt::CaseInsensitive) == 0) list.removeAt(i);
    list.prepend(entry);
    while (list.size() > keep)
        list.removeLast();
}

bool DropMissingRecentEntries(QStringList& list)
{
    // The list only ever shrinks here, so comparing sizes is enough to tell whether it changed.
    const qsizetype before = list.size();
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (!QFileInfo::exists(list.at(i))) list.removeAt(i);
    return list.size() != before;
}

void Preferences::AddRecentFile(const QString& path)
{
    PutRecentEntry(RecentFiles, path, MaxRecentFiles);
    AddToDesktopRecentDocuments(withSlashes(path));
}

void Preferences::AddRecentTemplate(const QString& path)
{
    PutRecentEntry(RecentTemplates, path, MaxRecentFiles);
}
