#include "app/OpenFileClaim.h"

#include "app/DebugLog.h"
#include "app/LockFiles.h"
#include "app/NormalizePath.h"
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace OpenFileClaim {

QString LockPath(const QString& file)
{
    const QString runtime = RuntimeFolder();
    if (runtime.isEmpty() || file.isEmpty()) return {};
    const QByteArray key
        = QCryptographicHash::hash(NormalizePath(file).toUtf8(), QCryptographicHash::Sha256).toHex();
    return runtime + QStringLiteral("/QuenmarkOpen/") + QString::fromLatin1(key.left(40))
        + QStringLiteral(".lock");
}

bool SameFile(const QString& first, const QString& second)
{
    if (first.isEmpty() || second.isEmpty()) return false;
    return NormalizePath(first) == NormalizePath(second);
}

std::unique_ptr<LockFiles::Lock> Take(const QString& file, bool* heldElsewhere)
{
    if (heldElsewhere) *heldElsewhere = false;
    const QString path = LockPath(file);
    if (path.isEmpty()) return nullptr;
    // Inside the user's own runtime folder: private like it.
    ::mkdir(QFile::encodeName(QFileInfo(path).path()).constData(), 0700);
    auto lock = std::make_unique<LockFiles::Lock>(path);
    if (lock->tryLock()) return lock;
    if (lock->error() == LockFiles::Lock::Error::Held) {
        if (heldElsewhere) *heldElsewhere = true;
    } else if (DebugLogEnabled) {
        qDebug().noquote() << "Open file lock:" << LockFiles::FailureText(*lock);
    }
    return nullptr;
}

} // namespace OpenFileClaim
