/*
 * Lists the backup files of a folder and turns the time stamp in a file name into display text.
 */
#include "app/BackupHandler.h"

#include <QDateTime>
#include <QLocale>

BackupHandler::BackupHandler(const QString& folder, const QString& extension)
    : m_folder(folder)
{
    m_folder.setNameFilters({ QStringLiteral("*.%1").arg(extension) });
    m_folder.setFilter(QDir::Files);
    m_folder.setSorting(QDir::Name);
}

QFileInfoList BackupHandler::List() const
{
    QDir dir(m_folder);
    // QDir caches its entries; this makes the next listing read the disk again.
    dir.refresh();
    return dir.entryInfoList();
}

QString BackupHandler::DateText(const QFileInfo& file)
{
    const QDateTime time = QDateTime::fromString(file.baseName(), QStringLiteral("yyyyMMdd_hhmmss"));
    if (!time.isValid()) return QString();
    return QLocale().toString(time, QLocale::ShortFormat);
}
