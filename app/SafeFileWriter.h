#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Replaces a file so that a crash or power loss at any moment leaves either the
// previous or the new content at the path, never a truncated or missing file.
// The bytes go to "<path>.new" first and are flushed to disk; the previous file
// is kept as "<path>.old"; the new file takes the previous one's permissions
// and is then renamed over the path, which the file system does atomically.
// A path that is a symbolic link writes the file the link names, beside which
// the ".new" and ".old" go, and the link stays.
class SafeFileWriter
{
public:
    // How a replacement ended: done, "<path>.new" could not be made, or it was
    // made but could not be filled or put in place.
    enum class Outcome
    {
        Written,
        CannotCreate,
        WriteFailed,
    };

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
    static Outcome replace(
        const QString& path, const std::function<bool(QIODevice&)>& fill, QString* error = nullptr);

    // Removes the "<path>.new" that a replacement cut short (the program
    // killed while writing) left beside the path; the path itself is never
    // touched. True when there is no such file left.
    static bool removeUnfinished(const QString& path);

    // Creates the folder of the path with all missing parents.
    static bool ensureFolder(const QString& path, QString* error = nullptr);
};
