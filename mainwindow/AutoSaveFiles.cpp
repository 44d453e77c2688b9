#include "mainwindow/AutoSaveFiles.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>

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

RestoreRecord RecordOf(const QString& projectPath, const QString& backupPath)
{
    return { IsUntitled(projectPath) ? QStringLiteral("<untitled>") : projectPath, backupPath };
}

QByteArray RestoreText(const QString& projectPath, const QString& backupPath)
{
    return RestoreText(QList<RestoreRecord> { RecordOf(projectPath, backupPath) });
}

bool ReadRestoreFile(const QString& path, QString& projectPath, QString& backupPath)
{
    const QList<RestoreRecord> records = ReadRestoreRecords(path);
    if (records.isEmpty() || !records.first().IsComplete()) return false;
    projectPath = records.first().projectPath;
    backupPath = records.first().backupPath;
    return true;
}

QList<RestoreRecord> ReadRestoreRecords(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // The line feed that ends the last line starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    QList<RestoreRecord> records;
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        records.append({ QString::fromUtf8(lines.at(i)).trimmed(),
            i + 1 < lines.size() ? QString::fromUtf8(lines.at(i + 1)).trimmed() : QString() });
    }
    return records;
}

QByteArray RestoreText(const QList<RestoreRecord>& records)
{
    QString text;
    for (const RestoreRecord& record : records)
        text += record.projectPath + u'\n' + record.backupPath + u'\n';
    return text.toUtf8();
}

bool EditRestoreFile(const QString& path, const std::function<void(QList<RestoreRecord>&)>& edit)
{
    QLockFile guard(path + QStringLiteral(".lock"));
    // Only a dead holder's lock is taken over; a live one holds it for the
    // moment of one edit.
    guard.setStaleLockTime(0);
    if (!guard.tryLock(5000)) {
        qWarning() << "Restore file not changed: its lock is held:" << path;
        return false;
    }
    const QList<RestoreRecord> before = ReadRestoreRecords(path);
    QList<RestoreRecord> records = before;
    edit(records);
    if (records == before && (!records.isEmpty() || !QFile::exists(path))) return true;
    if (records.isEmpty()) {
        QFile file(path);
        if (file.exists() && !file.remove()) {
            qWarning() << "Failed to remove restore file!" << file.errorString();
            return false;
        }
        return true;
    }
    QSaveFile file(path);
    const QByteArray text = RestoreText(records);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        qWarning() << "Restore file not written:" << file.errorString();
        return false;
    }
    return true;
}

QString RecordLockPath(const QString& settingsDir, const QString& backupPath)
{
    const QByteArray key = QCryptographicHash::hash(
        QDir::cleanPath(QFileInfo(backupPath).absoluteFilePath()).toUtf8(), QCryptographicHash::Sha1);
    return QDir(settingsDir)
        .filePath(QStringLiteral("restore-%1.lock").arg(QLatin1String(key.toHex().left(16))));
}

} // namespace AutoSaveFiles
