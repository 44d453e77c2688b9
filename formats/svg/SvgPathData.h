#pragma once

#include "core/DPoint2.h"
#include "core/Matrix2.h"
#include "core/Point2.h"

#include <QString>
#include <QStringList>

class PathShape;

// Splits path data or a coordinate list into command letters and numbers.
// Letters (but e and E) are tokens of their own; a sign not after an
// exponent, or a second decimal point, starts a new number; blanks and
// commas separate. "nan(ind)" is dropped with the pending token and one
// separator after it. Any other character ends the scan.
void SplitSvgPathData(const QString& text, QStringList& tokens);

// Keeps the longest prefix of complete, well-formed commands: a command
// needs at least one whole group of numbers, numbers that make no whole
// group end the data, and the two flags of every arc group must be "0" or "1".
void TrimPathTokens(QStringList& tokens);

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
