#include "app/SafeFileWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

// The folder part of an absolute path as spelled: everything before its last
// separator. Not QFileInfo::absolutePath(), which removes ".." by text.
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// An absolute path as the system reads a relative one: from the working
// folder, with nothing cleaned.
QByteArray absoluteSpelled(const QString& path)
{
    QByteArray name = QFile::encodeName(path);
    if (name.startsWith('/')) return name;
    return QFile::encodeName(QDir::currentPath()) + '/' + name;
}

// The folder's real path where the system can tell it, else as spelled.
QByteArray realFolder(const QByteArray& folder)
{
    char* real = ::realpath(folder.constData(), nullptr);
    if (!real) return folder;
    QByteArray resolved(real);
    std::free(real);
    return resolved;
}

// The short temporary name used where "<name>.new" is too long: made from
// the name, so that a leftover is known again, and no longer than the name
// itself wherever that is possible.
QByteArray shortTemporaryName(const QByteArray& name)
{
    const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex();
    const qsizetype length = std::clamp<qsizetype>(name.size(), 4, 20);
    return '.' + hash.left(length - 2) + '~';
}

bool namesThisFile(const QByteArray& path, int fd)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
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

bool makeFolders(const QByteArray& folder, int depth = 0)
{
    if (::mkdir(folder.constData(), 0777) == 0) return true;
    struct stat st;
    if (errno == EEXIST) return ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode);
    if (errno != ENOENT || depth > 256) return false;
    const QByteArray parent = folderOf(folder);
    if (parent == folder || !makeFolders(parent, depth + 1)) return false;
    if (::mkdir(folder.constData(), 0777) == 0) return true;
    return errno == EEXIST && ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Told of each piece this thread's replacement writes (setPieceObserver),
// and of its temporary file opened, before its lock (setOpenedObserver).
thread_local std::function<void()> pieceObserver;
thread_local std::function<void()> openedObserver;

SafeFileWriter::Version versionFrom(const struct stat& st)
{
    SafeFileWriter::Version version;
    version.exists = true;
    version.device = quint64(st.st_dev);
    version.inode = quint64(st.st_ino);
    version.size = qint64(st.st_size);
    version.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return version;
}

SafeFileWriter::Version versionAt(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? versionFrom(st) : SafeFileWriter::Version {};
}

// The temporary file: written through its descriptor in large blocks, the
// first error the system gives kept for the message, however the writer
// carries on after it (an XML writer only says that it failed).
class TemporaryFile : public QIODevice
{
public:
    explicit TemporaryFile(int fd)
        : fd(fd)
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        pending.reserve(BlockSize);
    }
    bool flushAll()
    {
        writeOut(pending.constData(), pending.size());
        // Its room stays for the next block.
        pending.resize(0);
        return !systemError;
    }
    int error() const { return systemError; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        if (systemError) return -1;
        if (pending.size() + length < BlockSize) {
            pending.append(data, length);
            return length;
        }
        // A large piece (a settings file, a whole block) goes straight out
        // after what waits, without a copy.
        if (!flushAll()) return -1;
        if (length >= BlockSize) return writeOut(data, length) ? length : -1;
        pending.append(data, length);
        return length;
    }

private:
    // A block at a time, so that a large piece reaches the file in pieces
    // too, each one told to the observer.
    bool writeOut(const char* p, qsizetype left)
    {
        while (left > 0 && !systemError) {
            const ssize_t n = ::write(fd, p, size_t(std::min(left, BlockSize)));
            if (n < 0) {
                if (errno == EINTR) continue;
                systemError = errno;
                break;
            }
            if (n == 0) {
                systemError = EIO;
                break;
            }
            p += n;
            left -= n;
            if (pieceObserver) pieceObserver();
        }
        return !systemError;
    }

    static constexpr qsizetype BlockSize = 256 * 1024;
    int fd;
    QByteArray pending;
    int systemError = 0;
};

// A file that no write can still be filling: what the cleanup and the
// writers take for a leftover where the file system keeps no flocks.
constexpr std::time_t LeftoverAge = 600;

// How the temporary file was had: this writer's alone, held by another
// writer's save, or not at all.
enum class Claim
{
    Own,
    Busy,
    Failed,
};

// The temporary file at the name, for this writer alone. Every writer of a
// file shares the name (the cleanup of leftovers knows it, and the longest
// paths leave no room for more), so it is never truncated on opening: only
// once its flock is held, and the name is seen to be that file still (not
// one another writer renamed into place or a cleanup removed meanwhile), is
// it emptied. A flock held by another writer means another save of the file
// is going on: this one does not write.
Claim claimTemporary(const QByteArray& fresh, int& fd, int& why)
{
    // The name changes under a writer only when another writer or a cleanup
    // is done with it; a cleanup holds the flock for a moment only.
    int busy = 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
        bool made = true;
        fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = ::open(fresh.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0 && errno == ENOENT) continue;
        }
        if (fd < 0) {
            why = errno;
            return Claim::Failed;
        }
        if (openedObserver) openedObserver();
        int locked = 0;
        do
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            if (++busy > 4) return Claim::Busy;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (locked != 0 && !made) {
            // No flocks on this file system: a file another writer made may
            // be filled right now, unless it was left long enough ago.
            struct stat st;
            const bool leftover
                = ::fstat(fd, &st) == 0 && std::time(nullptr) - st.st_mtim.tv_sec > LeftoverAge;
            if (leftover && namesThisFile(fresh, fd)) ::unlink(fresh.constData());
            ::close(fd);
            if (!leftover) return Claim::Busy;
            continue;
        }
        if (!namesThisFile(fresh, fd)) {
            ::close(fd);
            continue;
        }
        // What a save cut short left there goes only now.
        if (!made && ::ftruncate(fd, 0) != 0) {
            why = errno;
            ::close(fd);
            return Claim::Failed;
        }
        return Claim::Own;
    }
    return Claim::Busy;
}

// Removes the temporary file while it is still this writer's.
void removeOwn(const QByteArray& fresh, int fd)
{
    if (namesThisFile(fresh, fd)) ::unlink(fresh.constData());
}

// The file at the target is the version the caller replaces (when it named
// one); found says what is there otherwise.
bool stillExpected(const QByteArray& target, const SafeFileWriter::Version* expected,
    SafeFileWriter::Version* found, QString* error)
{
    if (!expected) return true;
    const SafeFileWriter::Version now = versionAt(target);
    if (now == *expected) return true;
    if (found) *found = now;
    return fail(error,
        QStringLiteral("Unable to save %1: it was written by someone else since it was read")
            .arg(QFile::decodeName(target)));
}

// Moves the temporary file over the path, keeping the previous file as
// "<path>.old" where that name fits; the path still the version expected.
SafeFileWriter::Outcome replaceWith(const QByteArray& target, const QByteArray& fresh, int fd,
    const SafeFileWriter::Version* expected, SafeFileWriter::Version* found, QString* error)
{
    using Outcome = SafeFileWriter::Outcome;
    const QString path = QFile::decodeName(target);
    const QByteArray old = target + ".old";

    // Someone removed or replaced it by hand: what would be renamed is not
    // this save, and ".old" stays as it is.
    if (!namesThisFile(fresh, fd)) {
        fail(error,
            QStringLiteral("Unable to rename %1: it was removed or replaced while it was written")
                .arg(QFile::decodeName(fresh)));
        return Outcome::WriteFailed;
    }
    // Another program wrote the file while this content was made (writers of
    // this kind wait for the lock held here).
    if (!stillExpected(target, expected, found, error)) return Outcome::Changed;

    // Keep the previous version as ".old" without ever taking it away from the
    // path: a hard link (or a copy where links are not possible) is made first,
    // and only the final rename replaces the path.
    struct stat st;
    if (::lstat(target.constData(), &st) == 0) {
        // Whoever could read or write the previous version keeps that right.
        if (S_ISREG(st.st_mode)) ::chmod(fresh.constData(), st.st_mode & 07777);
        // A name so long that no ".old" fits beside it is replaced without one.
        bool oldFits = true;
        if (::unlink(old.constData()) != 0) {
            if (errno == ENAMETOOLONG)
                oldFits = false;
            else if (errno != ENOENT) {
                fail(error,
                    QStringLiteral("Unable to remove %1: %2")
                        .arg(path + QStringLiteral(".old"), reasonOf(errno)));
                return Outcome::WriteFailed;
            }
        }
        if (oldFits && ::link(target.constData(), old.constData()) != 0
            && !QFile::copy(path, path + QStringLiteral(".old"))) {
            fail(error,
                QStringLiteral("Unable to keep %1: %2").arg(path + QStringLiteral(".old"), reasonOf(errno)));
            return Outcome::WriteFailed;
        }
    }

    if (::rename(fresh.constData(), target.constData()) != 0) {
        fail(error, QStringLiteral("Unable to rename %1: %2").arg(QFile::decodeName(fresh), reasonOf(errno)));
        return Outcome::WriteFailed;
    }
    syncFolder(folderOf(target));
    return Outcome::Written;
}

SafeFileWriter::Outcome replaceChecked(const QString& linkPath, const std::function<bool(QIODevice&)>& fill,
    QString* error, const SafeFileWriter::Version* expected, SafeFileWriter::Version* found,
    SafeFileWriter::Version* placed);

} // namespace

QString SafeFileWriter::resolvedTarget(const QString& path)
{
    QByteArray current = absoluteSpelled(path);
    // As many links as the system itself follows.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size()) break;
        target.truncate(length);
        // The system reads a relative target from the folder the link is in,
        // where that folder really is: "../" climbs from there.
        current = target.startsWith('/') ? target : realFolder(folderOf(current)) + '/' + target;
    }
    return QFile::decodeName(current);
}

QStringList SafeFileWriter::temporaryPaths(const QString& path)
{
    const QByteArray target = QFile::encodeName(resolvedTarget(path));
    return { QFile::decodeName(target + ".new"),
        QFile::decodeName(folderOf(target) + '/' + shortTemporaryName(nameOf(target))) };
}

bool SafeFileWriter::removeUnfinished(const QString& path)
{
    bool allGone = true;
    for (const QString& temporary : temporaryPaths(path)) {
        const QByteArray fresh = QFile::encodeName(temporary);
        struct stat st;
        if (::lstat(fresh.constData(), &st) != 0) continue;
        // A folder of that name is nobody's unfinished file.
        if (S_ISDIR(st.st_mode)) {
            allGone = false;
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            allGone = (::unlink(fresh.constData()) == 0 || errno == ENOENT) && allGone;
            continue;
        }
        // A writer holds its temporary file's flock until it is renamed over
        // the path: one held is being written now (another copy's save).
        const int fd = ::open(fresh.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            allGone = errno == ENOENT && allGone;
            continue;
        }
        bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!free && errno != EWOULDBLOCK && errno != EINTR) {
            // No flock on this file system: only a file left long enough
            // ago that no write can still be filling it.
            free = std::time(nullptr) - st.st_mtim.tv_sec > LeftoverAge;
        }
        if (free && namesThisFile(fresh, fd)) free = ::unlink(fresh.constData()) == 0 || errno == ENOENT;
        ::close(fd);
        allGone = free && allGone;
    }
    return allGone;
}

bool SafeFileWriter::ensureFolder(const QString& path, QString* error)
{
    const QByteArray folder = folderOf(absoluteSpelled(path));
    if (makeFolders(folder)) return true;
    return fail(error,
        QStringLiteral("Unable to create folder %1: %2").arg(QFile::decodeName(folder), reasonOf(errno)));
}

bool SafeFileWriter::write(const QString& path, const QByteArray& bytes, QString* error)
{
    return write(
        path, [&](QIODevice& device) { return device.write(bytes) == bytes.size(); }, error);
}

bool SafeFileWriter::write(const QString& path, const std::function<bool(QIODevice&)>& fill, QString* error)
{
    return ensureFolder(resolvedTarget(path), error) && replace(path, fill, error) == Outcome::Written;
}

SafeFileWriter::Outcome SafeFileWriter::replace(
    const QString& linkPath, const std::function<bool(QIODevice&)>& fill, QString* error)
{
    return replaceChecked(linkPath, fill, error, nullptr, nullptr, nullptr);
}

SafeFileWriter::Outcome SafeFileWriter::replaceVersion(const QString& path, const Version& expected,
    const std::function<bool(QIODevice&)>& fill, QString* error, Version* found, Version* written)
{
    return replaceChecked(path, fill, error, &expected, found, written);
}

SafeFileWriter::Version SafeFileWriter::versionOf(const QString& path)
{
    return versionAt(QFile::encodeName(path));
}

SafeFileWriter::Version SafeFileWriter::versionOfDescriptor(int fd)
{
    struct stat st;
    return fd >= 0 && ::fstat(fd, &st) == 0 ? versionFrom(st) : Version {};
}

namespace {

SafeFileWriter::Outcome replaceChecked(const QString& linkPath, const std::function<bool(QIODevice&)>& fill,
    QString* error, const SafeFileWriter::Version* expected, SafeFileWriter::Version* found,
    SafeFileWriter::Version* placed)
{
    using Outcome = SafeFileWriter::Outcome;
    const QByteArray target = QFile::encodeName(SafeFileWriter::resolvedTarget(linkPath));
    QByteArray fresh = target + ".new";
    int fd = -1;
    int why = 0;
    Claim claim = claimTemporary(fresh, fd, why);
    if (claim == Claim::Failed && why == ENAMETOOLONG) {
        // "<name>.new" passes the longest name or path the system takes,
        // where the target's own name still fits.
        fresh = folderOf(target) + '/' + shortTemporaryName(nameOf(target));
        claim = claimTemporary(fresh, fd, why);
    }
    if (claim == Claim::Busy) {
        fail(error,
            QStringLiteral("Unable to save %1: another save of it is in progress")
                .arg(QFile::decodeName(target)));
        return Outcome::CannotCreate;
    }
    if (claim == Claim::Failed) {
        fail(error, QStringLiteral("Unable to open %1: %2").arg(QFile::decodeName(fresh), reasonOf(why)));
        return Outcome::CannotCreate;
    }
    // Written over already: nothing is made that would not be put in place.
    if (!stillExpected(target, expected, found, error)) {
        removeOwn(fresh, fd);
        ::close(fd);
        return Outcome::Changed;
    }

    TemporaryFile file(fd);
    const bool filled = fill(file);
    bool written = file.flushAll() && filled;
    why = file.error();
    if (written && ::fsync(fd) != 0) {
        written = false;
        why = errno;
    }
    if (!written) {
        const QString reason = why ? reasonOf(why) : QStringLiteral("the content could not be made");
        fail(error, QStringLiteral("Unable to write %1: %2").arg(QFile::decodeName(fresh), reason));
        removeOwn(fresh, fd);
        ::close(fd);
        return Outcome::WriteFailed;
    }
    const Outcome outcome = replaceWith(target, fresh, fd, expected, found, error);
    if (outcome != Outcome::Written)
        removeOwn(fresh, fd);
    else if (placed)
        *placed = SafeFileWriter::versionOfDescriptor(fd);
    // Closed only now: the flock goes with it. Until then another save of
    // the file finds this one going on, and a cleanup finds no leftover.
    ::close(fd);
    return outcome;
}

} // namespace

void SafeFileWriter::setPieceObserver(std::function<void()> observer)
{
    pieceObserver = std::move(observer);
}

void SafeFileWriter::setOpenedObserver(std::function<void()> observer)
{
    openedObserver = std::move(observer);
}
