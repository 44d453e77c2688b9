#pragma once

#include <QByteArray>

// RSAES-OAEP (SHA-256, MGF1 SHA-256, empty label) under a public key given by
// its big-endian modulus and exponent 65537. Empty when the key is unusable.
QByteArray RsaOaepEncrypt(const QByteArray& data, const QByteArray& modulus);

// AES-256-CBC with PKCS#7 padding. Without an initialisation vector a random
// one is drawn; the result is the vector followed by the ciphertext.
QByteArray AesCbcEncrypt(const QByteArray& data, const QByteArray& key, const QByteArray& iv = {});
