/*
 * Gives the instances run by one user a shared secret through a file in the runtime folder. Each
 * attempt reads the file first and tries to create it only when it is missing or damaged, then
 * reads again, so instances starting together settle on one key. A file that fails the ownership
 * or mode test ends the attempts with an empty key and is left untouched.
 */
#include "net/rest/RestStandbyKey.h"

#include <QDebug>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int KeyLength = 64;

bool IsKey(const QByteArray& text)
{
    if (text.size() != KeyLength) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

enum class Found
{
    Key,
    Missing,
    Damaged, // ours, but not a key: made again
    Untrusted // not a private file of this user: left alone
};

Found ReadKey(const QByteArray& path, QByteArray& key)
{
    // With O_NOFOLLOW a symbolic link at this path fails to open, and any error but ENOENT counts
    // as Untrusted.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Found::Missing : Found::Untrusted;
    struct stat info
    {
    };
    // Tested on the open descriptor, not the path, so the file examined is the file read. Any
    // group or other permission fails: 0640 & 077 is 040.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 077) != 0) {
        ::close(fd);
        return Found::Untrusted;
    }
    // The spare bytes leave room for a line end, which is trimmed, and let a longer run of digits
    // show up as the wrong length.
    char buffer[KeyLength + 2];
    const ssize_t read = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    const QByteArray text = read > 0 ? QByteArray(buffer, int(read)).trimmed() : QByteArray();
    if (!IsKey(text)) return Found::Damaged;
    key = text;
    return Found::Key;
}

// Written to a private file first and linked into place: a sibling reading at
// the same moment sees the whole key or none.
bool MakeKey(const QByteArray& path)
{
    QByteArray key;
    // Four rounds of 64 bits give 16 digits each. The padding keeps the length at 64 when a number
    // has leading zeros: abc becomes 0000000000000abc.
    for (int i = 0; i < KeyLength / 16; ++i)
        key += QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
    QByteArray temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    const bool written = ::fchmod(fd, 0600) == 0
        && ::write(fd, key.constData(), size_t(key.size())) == key.size() && ::fsync(fd) == 0;
    ::close(fd);
    // Unlike a rename, link fails when the path already exists, so a key that a sibling placed
    // first is not overwritten.
    const bool linked = written && ::link(temporary.constData(), path.constData()) == 0;
    ::unlink(temporary.constData());
    return linked;
}

} // namespace

QByteArray ReadOrMakeRestStandbyKey(const QString& folder)
{
    if (folder.isEmpty()) return QByteArray();
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/quenmark-rest-standby.key"));
    for (int attempt = 0; attempt < 5; ++attempt) {
        QByteArray key;
        switch (ReadKey(path, key)) {
        case Found::Key:
            return key;
        case Found::Untrusted:
            qDebug().noquote() << "App API: the standby key file is not a private file of this user";
            return QByteArray();
        case Found::Damaged:
            ::unlink(path.constData());
            break;
        case Found::Missing:
            break;
        }
        // Another instance may have made it meanwhile: read again.
        if (!MakeKey(path)) QThread::msleep(20);
    }
    return QByteArray();
}

QByteArray RestStandbyKey()
{
    // Worked out once per process; an empty result is kept as well.
    static const QByteArray key
        = ReadOrMakeRestStandbyKey(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    return key;
}
