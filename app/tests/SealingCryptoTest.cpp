#include "app/SealingCrypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

QByteArray aesOnly(const QByteArray& sealed)
{
    return sealed.mid(16);
}

// A 2048-bit key pair made once for the run; the private half opens what the
// helper sealed under the public modulus.
class RsaPair
{
public:
    static const RsaPair& instance()
    {
        static const RsaPair pair;
        return pair;
    }
    RsaPair(const RsaPair&) = delete;
    RsaPair& operator=(const RsaPair&) = delete;
    ~RsaPair() { EVP_PKEY_free(key); }

    QByteArray open(const QByteArray& block) const
    {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
        QByteArray out(256, 0);
        size_t size = size_t(out.size());
        const bool ok = EVP_PKEY_decrypt_init(ctx) > 0
            && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) > 0
            && EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha256()) > 0
            && EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha256()) > 0
            && EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &size,
                   reinterpret_cast<const unsigned char*>(block.constData()), size_t(block.size()))
                > 0;
        EVP_PKEY_CTX_free(ctx);
        if (!ok) return QByteArrayLiteral("<not opened>");
        out.resize(qsizetype(size));
        return out;
    }

    EVP_PKEY* key = nullptr;
    QByteArray modulus;

private:
    RsaPair()
    {
        key = EVP_RSA_gen(2048);
        BIGNUM* n = nullptr;
        EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
        modulus.resize(BN_num_bytes(n));
        BN_bn2bin(n, reinterpret_cast<unsigned char*>(modulus.data()));
        BN_free(n);
    }
};

const QByteArray nistKey = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const QByteArray nistIv = hex("000102030405060708090a0b0c0d0e0f");

} // namespace

// The AES-256 CBC vectors of NIST SP 800-38A (F.2.5): the four blocks come out
// as published, and the padding block our format adds follows them.
TEST(AesCbc, MatchesTheNistVectors)
{
    const QByteArray plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                 "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const QByteArray cipher = hex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
                                  "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");
    const QByteArray sealed = AesCbcEncrypt(plain, nistKey, nistIv);
    ASSERT_EQ(sealed.size(), 16 + 64 + 16);
    EXPECT_EQ(sealed.left(16).toHex(), nistIv.toHex());
    EXPECT_EQ(sealed.mid(16, 64).toHex(), cipher.toHex());
    EXPECT_EQ(AesCbcDecrypt(sealed, nistKey).toHex(), plain.toHex());
}

TEST(AesCbc, LengthsAndRoundTrips)
{
    const struct
    {
        qsizetype plain;
        qsizetype sealed;
    } rows[] = { { 0, 32 }, { 1, 32 }, { 15, 32 }, { 16, 48 }, { 17, 48 }, { 190, 208 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.plain);
        QByteArray plain(row.plain, Qt::Uninitialized);
        for (qsizetype i = 0; i < plain.size(); ++i)
            plain[i] = char(i * 7 + 1);
        const QByteArray sealed = AesCbcEncrypt(plain, nistKey);
        EXPECT_EQ(sealed.size(), row.sealed);
        const QByteArray opened = AesCbcDecrypt(sealed, nistKey);
        EXPECT_EQ(opened, plain);
    }
    // The empty text's one block is all padding: sixteen bytes of 16.
    const QByteArray empty = AesCbcEncrypt({}, nistKey, nistIv);
    EXPECT_EQ(aesOnly(empty), aesOnly(AesCbcEncrypt(QByteArray(16, '\x10'), nistKey, nistIv)).left(16));
}

TEST(AesCbc, AVectorOfSixteenBytesLeadsAnyOtherIsDrawn)
{
    const QByteArray text = QByteArrayLiteral("the same text twice");
    EXPECT_EQ(AesCbcEncrypt(text, nistKey, nistIv), AesCbcEncrypt(text, nistKey, nistIv));
    const QByteArray wrongLengths[] = { QByteArray(), QByteArray(15, 'v'), QByteArray(17, 'v') };
    for (const QByteArray& iv : wrongLengths) {
        SCOPED_TRACE(iv.size());
        const QByteArray a = AesCbcEncrypt(text, nistKey, iv);
        const QByteArray b = AesCbcEncrypt(text, nistKey, iv);
        ASSERT_EQ(a.size(), 48);
        EXPECT_NE(a.left(16), b.left(16));
        EXPECT_NE(a.left(16), iv.left(16).leftJustified(16, 'v'));
        EXPECT_EQ(AesCbcDecrypt(a, nistKey), text);
        EXPECT_EQ(AesCbcDecrypt(b, nistKey), text);
    }
}

TEST(AesCbc, KeysAreCutOrZeroPaddedTo32Bytes)
{
    const QByteArray text = QByteArrayLiteral("key length");
    const QByteArray shortKey = QByteArrayLiteral("abc");
    const QByteArray padded = shortKey + QByteArray(29, '\0');
    EXPECT_EQ(AesCbcEncrypt(text, shortKey, nistIv), AesCbcEncrypt(text, padded, nistIv));
    EXPECT_EQ(AesCbcEncrypt(text, nistKey + "tail", nistIv), AesCbcEncrypt(text, nistKey, nistIv));
    EXPECT_EQ(AesCbcDecrypt(AesCbcEncrypt(text, padded), shortKey), text);
    EXPECT_EQ(AesCbcDecrypt(AesCbcEncrypt(text, {}), QByteArray(32, '\0')), text);
    EXPECT_TRUE(AesCbcDecrypt(AesCbcEncrypt(text, nistKey), shortKey).isEmpty());
}

TEST(AesCbc, BadInputDecryptsToNothing)
{
    // One whole block of chosen bytes, sealed without its padding block, so
    // that its last bytes are what decryption reads as the padding.
    const auto lastBlockEnding = [](const QByteArray& tail) {
        const QByteArray block = QByteArray(16 - tail.size(), 'x') + tail;
        return AesCbcEncrypt(block, nistKey, nistIv).left(32);
    };
    const QByteArray good
        = AesCbcEncrypt(QByteArrayLiteral("forty bytes of text, more or less......"), nistKey);
    const struct
    {
        const char* what;
        QByteArray data;
    } rows[] = {
        { "one block only", good.left(16) },
        { "not whole blocks", good.left(40) },
        { "empty", QByteArray() },
        { "padding count 0", lastBlockEnding(QByteArray(1, '\0')) },
        { "padding count 17", lastBlockEnding(QByteArray(1, '\x11')) },
        { "padding bytes differ", lastBlockEnding(QByteArray("\x03\x04\x04\x04", 4)) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(AesCbcDecrypt(row.data, nistKey).isEmpty());
    }
    // The same construction with a sound count is accepted.
    EXPECT_EQ(AesCbcDecrypt(lastBlockEnding(QByteArray("\x03\x03\x03", 3)), nistKey), QByteArray(13, 'x'));
}

TEST(RsaOaep, SealsUpTo190BytesIntoOne256ByteBlock)
{
    const RsaPair& pair = RsaPair::instance();
    ASSERT_EQ(pair.modulus.size(), 256);
    const QByteArray messages[] = { QByteArray(), QByteArray(32, '\x5a'), QByteArray(190, '\x01') };
    for (const QByteArray& message : messages) {
        SCOPED_TRACE(message.size());
        const QByteArray block = RsaOaepEncrypt(message, pair.modulus);
        ASSERT_EQ(block.size(), 256);
        EXPECT_EQ(pair.open(block), message);
        EXPECT_NE(RsaOaepEncrypt(message, pair.modulus), block) << "the padding seed is fresh each time";
    }
    // A block whose value is small starts with zero bytes; those stay, so the
    // size never moves off 256 whatever the random seed gave.
    const QByteArray key(32, '\x7f');
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(RsaOaepEncrypt(key, pair.modulus).size(), 256);
}

TEST(RsaOaep, ArgumentsOutOfRangeGiveNothing)
{
    const QByteArray n = RsaPair::instance().modulus;
    const struct
    {
        const char* what;
        QByteArray message;
        QByteArray modulus;
    } rows[] = {
        { "191-byte message", QByteArray(191, 'm'), n },
        { "255-byte modulus", QByteArray(16, 'm'), n.mid(1) },
        { "257-byte modulus", QByteArray(16, 'm'), n + '\x01' },
        { "no modulus", QByteArray(16, 'm'), QByteArray() },
        { "modulus with a leading zero byte", QByteArray(16, 'm'), QByteArray(1, '\0') + n.mid(1) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(RsaOaepEncrypt(row.message, row.modulus).isEmpty());
    }
}
