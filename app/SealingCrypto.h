#pragma once

#include <QByteArray>

// Byte-array ciphers over OpenSSL. Every failure is an empty result.

// RSAES-OAEP (SHA-256, MGF1 SHA-256, empty label) under a 2048-bit public key
// given by its 256-byte big-endian modulus and the exponent 65537. At most 190
// message bytes; the result is always the 256-byte block, leading zeros kept.
QByteArray RsaOaepEncrypt(const QByteArray& data, const QByteArray& modulus);

// AES-256-CBC with PKCS#7 padding. The key is cut or zero-padded to 32 bytes.
// An initialisation vector of other than 16 bytes (none included) is replaced
// by a random one; the result is the vector followed by the ciphertext.
QByteArray AesCbcEncrypt(const QByteArray& data, const QByteArray& key, QByteArray iv = {});

// The inverse of AesCbcEncrypt: the 16-byte vector, then whole blocks. Empty
// for less than two blocks, a length off the block size, or bad padding.
QByteArray AesCbcDecrypt(const QByteArray& data, const QByteArray& key);
