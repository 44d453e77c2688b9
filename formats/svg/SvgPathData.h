#pragma once

#include "core/DPoint2.h"
#include "core/Matrix2.h"
#include "core/Point2.h"

#include <QString>
#include <QStringView>

class PathShape;

// The tokens of path data or a coordinate list, one at a time, read from
// the text itself: a path of millions of commands is read without a copy.
// Letters (but e and E) are tokens of their own; a sign not after an
// exponent, or a second decimal point, starts a new number; blanks and
// commas separate. "nan(ind)" is dropped with the pending token and one
// separator after it. Any other character ends the scan.
class SvgPathTokens
{
public:
    explicit SvgPathTokens(QStringView text)
        : text(text)
    {
    }
    // The next token (a view into the text); false at the end.
    bool Next(QStringView& token);
    // How far into the text the tokens given so far reach.
    qsizetype Position() const { return i; }

private:
    QStringView text;
    qsizetype i = 0;
    // Where the pending token starts, and whether it holds a decimal point.
    qsizetype start = 0;
    bool dot = false;
    bool ended = false;
    // A letter that ended the token just given, given next.
    qsizetype letter = -1;
};

// A number as QString::toFloat reads it (false where that gives no number),
// the common forms read directly: the same float, several times faster.
bool ReadSvgNumber(QStringView text, float& value);

// A token that reads as a number, not a letter.
bool IsSvgNumberToken(QStringView token, float& value);

// One complete group of a path command's numbers: the command letter as
// written (upper case absolute), whether it is its command's first group,
// and its numbers with their text.
struct SvgPathGroup
{
    QChar letter;
    // The letter in upper case: the command.
    QChar command;
    bool first = false;
    int count = 0;
    float values[7] {};
    QStringView texts[7];
};

// The groups of path data in order, as far as the data is well formed:
// every command needs at least one whole group of numbers, numbers that
// make no whole group end the data, the two flags of every arc group must
// be "0" or "1", and anything else where a command or a number is due ends
// the data. What comes before the fault is read; each number is read once.
class SvgPathReader
{
public:
    explicit SvgPathReader(QStringView data)
        : tokens(data)
    {
    }
    // The next group; false at the end of the data or at its first fault.
    bool Next(SvgPathGroup& group);
    // How far into the data the groups given so far reach.
    qsizetype Position() const { return tokens.Position(); }

private:
    bool Take(QStringView& token);

    SvgPathTokens tokens;
    QStringView held;
    bool holding = false;
    bool ended = false;
    bool inCommand = false;
    QChar letter;
    QChar command;
    int arguments = 0;
};

// The path builders of the SVG import. Points are in the element's user
// units and go through the element matrix as they are appended; the open end
// is the path's last vertex.
void AppendSvgLine(const Point2& p, const Matrix2& m, PathShape& path);
void AppendSvgCubic(const Point2& c1, const Point2& c2, const Point2& end, const Matrix2& m, PathShape& path);
// An elliptical arc in end-point form; rotation in degrees, the flags as
// numbers (0 false). Degenerate arcs become a line or nothing.
void AppendSvgArc(const Point2& start, const Point2& end, Point2 radii, float rotation, float largeArc,
    float sweep, const Matrix2& m, PathShape& path);

// The signed angle from u to v.
double SvgVectorAngle(const DPoint2& u, const DPoint2& v);
