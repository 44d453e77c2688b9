/*
 * Gives each upload its own numbered subfolder of one temporary folder made on first use, so equal
 * file names never collide; the mutex covers making that folder and the counter, not the file
 * work.
 */
#include "net/rest/RestUploadStore.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

RestUploadStore& RestUploadStore::instance()
{
    static RestUploadStore store;
    return store;
}

// Defined here because the unique_ptr member needs QTemporaryDir as a complete type.
RestUploadStore::RestUploadStore() = default;
RestUploadStore::~RestUploadStore() = default;

QString RestUploadStore::root()
{
    QMutexLocker lock(&mutex);
    // A failed attempt leaves folder set too, so it is not retried and later calls return an empty
    // path.
    if (!folder) {
        // QTemporaryDir makes the folder with mode 0700 under a random name.
        folder
            = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("quenmark-rest-XXXXXX")));
        if (!folder->isValid())
            qDebug().noquote() << "RestUploadStore: no upload folder:" << folder->errorString();
    }
    return folder->isValid() ? folder->path() : QString();
}

std::unique_ptr<QFile> RestUploadStore::reserve(const QString& name)
{
    // Called before locking: root() takes the same non-recursive mutex.
    const QString base = root();
    if (base.isEmpty()) return nullptr;
    int number = 0;
    {
        QMutexLocker lock(&mutex);
        number = next++;
    }
    const QString subfolder = QDir(base).filePath(QString::number(number));
    if (!QDir().mkdir(subfolder)) return nullptr;
    auto file = std::make_unique<QFile>(QDir(subfolder).filePath(name));
    // NewOnly: created here or not at all, so nothing planted is written through.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        QDir(subfolder).removeRecursively();
        return nullptr;
    }
    return file;
}

void RestUploadStore::release(const QString& path)
{
    const QString base = root();
    if (base.isEmpty() || path.isEmpty()) return;
    // For base/3/a.png this is base/3, whose parent is base; for base/a.png it is base itself,
    // whose parent differs, so nothing is removed.
    const QDir subfolder = QFileInfo(path).dir();
    // Only a numbered folder of this store.
    if (QFileInfo(subfolder.path()).dir().absolutePath() != QDir(base).absolutePath()) return;
    QDir(subfolder).removeRecursively();
}
