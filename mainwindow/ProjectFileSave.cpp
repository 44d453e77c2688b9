/*
 * Fills a temporary file in the target's own folder, since a rename cannot cross file systems, and
 * leaves the target untouched until that rename; on failure QTemporaryFile's destructor deletes
 * what was written.
 */
#include "mainwindow/ProjectFileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

QString ProjectFileSave::TemporaryTemplate(const QString& target)
{
    // The complete base name runs to the last dot: "box.v2.qnpj" gives "box.v2_XXXXXX.qnpj".
    const QFileInfo info(target);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_XXXXXX.") + info.suffix();
}

ProjectFileSave::Result ProjectFileSave::Write(const QString& target, const std::function<bool(QIODevice&)>& fill,
                                               QString* error)
{
    QTemporaryFile file(TemporaryTemplate(target));
    if (!file.open()) {
        if (error) *error = file.errorString();
        return CannotCreate;
    }
    const QFileInfo old(target);
    // QTemporaryFile creates its file for the owner alone; a new target gets 0644 instead.
    file.setPermissions(old.exists() ? old.permissions()
                                     : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // flush() hands Qt's buffer to the system first, or fsync() would miss those bytes.
    const bool filled = fill(file) && file.error() == QFileDevice::NoError && file.flush()
        && ::fsync(file.handle()) == 0;
    if (!filled) {
        if (error) *error = file.errorString();
        return WriteFailed;
    }
    file.close();
    // rename(2) replaces the target in one step; QFile::rename refuses an
    // existing target.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return WriteFailed;
    }
    file.setAutoRemove(false);
    return Written;
}
