#pragma once

#include "core/Point2.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

#include <string_view>

class PathShape;
class QXmlStreamReader;

// Readers for the value texts and small elements of path shapes in project
// files. Old files hold sloppy values: nothing here reports an error for a bad
// number, which simply becomes 0.

// The decimal conversion of number fields, without an end position; text
// without a digit gives 0.
double ParseLeadingNumber(const char* text);

// The compact lists of a path, appended to its own ("V10 20c0x1.5 S V30 40";
// "LineOpen", "LineClosed" or "L a b" / "B a b" over the vertices read). A
// number token of 32 bytes or more cannot come from a valid list: the whole
// text is refused, false returned and the path left unchanged. Bad numbers
// read as 0, as old files need; a primitive naming a vertex the path lacks is
// left out.
bool ReadVertexList(std::string_view text, PathShape& path);
bool ReadPrimitiveList(std::string_view text, PathShape& path);

// Reads the element's text as a point list ("1,2 3,4") and appends the points.
void ReadPointListElement(QXmlStreamReader& reader, QList<Point2>& points);
void ReadPointListText(QStringView text, QList<Point2>& points);
