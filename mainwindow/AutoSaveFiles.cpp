#include "mainwindow/AutoSaveFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace AutoSaveFiles {

QString UntitledBackupPath(qint64 processId, const QString& documentsDir)
{
    return QDir(documentsDir).filePath(QStringLiteral("AutoSave_%1.qnpj").arg(processId, 0, 16));
}

QString ProjectBackupPath(const QString& projectPath)
{
    const QFileInfo info(projectPath);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    return info.path() + QLatin1Char('/') + name + QStringLiteral("_backup.qnpj");
}

bool IsUntitled(const QString& projectPath)
{
    return projectPath.isEmpty() || projectPath == u"<untitled>";
}

bool IsBackupName(const QString& projectPath, const QString& backupPath)
{
    if (!IsUntitled(projectPath))
        return QDir::cleanPath(backupPath) == QDir::cleanPath(ProjectBackupPath(projectPath));
    static const QRegularExpression untitled(QStringLiteral("^AutoSave_[0-9a-f]+\\.qnpj$"));
    return untitled.match(QFileInfo(backupPath).fileName()).hasMatch();
}

QString RestoreFilePath(const QString& settingsDir)
{
    return QDir(settingsDir).filePath(QStringLiteral("restore.qn"));
}

QByteArray RestoreText(const QString& projectPath, const QString& backupPath)
{
    const QString first = IsUntitled(projectPath) ? QStringLiteral("<untitled>") : projectPath;
    return (first + u'\n' + backupPath + u'\n').toUtf8();
}

bool ReadRestoreFile(const QString& path, QString& projectPath, QString& backupPath)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 2) return false;
    projectPath = QString::fromUtf8(lines.at(0)).trimmed();
    backupPath = QString::fromUtf8(lines.at(1)).trimmed();
    return !projectPath.isEmpty() && !backupPath.isEmpty();
}

} // namespace AutoSaveFiles
