#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QIODevice;

// Replaces a file so that a crash or power loss at any moment leaves either the
// previous or the new content at the path, never a truncated or missing file.
// The bytes go to "<path>.new" first (a short name in the same folder where
// that name would pass the longest name or path the system takes) and are
// flushed to disk; the previous file is kept as "<path>.old" where that name
// fits; the new file takes the previous one's permissions and is then renamed
// over the path, which the file system does atomically. A path that is a
// symbolic link writes the file the link names, beside which the temporary
// file and ".old" go, and the link stays. Two saves of one file at once (two
// copies of the program) never mix: the temporary file is held by one writer
// at a time, and the other save fails, saying so, with the file and its
// ".old" as they were.
class SafeFileWriter
{
public:
    // How a replacement ended: done, the temporary file could not be made, it
    // was made but could not be filled or put in place, or the file was no
    // longer the version the caller said it replaces.
    enum class Outcome
    {
        Written,
        CannotCreate,
        WriteFailed,
        Changed,
    };

    // Which file a path names and what it was at a moment: its device and
    // inode (a replacement is another file), its size and its modification
    // time. What a window read or wrote, to tell whether anyone wrote the
    // file since.
    struct Version
    {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        bool operator==(const Version&) const = default;
    };
    // The file the path names now, its links followed.
    static Version versionOf(const QString& path);
    // The file an open descriptor holds.
    static Version versionOfDescriptor(int fd);

    // Answers false and fills error (when given) on any failed step; the file
    // at the path is then the one that was there before. Missing folders of
    // the path are created.
    static bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // The same for content too large to hold in memory twice: fill writes it
    // into the device and answers false when it could not.
    static bool write(
        const QString& path, const std::function<bool(QIODevice&)>& fill, QString* error = nullptr);
    // The streamed replacement into a folder that must exist already, for
    // documents the user places, whose callers tell the two failures apart.
    // A write the system refuses (a full disk) gives the system's reason;
    // another save of the file going on at the moment is CannotCreate.
    static Outcome replace(
        const QString& path, const std::function<bool(QIODevice&)>& fill, QString* error = nullptr);
    // The same, replacing only the version the caller last read or wrote:
    // under the lock every writer of the file takes, before the content is
    // made and again just before it takes the path's place, the file must
    // still be expected; Changed otherwise, the file and its ".old" left as
    // they are, and found says what is there now. written is what the path
    // names once the replacement is done.
    static Outcome replaceVersion(const QString& path, const Version& expected,
        const std::function<bool(QIODevice&)>& fill, QString* error, Version* found, Version* written);

    // Called on this thread each time a piece of a replacement's content has
    // reached its temporary file; none by default. Tests make two saves take
    // turns with it.
    static void setPieceObserver(std::function<void()> observer);
    // Called on this thread once a replacement has opened its temporary
    // file, before it holds the file's lock; none by default. Tests let
    // another writer come between the two.
    static void setOpenedObserver(std::function<void()> observer);

    // Removes the temporary file that a replacement cut short (the program
    // killed while writing) left beside the path; the path itself is never
    // touched, nor a temporary file a live writer still holds. True when
    // there is no such file left.
    static bool removeUnfinished(const QString& path);

    // Creates the folder of the path with all missing parents.
    static bool ensureFolder(const QString& path, QString* error = nullptr);

    // The file the path names, its symbolic links followed as the system
    // follows them: a relative link from the folder the link really is in.
    // A link to a file not there yet names that file. The path itself when
    // it is no link; never cleaned by text ("a/link/.." is where the link
    // leads, then up).
    static QString resolvedTarget(const QString& path);
    // The temporary files a replacement of the path may leave: "<path>.new"
    // and the short name used where that one is too long.
    static QStringList temporaryPaths(const QString& path);
};
