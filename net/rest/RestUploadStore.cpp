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

RestUploadStore::RestUploadStore() = default;
RestUploadStore::~RestUploadStore() = default;

QString RestUploadStore::root()
{
    QMutexLocker lock(&mutex);
    if (!folder) {
        // QTemporaryDir makes the folder with mode 0700 under a random name.
        folder
            = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("quenmark-rest-XXXXXX")));
        if (!folder->isValid())
            qDebug().noquote() << "RestUploadStore: no upload folder:" << folder->errorString();
    }
    return folder->isValid() ? folder->path() : QString();
}

QString RestUploadStore::store(const QString& name, const QByteArray& bytes)
{
    const QString base = root();
    if (base.isEmpty()) return QString();
    int number = 0;
    {
        QMutexLocker lock(&mutex);
        number = next++;
    }
    const QString subfolder = QDir(base).filePath(QString::number(number));
    if (!QDir().mkdir(subfolder)) return QString();
    const QString path = QDir(subfolder).filePath(name);
    QFile file(path);
    // NewOnly: created here or not at all, so nothing planted is written through.
    bool stored = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    stored = stored && file.write(bytes) == bytes.size();
    stored = stored && file.flush();
    if (file.isOpen()) {
        file.close();
        stored = stored && file.error() == QFileDevice::NoError;
    }
    if (!stored) {
        QDir(subfolder).removeRecursively();
        return QString();
    }
    return path;
}

void RestUploadStore::release(const QString& path)
{
    const QString base = root();
    if (base.isEmpty() || path.isEmpty()) return;
    const QDir subfolder = QFileInfo(path).dir();
    // Only a numbered folder of this store.
    if (QFileInfo(subfolder.path()).dir().absolutePath() != QDir(base).absolutePath()) return;
    QDir(subfolder).removeRecursively();
}
