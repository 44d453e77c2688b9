#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Splits the body of a "multipart/x-mixed-replace" reply into its parts, as
// the bytes arrive. Parts with a "content-length" header are cut by their
// length, the others at the next boundary. The search for a boundary resumes
// where the last one stopped, backing off one boundary length so that a
// boundary split across two reads is found; consumed bytes are removed from
// the front of the buffer after every part.
class MjpegPartParser
{
public:
    enum class Outcome
    {
        NeedMore, // wait for more bytes
        Part, // part holds one complete part
        BadLength, // "content-length" is not a non-negative integer (text)
        OverLimit, // the announced length reaches the download limit (length)
    };
    struct Result
    {
        Outcome outcome = Outcome::NeedMore;
        QByteArray part;
        QString text;
        qint64 length = 0;
    };

    enum State
    {
        SeekBoundary = 0,
        EndOfLine = 1,
        HeaderLine = 2,
        CountedPart = 3,
        CountedData = 4,
        DelimitedPart = 5,
        DelimitedData = 6,
    };

    // boundary includes its leading "--".
    void reset(const QByteArray& boundary);
    // Runs over buffer until one part is complete or more bytes are needed.
    Result next(QByteArray& buffer);

    QByteArray boundary;
    int parseState = SeekBoundary;
    int nextState = HeaderLine;
    qint64 searchFrom = 0;
    qint64 lineStart = 0;
    qint64 partStart = 0;
    qint64 partEnd = 0;
    qint64 partLength = 0;
    qint64 pos = 0;
    qint64 downloadLimit = 16 * 1024 * 1024;
    QMap<QString, QString> partHeaders; // lower-case name to lower-case value

private:
    qint64 backedOff(const QByteArray& buffer) const;
};
