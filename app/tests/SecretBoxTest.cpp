#include "PreferencesTestSupport.h"

#include "app/Preferences.h"
#include "app/SecretBox.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

using PairingSecrets = PreferencesTest;

TEST_F(PairingSecrets, AreNeverWrittenInTheClear)
{
    Preferences p;
    RestAppAuth auth;
    auth.secret = QStringLiteral("plain-secret-123");
    auth.appName = QStringLiteral("Phone");
    auth.capabilities = { QStringLiteral("state") };
    p.RestAppAuths = { auth };
    ASSERT_TRUE(p.Save(path(QStringLiteral("prefs.ini"))));

    QFile file(path(QStringLiteral("prefs.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("plain-secret-123"));
    EXPECT_TRUE(bytes.contains(SecretBox::Prefix));

    Preferences loaded;
    ASSERT_EQ(loaded.Load(file.fileName()), Preferences::Loaded);
    ASSERT_EQ(loaded.RestAppAuths.size(), 1);
    EXPECT_EQ(loaded.RestAppAuths.first().secret, auth.secret);
}

TEST_F(PairingSecrets, KeyFileIsPrivateToTheUser)
{
    SecretBox box(path(QStringLiteral("k/secret.key")));
    ASSERT_FALSE(box.protect(QStringLiteral("x")).isEmpty());
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("k/secret.key"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PairingSecrets, PlaintextFromOldFilesIsReadAndResavedProtected)
{
    Preferences p;
    p.FromJson(QJsonObject { { QStringLiteral("RestAppAuths"),
        QJsonArray { QJsonObject { { QStringLiteral("secret"), QStringLiteral("old-plain") },
            { QStringLiteral("app_name"), QStringLiteral("A") },
            { QStringLiteral("capabilities"), QJsonArray() } } } } });
    ASSERT_EQ(p.RestAppAuths.size(), 1);
    EXPECT_EQ(p.RestAppAuths.first().secret, QStringLiteral("old-plain"));
    const QString stored = p.ToJson()
                               .value(QStringLiteral("RestAppAuths"))
                               .toArray()
                               .first()
                               .toObject()
                               .value(QStringLiteral("secret"))
                               .toString();
    EXPECT_TRUE(SecretBox::IsProtected(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("old-plain")));
}

TEST_F(PairingSecrets, ForeignKeyLeavesThePairingLockedButKeepsIt)
{
    SecretBox other(path(QStringLiteral("other.key")));
    const QString foreign = other.protect(QStringLiteral("theirs"));
    Preferences p;
    p.FromJson(QJsonObject { { QStringLiteral("RestAppAuths"),
        QJsonArray { QJsonObject {
            { QStringLiteral("secret"), foreign }, { QStringLiteral("capabilities"), QJsonArray() } } } } });
    ASSERT_EQ(p.RestAppAuths.size(), 1);
    EXPECT_TRUE(p.RestAppAuths.first().secret.isEmpty());
    const QString stored = p.ToJson()
                               .value(QStringLiteral("RestAppAuths"))
                               .toArray()
                               .first()
                               .toObject()
                               .value(QStringLiteral("secret"))
                               .toString();
    EXPECT_EQ(stored, foreign);
}

TEST_F(PairingSecrets, TamperedTextDoesNotOpen)
{
    SecretBox box(path(QStringLiteral("k.key")));
    QString stored = box.protect(QStringLiteral("abc"));
    QString out;
    ASSERT_TRUE(box.unprotect(stored, out));
    EXPECT_EQ(out, QStringLiteral("abc"));
    const int prefix = int(qstrlen(SecretBox::Prefix));
    const QByteArray raw = QByteArray::fromBase64(stored.mid(prefix).toLatin1());
    for (int i = 0; i < raw.size(); ++i) {
        QByteArray bad = raw;
        bad[i] = char(bad[i] ^ 0x01);
        EXPECT_FALSE(
            box.unprotect(QLatin1String(SecretBox::Prefix) + QString::fromLatin1(bad.toBase64()), out))
            << "byte " << i;
    }
}
