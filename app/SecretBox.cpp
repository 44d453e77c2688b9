#include "app/SecretBox.h"

#include "app/DesktopKeyring.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int KeySize = 32;
constexpr int IvSize = 12;
constexpr int TagSize = 16;

QString& defaultKeyPath()
{
    static QString path;
    return path;
}

struct CipherCtxDeleter
{
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

bool readKeyFile(const QByteArray& path, QByteArray& key)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    // A key that others could read protects nothing; refuse it rather than use it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        qWarning() << "Ignoring secret key file with unsafe ownership or mode:" << QFile::decodeName(path);
        return false;
    }
    QByteArray bytes(KeySize, '\0');
    const ssize_t n = ::read(fd, bytes.data(), KeySize);
    ::close(fd);
    if (n != KeySize) return false;
    key = bytes;
    return true;
}

bool createKeyFile(const QByteArray& path, QByteArray& key)
{
    QByteArray bytes(KeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), KeySize) != 1) return false;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.constData(), KeySize) == KeySize && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok) {
        ::unlink(path.constData());
        return false;
    }
    key = bytes;
    return true;
}

} // namespace

SecretBox::SecretBox(const QString& keyPath, bool useKeyring)
    : m_keyPath(keyPath)
    , m_useKeyring(useKeyring)
{
}

QString SecretBox::DefaultKeyPath()
{
    if (!defaultKeyPath().isEmpty()) return defaultKeyPath();
    return QDir::homePath() + QStringLiteral("/.Quenmark/secret.key");
}

void SecretBox::SetDefaultKeyPath(const QString& path)
{
    defaultKeyPath() = path;
    Default() = SecretBox(DefaultKeyPath(), path.isEmpty());
}

SecretBox& SecretBox::Default()
{
    // A key path chosen by the program (a test, a portable set-up) means a
    // key file; otherwise the user's keyring keeps the key where there is one.
    static SecretBox box(DefaultKeyPath(), defaultKeyPath().isEmpty());
    return box;
}

bool SecretBox::IsProtected(const QString& stored)
{
    return stored.startsWith(QLatin1String(Prefix));
}

bool SecretBox::ensureKey()
{
    if (m_key.size() == KeySize) return true;
    if (m_useKeyring && keyFromKeyring()) return true;
    return keyFromFile();
}

bool SecretBox::keyFromKeyring()
{
    QByteArray key;
    switch (DesktopKeyring::LookupKey(key)) {
    case DesktopKeyring::Result::Found:
        if (key.size() != KeySize) return false;
        m_key = key;
        return true;
    case DesktopKeyring::Result::NotFound: {
        // A key file from sessions without a keyring moves into the keyring,
        // so that secrets it protected stay readable.
        if (!readKeyFile(QFile::encodeName(m_keyPath), key)) {
            key = QByteArray(KeySize, '\0');
            if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), KeySize) != 1) return false;
        }
        if (!DesktopKeyring::StoreKey(key)) return false;
        QFile::remove(m_keyPath);
        m_key = key;
        return true;
    }
    case DesktopKeyring::Result::Unavailable:
        break;
    }
    return false;
}

bool SecretBox::keyFromFile()
{
    const QByteArray path = QFile::encodeName(m_keyPath);
    if (readKeyFile(path, m_key)) return true;
    if (QFileInfo::exists(m_keyPath)) return false;
    const QString folder = QFileInfo(m_keyPath).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    if (createKeyFile(path, m_key)) return true;
    // Another process may have created the key at the same moment.
    return readKeyFile(path, m_key);
}

QString SecretBox::protect(const QString& secret)
{
    if (!ensureKey()) return QString();
    const QByteArray plain = secret.toUtf8();
    QByteArray out(IvSize + plain.size() + TagSize, '\0');
    auto* iv = reinterpret_cast<unsigned char*>(out.data());
    if (RAND_bytes(iv, IvSize) != 1) return QString();
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int total = 0;
    auto* key = reinterpret_cast<const unsigned char*>(m_key.constData());
    auto* dst = iv + IvSize;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, iv) != 1
        || EVP_EncryptUpdate(ctx.get(), dst, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
               int(plain.size()))
            != 1)
        return QString();
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), dst + total, &len) != 1) return QString();
    total += len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, dst + total) != 1) return QString();
    out.resize(IvSize + total + TagSize);
    return QLatin1String(Prefix) + QString::fromLatin1(out.toBase64());
}

bool SecretBox::unprotect(const QString& stored, QString& secret)
{
    if (!IsProtected(stored)) {
        secret = stored;
        return true;
    }
    const QByteArray raw = QByteArray::fromBase64(stored.mid(int(qstrlen(Prefix))).toLatin1());
    if (raw.size() < IvSize + TagSize || !ensureKey()) return false;
    const auto* iv = reinterpret_cast<const unsigned char*>(raw.constData());
    const int cipherSize = int(raw.size()) - IvSize - TagSize;
    QByteArray plain(cipherSize + 16, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(plain.data());
    QByteArray tag = raw.right(TagSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int total = 0;
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
               reinterpret_cast<const unsigned char*>(m_key.constData()), iv)
            != 1
        || EVP_DecryptUpdate(ctx.get(), dst, &len, iv + IvSize, cipherSize) != 1)
        return false;
    total = len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), dst + total, &len) != 1)
        return false;
    total += len;
    plain.resize(total);
    secret = QString::fromUtf8(plain);
    return true;
}
