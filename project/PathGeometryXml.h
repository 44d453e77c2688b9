#pragma once

#include "shapes/Prim.h"
#include "shapes/ShapeValueReaders.h"
#include "shapes/SharedPathTable.h"
#include "shapes/Vert.h"

#include <QList>
#include <QString>

#include <string_view>

class PathShape;
class QXmlStreamWriter;
class XmlPullReader;

// Compact text of a vertex list: components that are 0 are left out.
QString VertexListText(const QList<Vert>& verts);
// "LineOpen" / "LineClosed" for plain chains of lines, else "L a b" / "B a b"
// entries.
QString PrimitiveListText(const QList<Prim>& prims, int vertexCount);

// The path's geometry tables for one document write; null tables mean that
// geometry is not shared.
struct PathGeometryTables
{
    SharedPrimTable* prims = nullptr;
    SharedVertTable* verts = nullptr;
};

// Numbers the stored lists in key order and forgets what was written, ready
// for the next document.
template<typename T> void PrepareForWrite(SharedPathTable<T>& table);
// The stored list of key is held by a path as well as by the table.
template<typename T> bool IsSharedInTable(const SharedPathTable<T>& table, const QByteArray& key);

// Attributes of a path's element ("StartV", "Direction", and with shared
// geometry "VertID" / "PrimID"); the children follow with WritePathChildren.
void WritePathAttributes(
    QXmlStreamWriter& writer, const PathShape& path, int formatVersion, const PathGeometryTables& tables);
void WritePathChildren(
    QXmlStreamWriter& writer, const PathShape& path, int formatVersion, const PathGeometryTables& tables);

// Reads the verbose "P" element the reader stands on and leaves it at its
// end; a primitive naming a vertex not read yet is dropped with a warning.
void ReadPrimElement(XmlPullReader& reader, PathShape& path);
// Reads the verbose "V" element the reader stands on (vx, vy, c0x, c0y, c1x,
// c1y, sm), appends one vertex and leaves the reader at the element's end.
void ReadVertexElement(XmlPullReader& reader, PathShape& path);

// The compact lists ("VertList", "PrimList") are read by ReadVertexList and
// ReadPrimitiveList (shapes/ShapeValueReaders.h).

// Drops the primitives that name a vertex outside the path's own list; true
// when any was dropped. A list shared with other paths is left to them.
bool DropPrimitivesOutsideVertices(PathShape& path);
