/*
 * Works out the names auto-save backups may have and keeps the text file that records which backup
 * belongs to which project. Names are built from the project path, the process id and an attempt
 * number, and matching patterns judge whether a recorded path can be a backup. EditRestoreFile
 * changes the record: under a lock it reads the list, lets the caller edit it and replaces the
 * file. A declined backup is recognised again by its size and modification time.
 */
#include "mainwindow/AutoSaveFiles.h"

#include "app/LockFiles.h"
#include "app/SafeFileWriter.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace AutoSaveFiles {

namespace {

constexpr int EditLockStaleMs = 30000;

} // namespace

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

// With process id 6844, hex 1abc, an untitled project tries AutoSave_1abc.qnpj, then
// AutoSave_1abc_2.qnpj for attempt 1. A project box.qnpj tries box_backup.qnpj, then
// box_backup_1abc.qnpj, then box_backup_1abc_2.qnpj for attempt 2. The patterns in IsBackupName
// must accept whatever is produced here, so the two change together.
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

namespace {

// The path where the system finds it: links followed, the folder canonical
// where it is there; else the clean text (a drive away).
QString ResolvedPath(const QString& path)
{
    if (path.isEmpty()) return QString();
    const QFileInfo info(SafeFileWriter::resolvedTarget(path));
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) return canonical;
    // A file that does not exist has no canonical path, but its folder may have one; resolving
    // that still makes two spellings through a linked folder compare equal.
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    if (!folder.isEmpty()) return folder + u'/' + info.fileName();
    return QDir::cleanPath(info.absoluteFilePath());
}

bool IsAwayFolder(const QString& folder, const QStringList& awayFolders)
{
    return std::any_of(awayFolders.begin(), awayFolders.end(),
        [&](const QString& away) { return !away.isEmpty() && SamePlace(folder, away); });
}

} // namespace

bool SamePlace(const QString& a, const QString& b)
{
    return ResolvedPath(a) == ResolvedPath(b);
}

QString ProjectKey(const QString& projectPath)
{
    return IsUntitled(projectPath) ? QString() : ResolvedPath(projectPath);
}

bool IsBackupName(const QString& projectPath, const QString& backupPath, const QStringList& awayFolders)
{
    const QFileInfo backup(backupPath);
    static const QRegularExpression untitled(QStringLiteral("^AutoSave_[0-9a-f]+(_[0-9]+)?\\.qnpj$"));
    // An AutoSave_ name says nothing about its project, so the folder alone decides. A saved
    // project's backup can have such a name too, hence this comes before the test for an untitled
    // project.
    if (untitled.match(backup.fileName()).hasMatch()) return IsAwayFolder(backup.absolutePath(), awayFolders);
    if (IsUntitled(projectPath)) return false;
    const QFileInfo stem(ProjectBackupStem(projectPath));
    if (QDir::cleanPath(backup.absolutePath()) != QDir::cleanPath(stem.absolutePath())) return false;
    // The project's name is escaped so that a dot or bracket in it matches only itself. For
    // box.qnpj the pattern takes box_backup.qnpj and box_backup_1abc_2.qnpj, but not box_backup
    // (kept).qnpj.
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
    // A dot at the very start begins no extension: .box becomes .box (kept), while box_backup.qnpj
    // becomes box_backup (kept).qnpj.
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
    // lstat looks at the name itself, so a link fails the regular-file test instead of lending its
    // target's stamp. The outputs are written only on success, which leaves MarkDeclined's record
    // unchanged on failure.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = qint64(info.st_size);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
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

bool BackupOutOfReach(const RestoreRecord& record, const QStringList& awayFolders)
{
    const QString folder = QFileInfo(record.backupPath).absolutePath();
    // One of the program's own folders that exists counts as reachable even when it is empty,
    // where CannotBeReached alone would answer true.
    if (QFileInfo(folder).isDir() && IsAwayFolder(folder, awayFolders)) return false;
    if (!IsUntitled(record.projectPath) && QFileInfo(record.projectPath).isFile()
        && SamePlace(QFileInfo(record.projectPath).absolutePath(), folder))
        return false;
    return CannotBeReached(record.backupPath);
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

namespace {

// A line as the file holds it: "%" and the text with its line feeds,
// carriage returns, other control bytes and "%" in percent form where the
// plain form would not read back as it is.
QByteArray EncodeLine(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Plain lines are trimmed on reading, so text with blanks at either end must be coded, and so
    // must text starting with "%", which would be taken for the mark. "%a" becomes "%%25a" and "
    // a" becomes "%%20a"; a "%" inside otherwise plain text stays as it is.
    const bool plain = !bytes.isEmpty() && !bytes.startsWith('%') && bytes == bytes.trimmed()
        && std::none_of(
            bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (plain || bytes.isEmpty()) return bytes;
    QByteArray line = "%";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || c == '%' || c == ' ')
            line += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        else
            line += c;
    }
    return line;
}

QString DecodeLine(const QByteArray& line)
{
    if (line.startsWith('%')) return QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(1)));
    return QString::fromUtf8(line).trimmed();
}

RestoreRecord RecordFrom(const QString& project, const QString& second)
{
    // The dot must match line feeds too, because the text is already decoded and a path may
    // contain one. "<declined 120 2000000005> /work/box_backup.qnpj" yields size 120, that time
    // and the path after the mark. The time may be negative, for a file dated before the epoch.
    static const QRegularExpression declined(QStringLiteral("^<declined ([0-9]+) (-?[0-9]+)> (.+)$"),
        QRegularExpression::DotMatchesEverythingOption);
    RestoreRecord record { project, second };
    if (const QRegularExpressionMatch mark = declined.match(second); mark.hasMatch()) {
        record.declined = true;
        record.declinedSize = mark.captured(1).toLongLong();
        record.declinedModifiedNs = mark.captured(2).toLongLong();
        record.backupPath = mark.captured(3);
    }
    return record;
}

// Two lines that can be one record the auto-save wrote: a project (or
// "<untitled>") and a backup of its naming.
bool Pairs(const RestoreRecord& record)
{
    if (!record.IsComplete() || !QFileInfo(record.backupPath).isAbsolute()) return false;
    if (!IsUntitled(record.projectPath) && !QFileInfo(record.projectPath).isAbsolute()) return false;
    const QString name = QFileInfo(record.backupPath).fileName();
    static const QRegularExpression untitled(QStringLiteral("^AutoSave_[0-9a-f]+(_[0-9]+)?\\.qnpj$"));
    if (untitled.match(name).hasMatch()) return true;
    // AutoSave_ names have returned above, so the empty folder list is not consulted here.
    return !IsUntitled(record.projectPath) && IsBackupName(record.projectPath, record.backupPath, {});
}

} // namespace

QList<RestoreRecord> ReadRestoreRecords(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> raw = file.readAll().split('\n');
    // The line feed that ends the last line starts no line of its own.
    if (!raw.isEmpty() && raw.last().isEmpty()) raw.removeLast();
    QStringList lines;
    for (const QByteArray& line : std::as_const(raw))
        lines << DecodeLine(line);
    QList<RestoreRecord> records;
    for (qsizetype i = 0; i < lines.size();) {
        // value gives an empty string past the end, so a lone last line makes an incomplete record
        // instead of an access out of range.
        const RestoreRecord record = RecordFrom(lines.at(i), lines.value(i + 1));
        // A line that pairs with nothing while the next two pair: a line was
        // dropped or added by hand, which costs only its own record.
        if (!Pairs(record) && i + 2 < lines.size() && Pairs(RecordFrom(lines.at(i + 1), lines.at(i + 2)))) {
            qWarning().noquote() << "Restore file: a line that belongs to no record is left out:"
                                 << lines.at(i);
            // Moving on by one line puts the reading back in step: of X, P, B the X goes, and P
            // with B is read next. With two strays, X, Y, P, B, neither X with Y nor Y with P
            // pairs, so X and Y are kept as one record and P with B still follows.
            ++i;
            continue;
        }
        records.append(record);
        i += 2;
    }
    return records;
}

QByteArray RestoreText(const QList<RestoreRecord>& records)
{
    QByteArray text;
    for (const RestoreRecord& record : records) {
        text += EncodeLine(record.projectPath) + '\n';
        // The mark is joined on before encoding, so a path that needs the coded form takes the
        // mark with it; RecordFrom looks for the mark only after decoding.
        QString second = record.backupPath;
        if (record.declined)
            second
                = QStringLiteral("<declined %1 %2> ").arg(record.declinedSize).arg(record.declinedModifiedNs)
                + second;
        text += EncodeLine(second) + '\n';
    }
    return text;
}

bool EditRestoreFile(const QString& path, const std::function<void(QList<RestoreRecord>&)>& edit)
{
    // A live holder holds it for the moment of one edit.
    LockFiles::Lock guard(path + QStringLiteral(".lock"));
    // Held for the moment of one edit: one that stands for longer was left
    // by a holder that ended, on this machine or on another one that shares
    // the folder (QLockFile's own stale time).
    guard.setStaleAfter(EditLockStaleMs);
    if (!guard.tryLock(5000)) {
        qWarning().noquote() << "Restore file not changed:" << LockFiles::FailureText(guard);
        return false;
    }
    // Read while the lock is held: a list read earlier could miss another copy's change and then
    // write over it.
    const QList<RestoreRecord> before = ReadRestoreRecords(path);
    QList<RestoreRecord> records = before;
    edit(records);
    // An edit that changes nothing leaves the file untouched, except that an empty list with the
    // file still present goes on to the removal.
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
    // The hash turns a path of any length, slashes included, into one short file name. Making the
    // path absolute and clean first lets /work/a/../box_backup.qnpj and /work/box_backup.qnpj
    // share a lock. The 16 hex digits kept are 64 bits of the hash.
    const QByteArray key = QCryptographicHash::hash(
        QDir::cleanPath(QFileInfo(backupPath).absoluteFilePath()).toUtf8(), QCryptographicHash::Sha1);
    return QDir(settingsDir)
        .filePath(QStringLiteral("restore-%1.lock").arg(QLatin1String(key.toHex().left(16))));
}

} // namespace AutoSaveFiles
