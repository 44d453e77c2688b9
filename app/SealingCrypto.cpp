#include "app/SealingCrypto.h"

#include <QRandomGenerator>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>

namespace {

template<auto Free> struct Deleter
{
    template<typename T> void operator()(T* p) const { Free(p); }
};
using Bignum = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using ParamBuild = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX_free>>;

const auto* bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

constexpr qsizetype RsaBytes = 256;
// k - 2 * hLen - 2 for a 256-byte modulus and SHA-256.
constexpr qsizetype RsaOaepMaxMessage = RsaBytes - 2 * 32 - 2;
constexpr qsizetype AesKeyBytes = 32;
constexpr qsizetype AesBlock = 16;

QByteArray aesKey(const QByteArray& key)
{
    QByteArray k = key.left(AesKeyBytes);
    k.append(AesKeyBytes - k.size(), '\0');
    return k;
}

} // namespace

QByteArray RsaOaepEncrypt(const QByteArray& data, const QByteArray& modulus)
{
    // A modulus with a leading zero byte is a shorter key, whose block would not be 256 bytes.
    if (modulus.size() != RsaBytes || modulus.at(0) == 0 || data.size() > RsaOaepMaxMessage) return {};
    Bignum n(BN_bin2bn(bytes(modulus), int(modulus.size()), nullptr));
    Bignum e(BN_new());
    if (!n || !e || BN_set_word(e.get(), 65537) != 1) return {};
    ParamBuild build(OSSL_PARAM_BLD_new());
    if (!build || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1
        || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
        return {};
    Params params(OSSL_PARAM_BLD_to_param(build.get()));
    PkeyCtx fromData(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* raw = nullptr;
    if (!params || !fromData || EVP_PKEY_fromdata_init(fromData.get()) <= 0
        || EVP_PKEY_fromdata(fromData.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
        return {};
    Pkey key(raw);
    PkeyCtx ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) <= 0
        || EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha256()) <= 0
        || EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha256()) <= 0)
        return {};
    size_t size = 0;
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &size, bytes(data), size_t(data.size())) <= 0) return {};
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (EVP_PKEY_encrypt(
            ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &size, bytes(data), size_t(data.size()))
        <= 0)
        return {};
    out.resize(qsizetype(size));
    if (out.size() != RsaBytes) return {};
    return out;
}

QByteArray AesCbcEncrypt(const QByteArray& data, const QByteArray& key, QByteArray iv)
{
    if (iv.size() != AesBlock) {
        iv.resize(AesBlock);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(iv.data()), AesBlock / 4);
    }
    const QByteArray k = aesKey(key);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, bytes(k), bytes(iv)) != 1)
        return {};
    QByteArray out(data.size() + AesBlock, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    auto* target = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_EncryptUpdate(ctx.get(), target, &written, bytes(data), int(data.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), target + written, &last) != 1)
        return {};
    out.resize(written + last);
    return iv + out;
}

QByteArray AesCbcDecrypt(const QByteArray& data, const QByteArray& key)
{
    if (data.size() < 2 * AesBlock || data.size() % AesBlock != 0) return {};
    const QByteArray k = aesKey(key);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, bytes(k), bytes(data)) != 1)
        return {};
    const qsizetype cipherSize = data.size() - AesBlock;
    QByteArray out(cipherSize + AesBlock, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    auto* target = reinterpret_cast<unsigned char*>(out.data());
    // The final step checks the PKCS#7 padding: a count of 0 or above 16, or
    // a padding byte that differs from the count, fails.
    if (EVP_DecryptUpdate(ctx.get(), target, &written, bytes(data) + AesBlock, int(cipherSize)) != 1
        || EVP_DecryptFinal_ex(ctx.get(), target + written, &last) != 1)
        return {};
    out.resize(written + last);
    return out;
}
