#include "mainwindow/AutoSaveFiles.h"

#include "app/LockFiles.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace AutoSaveFiles {

QString UntitledBackupPath(qint64 processId, const QString& documentsDir)
{
    return QDir(documentsDir).filePath(QStringLiteral("AutoSave_%1.qnpj").arg(processId, 0, 16));
}

namespace {

// A saved project's backup names without their ".qnpj".
QString ProjectBackupStem(const QString& projectPath)
{
    const QFileInfo info(projectPath);
    QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    return info.path() + QLatin1Char('/') + name + QStringLiteral("_backup");
}

} // namespace

QString ProjectBackupPath(const QString& projectPath)
{
    return ProjectBackupStem(projectPath) + QStringLiteral(".qnpj");
}

bool IsUntitled(const QString& projectPath)
{
    return projectPath.isEmpty() || projectPath == u"<untitled>";
}

QString BackupPath(const QString& projectPath, qint64 processId, const QString& documentsDir, int attempt)
{
    const QString hex = QString::number(processId, 16);
    if (IsUntitled(projectPath)) {
        if (attempt <= 0) return UntitledBackupPath(processId, documentsDir);
        return QDir(documentsDir).filePath(QStringLiteral("AutoSave_%1_%2.qnpj").arg(hex).arg(attempt + 1));
    }
    if (attempt <= 0) return ProjectBackupPath(projectPath);
    QString path = ProjectBackupStem(projectPath) + u'_' + hex;
    if (attempt > 1) path += u'_' + QString::number(attempt);
    return path + QStringLiteral(".qnpj");
}

bool IsBackupName(const QString& projectPath, const QString& backupPath)
{
    const QFileInfo backup(backupPath);
    static const QRegularExpression untitled(QStringLiteral("^AutoSave_[0-9a-f]+(_[0-9]+)?\\.qnpj$"));
    if (untitled.match(backup.fileName()).hasMatch()) return true;
    if (IsUntitled(projectPath)) return false;
    const QFileInfo stem(ProjectBackupStem(projectPath));
    if (QDir::cleanPath(backup.absolutePath()) != QDir::cleanPath(stem.absolutePath())) return false;
    const QRegularExpression named(QStringLiteral("^%1(_[0-9a-f]+(_[0-9]+)?)?\\.qnpj$")
                                       .arg(QRegularExpression::escape(stem.fileName())));
    return named.match(backup.fileName()).hasMatch();
}

QString KeptAsidePath(const QString& path, int attempt)
{
    const QFileInfo info(path);
    QString name = info.fileName();
    QString extension;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) {
        extension = name.mid(dot);
        name.truncate(dot);
    }
    const QString kept = attempt <= 1 ? QStringLiteral(" (kept)") : QStringLiteral(" (kept %1)").arg(attempt);
    return info.path() + u'/' + name + kept + extension;
}

QString RestoreFilePath(const QString& settingsDir)
{
    return QDir(settingsDir).filePath(QStringLiteral("restore.qn"));
}

namespace {

bool StampOf(const QString& path, qint64& size, qint64& modifiedNs)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = qint64(info.st_size);
    modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

} // namespace

bool MarkDeclined(RestoreRecord& record)
{
    if (!StampOf(record.backupPath, record.declinedSize, record.declinedModifiedNs)) return false;
    record.declined = true;
    return true;
}

bool IsTheFileDeclined(const RestoreRecord& record)
{
    qint64 size = 0;
    qint64 modifiedNs = 0;
    return record.declined && StampOf(record.backupPath, size, modifiedNs) && size == record.declinedSize
        && modifiedNs == record.declinedModifiedNs;
}

bool CannotBeReached(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return true;
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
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
    static const QRegularExpression declined(QStringLiteral("^<declined ([0-9]+) (-?[0-9]+)> (.+)$"));
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        RestoreRecord record { QString::fromUtf8(lines.at(i)).trimmed(),
            i + 1 < lines.size() ? QString::fromUtf8(lines.at(i + 1)).trimmed() : QString() };
        if (const QRegularExpressionMatch mark = declined.match(record.backupPath); mark.hasMatch()) {
            record.declined = true;
            record.declinedSize = mark.captured(1).toLongLong();
            record.declinedModifiedNs = mark.captured(2).toLongLong();
            record.backupPath = mark.captured(3);
        }
        records.append(record);
    }
    return records;
}

QByteArray RestoreText(const QList<RestoreRecord>& records)
{
    QString text;
    for (const RestoreRecord& record : records) {
        text += record.projectPath + u'\n';
        if (record.declined)
            text += QStringLiteral("<declined %1 %2> ")
                        .arg(record.declinedSize)
                        .arg(record.declinedModifiedNs);
        text += record.backupPath + u'\n';
    }
    return text.toUtf8();
}

bool EditRestoreFile(const QString& path, const std::function<void(QList<RestoreRecord>&)>& edit)
{
    // A live holder holds it for the moment of one edit.
    LockFiles::Lock guard(path + QStringLiteral(".lock"));
    if (!guard.tryLock(5000)) {
        qWarning().noquote() << "Restore file not changed:" << LockFiles::FailureText(guard);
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
        qWarning().noquote() << "Restore file not written:" << path << file.errorString();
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
