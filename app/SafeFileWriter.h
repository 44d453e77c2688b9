#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

// Replaces a file so that a crash or power loss at any moment leaves either the
// previous or the new content at the path, never a truncated or missing file.
// The bytes go to "<path>.new" first and are flushed to disk; the previous file
// is kept as "<path>.old"; the new file is then renamed over the path, which
// the file system does atomically.
class SafeFileWriter
{
public:
    // Answers false and fills error (when given) on any failed step; the file
    // at the path is then the one that was there before.
    static bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // The same for content too large to hold in memory twice: fill writes it
    // into the device and answers false when it could not.
    static bool write(const QString& path, const std::function<bool(QIODevice&)>& fill, QString* error = nullptr);

    // Creates the folder of the path with all missing parents.
    static bool ensureFolder(const QString& path, QString* error = nullptr);
};
