#include "app/NormalizePath.h"

#include <QDir>
#include <QFileInfo>

QString NormalizePath(const QString& path)
{
    if (path.isEmpty()) return path;
    const QFileInfo info(path);
    if (info.exists()) return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) return QDir::cleanPath(info.absoluteFilePath());
    return folder + QLatin1Char('/') + info.fileName();
}
