#include "core/EXIFStream.h"

EXIFStream::EXIFStream(const QByteArray& bytes)
    : bytes(bytes)
    , length(qint32(bytes.size()))
{
}

EXIFStream::~EXIFStream() = default;

bool EXIFStream::HasData() const
{
    return length != 0;
}

const quint8* EXIFStream::Read(unsigned n)
{
    // In 64 bits, so that a huge request cannot wrap round to a small one.
    if (qint64(position) + qint64(n) > qint64(length)) return nullptr;
    // constData keeps the array shared with the caller's copy.
    const auto* at = reinterpret_cast<const quint8*>(bytes.constData()) + position;
    position += qint32(n);
    return at;
}

bool EXIFStream::Skip(unsigned n)
{
    const qint64 next = qint64(position) + qint64(n);
    position = next > qint64(length) ? length : qint32(next);
    return next < qint64(length);
}
