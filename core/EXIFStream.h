#pragma once

#include <QByteArray>

// The bytes of an image file held in memory, as the EXIF reader walks them:
// reads hand out addresses inside the shared array without copying, valid
// while the stream lives. A read past the end gives null and leaves the
// position alone, which the reader takes for the end of its input.
class EXIFStream
{
public:
    explicit EXIFStream(const QByteArray& bytes);
    virtual ~EXIFStream();

    virtual bool HasData() const;
    // The next n bytes, or null when fewer are left.
    virtual const quint8* Read(unsigned n);
    // Moves on by n bytes; false once the position has reached the end.
    virtual bool Skip(unsigned n);

    qint32 Position() const { return position; }
    qint32 Length() const { return length; }

private:
    QByteArray bytes;
    qint32 position = 0;
    qint32 length = 0;
};
