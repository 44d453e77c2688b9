#pragma once

#include <QByteArray>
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

    // Stores the bytes as name in a new folder; the file's path, or empty
    // when it could not be stored whole (nothing is left behind then).
    QString store(const QString& name, const QByteArray& bytes);
    // The file's import or open has run: its folder and the file go.
    void release(const QString& path);
    // The private folder; empty when it could not be made.
    QString root();

private:
    QMutex mutex;
    std::unique_ptr<QTemporaryDir> folder;
    int next = 0;
};
