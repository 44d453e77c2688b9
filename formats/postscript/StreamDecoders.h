#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

class ImportBudget;

// Byte-level decoders of the PostScript, Illustrator and PDF import. None
// keeps state between calls; every message goes to the debug log only, the
// callers decide what the user sees.

// The most bytes one decompression may produce: a small file must not be
// able to claim the whole memory.
constexpr qint64 MaxDecodedSize = qint64(512) * 1024 * 1024;

// Inflates a zlib stream (with its header) in 2048-byte steps. True only when
// the stream's end was reached (bytes after it are ignored); otherwise the
// output is empty. Output beyond limit fails too, with tooLarge set. The
// import's budget, when given, is spent a step a KiB of output, and a stop
// it hears fails the inflation.
bool InflateZlib(const char* data, size_t size, QByteArray& out, qint64 limit = MaxDecodedSize,
    bool* tooLarge = nullptr, ImportBudget* budget = nullptr);

// ASCII85 (the data up to "~>" or any character that is not a digit) and
// RunLength data, decoded in place; RunLength ends once most bytes (when
// not negative) are decoded, the run that reaches them whole.
void DecodeAscii85(QByteArray& data);
void DecodeRunLength(QByteArray& data, qint64 most = -1);

// Where binary data of a kind ends, for a reader that passes over it: the
// bytes from data that it takes, its end-of-data marker among them, or -1
// when it does not end within size.
// A zlib stream; decoded (when given) gets the bytes it decodes to, and
// decoding beyond limit gives -1 with tooLarge set.
qint64 ZlibStreamLength(
    const char* data, size_t size, qint64 limit, qint64* decoded = nullptr, bool* tooLarge = nullptr);
// RunLength data, to its end-of-data byte (128); it ends before a run that
// would begin once wanted bytes (when not negative) are decoded, which the
// end-of-data byte may not follow.
qint64 RunLengthLength(const char* data, size_t size, qint64 wanted);
// A JPEG image, from its start marker to its end marker.
qint64 JpegLength(const char* data, size_t size);

// Zstandard frames decoded in two passes, so the result is allocated once at
// its final size. False with an empty output on an empty input, a library
// error, a truncated frame or output beyond limit; outSize may already hold
// the size counted by the first pass.
bool DecompressZstd(
    const QByteArray& input, QByteArray& out, quint64& outSize, qint64 limit = MaxDecodedSize);
