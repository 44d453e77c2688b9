#include "app/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(const char* what, const QString& path)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

bool fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The renames are only durable once the folder itself has reached the disk.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The file the path names through its symbolic links, made absolute, or
// the path itself. A link may name a file that is not there yet.
QString linkedFile(const QString& path)
{
    QString current = path;
    // As many links as the system itself follows.
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray name = QFile::encodeName(current);
        struct stat st;
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size()) return current;
        target.truncate(length);
        const QString named = QFile::decodeName(target);
        current = QDir::cleanPath(
            QFileInfo(named).isAbsolute() ? named : QFileInfo(current).absolutePath() + u'/' + named);
    }
    return current;
}

// Moves "<path>.new" over the path, keeping the previous file as "<path>.old".
bool replaceWithNew(const QString& path, QString* error)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray fresh = target + ".new";
    const QByteArray old = target + ".old";

    // Keep the previous version as ".old" without ever taking it away from the
    // path: a hard link (or a copy where links are not possible) is made first,
    // and only the final rename replaces the path.
    struct stat st;
    if (::lstat(target.constData(), &st) == 0) {
        // Whoever could read or write the previous version keeps that right.
        if (S_ISREG(st.st_mode)) ::chmod(fresh.constData(), st.st_mode & 07777);
        if (::unlink(old.constData()) != 0 && errno != ENOENT) {
            const QString text = systemError("Unable to remove", path + QStringLiteral(".old"));
            ::unlink(fresh.constData());
            return fail(error, text);
        }
        if (::link(target.constData(), old.constData()) != 0
            && !QFile::copy(path, path + QStringLiteral(".old"))) {
            const QString text = systemError("Unable to keep", path + QStringLiteral(".old"));
            ::unlink(fresh.constData());
            return fail(error, text);
        }
    }

    if (::rename(fresh.constData(), target.constData()) != 0) {
        const QString text = systemError("Unable to rename", path + QStringLiteral(".new"));
        ::unlink(fresh.constData());
        return fail(error, text);
    }
    syncFolder(QFile::encodeName(QFileInfo(path).absolutePath()));
    return true;
}

} // namespace

bool SafeFileWriter::removeUnfinished(const QString& path)
{
    const QByteArray fresh = QFile::encodeName(linkedFile(path)) + ".new";
    struct stat st;
    if (::lstat(fresh.constData(), &st) != 0) return true;
    // A folder of that name is nobody's unfinished file.
    if (S_ISDIR(st.st_mode)) return false;
    return ::unlink(fresh.constData()) == 0 || errno == ENOENT;
}

bool SafeFileWriter::ensureFolder(const QString& path, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (QDir(folder).exists() || QDir().mkpath(folder)) return true;
    return fail(error, QStringLiteral("Unable to create folder %1").arg(folder));
}

bool SafeFileWriter::write(const QString& linkPath, const QByteArray& bytes, QString* error)
{
    const QString path = linkedFile(linkPath);
    if (!ensureFolder(path, error)) return false;

    const QByteArray fresh = QFile::encodeName(path) + ".new";
    const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, systemError("Unable to open", path + QStringLiteral(".new")));
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        errno = written ? errno : writeErrno;
        const QString text = systemError("Unable to write", path + QStringLiteral(".new"));
        ::unlink(fresh.constData());
        return fail(error, text);
    }

    return replaceWithNew(path, error);
}

bool SafeFileWriter::write(const QString& path, const std::function<bool(QIODevice&)>& fill, QString* error)
{
    return ensureFolder(linkedFile(path), error) && replace(path, fill, error) == Outcome::Written;
}

SafeFileWriter::Outcome SafeFileWriter::replace(
    const QString& linkPath, const std::function<bool(QIODevice&)>& fill, QString* error)
{
    const QString path = linkedFile(linkPath);
    const QString freshPath = path + QStringLiteral(".new");
    QFile fresh(freshPath);
    if (!fresh.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(error, QStringLiteral("Unable to open %1: %2").arg(freshPath, fresh.errorString()));
        return Outcome::CannotCreate;
    }
    const bool filled = fill(fresh);
    // Flushed after a failed fill too: a writer that stopped at a failed
    // write (a full disk) leaves Qt's "Unknown error", the flush of what it
    // left gets the system's reason.
    const bool flushed = fresh.flush();
    bool written = filled && flushed;
    QString why = fresh.errorString();
    if (!filled && flushed)
        why = fresh.error() == QFileDevice::NoError ? QStringLiteral("the content could not be made") : why;
    if (written && ::fsync(fresh.handle()) != 0) {
        written = false;
        why = QString::fromLocal8Bit(std::strerror(errno));
    }
    fresh.close();
    if (written && fresh.error() != QFileDevice::NoError) {
        written = false;
        why = fresh.errorString();
    }
    if (!written) {
        QFile::remove(freshPath);
        fail(error, QStringLiteral("Unable to write %1: %2").arg(freshPath, why));
        return Outcome::WriteFailed;
    }
    return replaceWithNew(path, error) ? Outcome::Written : Outcome::WriteFailed;
}
