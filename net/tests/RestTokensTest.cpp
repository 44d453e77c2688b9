// Bearer tokens: minute tokens against openssl and their window, one-time
// tokens and their replay store, and the capability table.

#include "net/rest/RestTokens.h"
#include "net/rest/RestCap.h"
#include "net/rest/RestNonceStore.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Computes the expected digest outside the code under test, by piping the message to the openssl
// program. The key travels as a process argument and the message through stdin with no newline
// added, so the digest covers exactly these bytes. It needs openssl on the search path: if that
// does not start, the output is empty, split still yields one empty element, and the caller's
// comparison fails.
QByteArray OpensslHmac(const QString& secret, const QByteArray& message)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
        { QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-hmac"), secret });
    openssl.write(message);
    // openssl reads until end of input, so without this close it would keep waiting and
    // waitForFinished would time out.
    openssl.closeWriteChannel();
    EXPECT_TRUE(openssl.waitForFinished());
    // "SHA2-256(stdin)= <hex>" or "(stdin)= <hex>"
    return openssl.readAllStandardOutput().trimmed().split(' ').last();
}

// Twenty hex digits, inside the 16 to 64 that the form test below accepts.
const QByteArray Nonce = "0123456789abcdef0123";

} // namespace

TEST(RestTokens, TheMinuteTokenIsTheHmacOfTheMinuteNumber)
{
    // The second secret has spaces and non-ASCII letters, so both sides must turn it into the same
    // key bytes. The argument list needs no quoting for the spaces.
    for (const QString& secret : { QStringLiteral("s3cr3t"), QStringLiteral("Grüße mit Leerzeichen") }) {
        // 0 and 59 are the two ends of minute 0; 1700000000 and 1700000039 are seconds 20 and 59
        // of minute 28333333.
        for (qint64 at : { qint64(0), qint64(59), qint64(1700000000), qint64(1700000039) }) {
            SCOPED_TRACE(at);
            EXPECT_EQ(RestMinuteToken(secret, at), OpensslHmac(secret, QByteArray::number(at / 60)));
        }
    }
    EXPECT_EQ(RestMinuteToken("s", 119).size(), 64);
}

TEST(RestTokens, AMinuteTokenIsValidInItsMinuteAndTheNext)
{
    const QString secret = QStringLiteral("s3cr3t");
    const qint64 now = 60 * 28333333 + 30; // half a minute into a minute
    struct Case
    {
        qint64 madeSecondsAgo;
        bool valid;
    };
    // With now at second 30, a token made 90 s ago dates from second 0 of the previous minute and
    // passes; at 91 s it falls into the minute before that and fails. A token from the coming
    // minute (-60) is refused too.
    const Case cases[] = { { 0, true }, { 30, true }, { 61, true }, { 90, true }, { 91, false },
        { 120, false }, { -60, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.madeSecondsAgo);
        EXPECT_EQ(MatchesMinuteToken(secret, RestMinuteToken(secret, now - c.madeSecondsAgo), now), c.valid);
    }
    // At a minute boundary both the old and the new token pass.
    const qint64 boundary = 60 * 28333334;
    EXPECT_TRUE(MatchesMinuteToken(secret, RestMinuteToken(secret, boundary - 1), boundary));
    EXPECT_TRUE(MatchesMinuteToken(secret, RestMinuteToken(secret, boundary), boundary + 59));
    EXPECT_FALSE(MatchesMinuteToken(QStringLiteral("other"), RestMinuteToken(secret, now), now));
    EXPECT_FALSE(MatchesMinuteToken(secret, RestMinuteToken(secret, now).toUpper(), now));
}

TEST(RestTokens, OneTimeTokensHaveAFixedForm)
{
    // No secret produced this value, yet it parses: parsing checks the form alone and says nothing
    // about whether the MAC is right.
    const QByteArray mac(64, 'a');
    struct Case
    {
        QByteArray token;
        bool parsed;
    };
    const Case cases[] = {
        { "1700000000." + Nonce + '.' + mac, true },
        { "1700000000." + QByteArray(16, 'f') + '.' + mac, true },
        { "1700000000." + QByteArray(64, 'f') + '.' + mac, true },
        { "1700000000." + QByteArray(15, 'f') + '.' + mac, false },
        { "1700000000." + QByteArray(65, 'f') + '.' + mac, false },
        { "1700000000." + QByteArray(16, 'g') + '.' + mac, false },
        { "-5." + Nonce + '.' + mac, false },
        { "." + Nonce + '.' + mac, false },
        { "1700000000." + Nonce + '.' + mac.left(63), false },
        { "1700000000." + Nonce + '.' + mac + ".x", false },
        { RestMinuteToken("s", 1), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        EXPECT_EQ(ParseRestOneTimeToken(c.token).has_value(), c.parsed);
    }
    const auto token
        = ParseRestOneTimeToken(MakeRestOneTimeToken("s", 1700000000, Nonce, "GET", "/api/status"));
    ASSERT_TRUE(token);
    EXPECT_EQ(token->time, 1700000000);
    EXPECT_EQ(token->nonce, Nonce);
    // The MAC covers time, nonce, method and path, so a token made for one request does not fit
    // another.
    EXPECT_EQ(token->mac, OpensslHmac("s", "1700000000." + Nonce + ".GET /api/status"));
}

TEST(RestTokens, TheNonceStoreTakesEachNonceOncePerSecretAndRefusesWhenFull)
{
    RestNonceStore store(3);
    EXPECT_TRUE(store.take("a", "n1", 1000));
    EXPECT_FALSE(store.take("a", "n1", 1100)); // replayed within 120 s
    EXPECT_TRUE(store.take("b", "n1", 1100)); // another secret's
    EXPECT_TRUE(store.take("a", "n2", 1100));
    // A full store turns away even an unseen nonce instead of forgetting a live one, which could
    // then be replayed.
    EXPECT_FALSE(store.take("a", "n3", 1110)); // full of live nonces
    EXPECT_EQ(store.size(), 3);
    // Once the first has aged out there is room again, and it may come back.
    EXPECT_TRUE(store.take("a", "n1", 1121));
    // At 1121 the entry from 1000 was 121 s old and made room; taking n1 again used that place up.
    EXPECT_FALSE(store.take("a", "n3", 1121)); // full again
    EXPECT_FALSE(store.take("a", "n2", 1130)); // still remembered
}

TEST(RestTokens, ComparisonIsExact)
{
    EXPECT_TRUE(RestConstantTimeEquals("abc", "abc"));
    EXPECT_FALSE(RestConstantTimeEquals("abc", "abd"));
    EXPECT_FALSE(RestConstantTimeEquals("abc", "abcd"));
    EXPECT_TRUE(RestConstantTimeEquals("", ""));
}

TEST(RestCaps, OnlyControlCannotBeGranted)
{
    ASSERT_EQ(RestCapTable().size(), 5);
    QStringList names;
    for (const RestCapInfo& info : RestCapTable()) {
        names << QString::fromLatin1(info.wireName);
        EXPECT_EQ(info.grantable, info.cap != RestCap::Control);
    }
    EXPECT_EQ(names, (QStringList { "state", "control", "project", "upload", "project_write" }));
    EXPECT_EQ(FindRestCap("upload"), RestCap::Upload);
    EXPECT_FALSE(FindRestCap("Upload"));
    // The pendant set holds control even though the table marks it as not grantable.
    EXPECT_EQ(PendantCaps(), (QSet<QString> { "state", "control", "upload" }));
}
