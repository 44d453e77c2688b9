#pragma once

#include "core/Point2.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

class PathShape;
class QXmlStreamReader;

// Readers for the value texts and small elements of path shapes in project
// files. Old files hold sloppy values: nothing here reports an error for a bad
// number, which simply becomes 0.

// The decimal conversion of number fields, without an end position; text
// without a digit gives 0.
double ParseLeadingNumber(const char* text);

// Appends the vertices of a compact vertex-list text ("V10 20c0x1.5 S V30 40").
// A number token of 32 bytes or more cannot come from a valid list: the whole
// text is rejected, false is returned and the path is left unchanged.
bool ReadVertexListText(const QByteArray& text, PathShape& path);

// Appends the primitives of a primitive-list text ("LineOpen", "LineClosed" or
// "L a b" / "B a b" tokens) over the path's current vertices. A primitive is kept
// only when both its indices name an existing vertex. False, with the path
// unchanged, when a token is too long to be an index.
bool ReadPrimitiveListText(const QByteArray& text, PathShape& path);

// Reads the "V" element the reader stands on (attributes vx, vy, c0x, c0y, c1x,
// c1y, sm), appends one vertex and leaves the reader at the element's end.
void ReadVertexElement(QXmlStreamReader& reader, PathShape& path);

// Reads the element's text as a point list ("1,2 3,4") and appends the points.
void ReadPointListElement(QXmlStreamReader& reader, QList<Point2>& points);
void ReadPointListText(QStringView text, QList<Point2>& points);
