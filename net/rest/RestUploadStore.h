#pragma once

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QString>

#include <memory>

class QTemporaryDir;

// Where uploaded files wait for their import or open: one private folder per
// run (a fresh, unpredictable name, readable by this user only) with a
// numbered folder per upload inside. Each file is created new, never over an
// existing file or link. A folder goes once its file was handled, the rest
// when the program ends. Any thread.
class RestUploadStore
{
public:
    static RestUploadStore& instance();
    RestUploadStore();
    ~RestUploadStore();

    // A new, empty file named name in a new folder, open for writing, for a
    // body that arrives piece by piece; null when it cannot be made. The
    // caller releases its path when the file is not wanted.
    std::unique_ptr<QFile> reserve(const QString& name);
    // The file's import or open has run: its folder and the file go.
    void release(const QString& path);
    // The private folder; empty when it could not be made.
    QString root();

private:
    QMutex mutex;
    std::unique_ptr<QTemporaryDir> folder;
    int next = 0;
};
