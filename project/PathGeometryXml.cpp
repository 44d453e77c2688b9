/*
 * Writes path geometry in one of two forms and reads back the element form. Below format version 1
 * each vertex and primitive is its own element; from version 1 on they are packed into two texts,
 * and lists shared between paths are written once and then referred to by ID. PrepareForWrite must
 * number the shared tables before a save, and for each path WritePathAttributes comes before
 * WritePathChildren, as a stream writer takes attributes only before child content. When reading,
 * vertices must precede the primitives that index them.
 */
#include "project/PathGeometryXml.h"

#include "core/DecimalConverter.h"
#include "project/XmlPullReader.h"
#include "project/XmlValues.h"
#include "shapes/PathShape.h"

#include <QCoreApplication>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Leaves out components that are exactly zero. This differs from the element form, which leaves
// out a control point's x when it is 1.
void appendComponent(std::string& out, const char* tag, float value)
{
    if (value == 0.0f) return;
    out += tag;
    AppendXmlFloat(out, value, 8);
}

// Checks that each line but the last joins vertex i to i + 1. The last one need only be a line;
// its ends are left to the caller, which tells open from closed by them.
bool isPlainChain(const QList<Prim>& prims)
{
    for (int i = 0; i < prims.size(); ++i) {
        const Prim& p = prims.at(i);
        if (p.type != Prim::Line) return false;
        if (i + 1 < prims.size() && (p.p0 != i || p.p1 != i + 1)) return false;
    }
    return true;
}

} // namespace

// Both texts are made in one byte buffer: a large drawing writes millions of
// numbers, and a string for each was most of the cost of a save.
QString VertexListText(const QList<Vert>& verts)
{
    std::string out;
    // A rough size per vertex to save regrowing the buffer; a longer text still fits, as the
    // string grows.
    out.reserve(size_t(verts.size()) * 40);
    for (const Vert& v : verts) {
        out += 'V';
        AppendXmlFloat(out, v.pos.x, 8);
        out += ' ';
        AppendXmlFloat(out, v.pos.y, 8);
        appendComponent(out, "c0x", v.c0.x);
        appendComponent(out, "c0y", v.c0.y);
        appendComponent(out, "c1x", v.c1.x);
        appendComponent(out, "c1y", v.c1.y);
        // Records only that some flag is set, not its value.
        if (v.flags != 0) out += 'S';
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString PrimitiveListText(const QList<Prim>& prims, int vertexCount)
{
    const int n = int(prims.size());
    if (n == 0) return QStringLiteral("LineOpen");
    if (isPlainChain(prims)) {
        const Prim& last = prims.last();
        // The short words carry no count, so they stand only for chains that use every vertex.
        // With 4 vertices, 0-1, 1-2, 2-3, 3-0 has n = 4 and ends at 0, giving LineClosed; without
        // the last line n = 3 and the end is 3, giving LineOpen. With a fifth, unused vertex
        // neither test holds and the lines are listed one by one.
        if (last.p0 == n - 1) {
            if (last.p1 == 0 && n - 1 == vertexCount - 1) return QStringLiteral("LineClosed");
            if (last.p1 == n && n == vertexCount - 1) return QStringLiteral("LineOpen");
        }
    }
    std::string out;
    out.reserve(size_t(n) * 8);
    for (const Prim& p : prims) {
        // A curve from 0 to 1 followed by a line from 1 to 2 becomes "B0 1L1 2".
        out += p.type == Prim::Bezier ? 'B' : 'L';
        AppendXmlInt(out, p.p0);
        out += ' ';
        AppendXmlInt(out, p.p1);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// Numbers the entries from 0 in the table's iteration order and forgets what the last save wrote.
// If Written kept its old IDs, a second save would refer to lists that its document does not
// contain.
template<typename T> void PrepareForWrite(SharedPathTable<T>& table)
{
    table.Written.clear();
    table.IdOf.clear();
    int id = 0;
    for (auto it = table.ByKey.cbegin(); it != table.ByKey.cend(); ++it)
        table.IdOf.insert(it.value(), id++);
}

// Finding the key is not enough: an entry whose data is detached counts as unshared, just like a
// missing key, and its list is then written in place without an ID.
template<typename T> bool IsSharedInTable(const SharedPathTable<T>& table, const QByteArray& key)
{
    const auto found = table.ByKey.constFind(key);
    return found != table.ByKey.constEnd() && !(*found)->isDetached();
}

// The template bodies live in this source file, so other files can link only to the element types
// instantiated here. A further type needs its own pair of lines.
template void PrepareForWrite(SharedPathTable<Prim>&);
template void PrepareForWrite(SharedPathTable<Vert>&);
template bool IsSharedInTable(const SharedPathTable<Prim>&, const QByteArray&);
template bool IsSharedInTable(const SharedPathTable<Vert>&, const QByteArray&);

namespace {

// Gives -1 when there is no table or the list is not shared. The ID is looked up anew for the
// attributes and for the children, so neither path nor table may change between the two calls, or
// the IDs would not match the lists.
template<typename T> int sharedId(SharedPathTable<T>* table, const QList<T>& list)
{
    if (!table) return -1;
    const QByteArray key = HashPathPoints(list);
    return IsSharedInTable(*table, key) ? table->IdOfKey(key) : -1;
}

} // namespace

void WritePathAttributes(
    QXmlStreamWriter& writer, const PathShape& path, int formatVersion, const PathGeometryTables& tables)
{
    if (path.StartV != -1) writer.writeAttribute(QStringLiteral("StartV"), QString::number(path.StartV));
    if (path.Direction != 0)
        writer.writeAttribute(QStringLiteral("Direction"), QString::number(path.Direction));
    // The element form has no shared lists, so it carries no IDs.
    if (formatVersion < 1) return;
    const int vertId = sharedId(tables.verts, path.verts());
    const int primId = sharedId(tables.prims, path.prims());
    if (vertId >= 0) writer.writeAttribute(QStringLiteral("VertID"), QString::number(vertId));
    if (primId >= 0) writer.writeAttribute(QStringLiteral("PrimID"), QString::number(primId));
}

void WritePathChildren(
    QXmlStreamWriter& writer, const PathShape& path, int formatVersion, const PathGeometryTables& tables)
{
    const QList<Vert>& verts = path.verts();
    const QList<Prim>& prims = path.prims();
    if (formatVersion < 1) {
        for (const Vert& v : verts) {
            writer.writeStartElement(QStringLiteral("V"));
            writer.writeAttribute(QStringLiteral("vx"), FormatXmlFloat(v.pos.x, 8));
            writer.writeAttribute(QStringLiteral("vy"), FormatXmlFloat(v.pos.y, 8));
            // A control point of (1, 0) is the default that ReadVertexElement starts from, so only
            // components that differ are written. The two places must agree, or omitted values
            // would load differently.
            if (v.c0.x != 1.0f) writer.writeAttribute(QStringLiteral("c0x"), FormatXmlFloat(v.c0.x, 8));
            if (v.c0.y != 0.0f) writer.writeAttribute(QStringLiteral("c0y"), FormatXmlFloat(v.c0.y, 8));
            if (v.c1.x != 1.0f) writer.writeAttribute(QStringLiteral("c1x"), FormatXmlFloat(v.c1.x, 8));
            if (v.c1.y != 0.0f) writer.writeAttribute(QStringLiteral("c1y"), FormatXmlFloat(v.c1.y, 8));
            if (v.flags != 0) writer.writeAttribute(QStringLiteral("sm"), QString::number(v.flags));
            writer.writeEndElement();
        }
        for (const Prim& p : prims) {
            writer.writeStartElement(QStringLiteral("P"));
            if (p.type == Prim::Line)
                writer.writeAttribute(QStringLiteral("T"), QStringLiteral("L"));
            else if (p.type == Prim::Bezier)
                writer.writeAttribute(QStringLiteral("T"), QStringLiteral("B"));
            writer.writeAttribute(QStringLiteral("p0"), QString::number(p.p0));
            writer.writeAttribute(QStringLiteral("p1"), QString::number(p.p1));
            writer.writeEndElement();
        }
        return;
    }
    // A shared list goes into the document once; later users carry its ID only.
    const int vertId = sharedId(tables.verts, verts);
    // A list without an ID is written every time. If three paths share vertex list 3, the first
    // writes VertID 3 and the list, the other two only VertID 3.
    if (!(vertId >= 0 && tables.verts->Written.contains(vertId))) {
        writer.writeTextElement(QStringLiteral("VertList"), VertexListText(verts));
        if (vertId >= 0) tables.verts->Written.insert(vertId);
    }
    // Handled apart from the vertices, since a path may share one list and not the other.
    const int primId = sharedId(tables.prims, prims);
    if (!(primId >= 0 && tables.prims->Written.contains(primId))) {
        writer.writeTextElement(QStringLiteral("PrimList"), PrimitiveListText(prims, int(verts.size())));
        if (primId >= 0) tables.prims->Written.insert(primId);
    }
}

namespace {

float finiteFloat(XmlView text)
{
    bool ok = false;
    const float v = text.toFloat(&ok);
    // The finite test catches text that parses well but yields infinity or NaN; like unreadable
    // text, it becomes 0.
    return ok && std::isfinite(v) ? v : 0.0f;
}

} // namespace

void ReadVertexElement(XmlPullReader& reader, PathShape& path)
{
    Vert v;
    v.c0 = Point2 { 1, 0 };
    v.c1 = Point2 { 1, 0 };
    for (const XmlAttribute& a : reader.attributes()) {
        const XmlView name = a.name;
        if (name == u"vx")
            v.pos.x = finiteFloat(a.value);
        else if (name == u"vy")
            v.pos.y = finiteFloat(a.value);
        else if (name == u"c0x")
            v.c0.x = finiteFloat(a.value);
        else if (name == u"c0y")
            v.c0.y = finiteFloat(a.value);
        else if (name == u"c1x")
            v.c1.x = finiteFloat(a.value);
        else if (name == u"c1y")
            v.c1.y = finiteFloat(a.value);
        else if (name == u"sm") {
            bool ok = false;
            const int sm = a.value.toInt(&ok);
            // Any nonzero number collapses to 1, so a flag value of 5 in the document loads as 1.
            v.flags = ok && sm != 0 ? 1 : 0;
        }
    }
    // Vertices are numbered by the order they are added, and the primitives' p0 and p1 refer to
    // those positions.
    path.AddVert(v);
    // Moves on to the element's end, so that the caller's loop continues with the next sibling and
    // not with a child.
    if (reader.isStartElement()) reader.skipCurrentElement();
}

void ReadPrimElement(XmlPullReader& reader, PathShape& path)
{
    const XmlAttributes& attrs = reader.attributes();
    const XmlView t = attrs.value(QLatin1String("T"));
    // Without a type the writer had a value it could not name; such a
    // primitive is taken as a line, the only kind that needs no controls.
    const int type = t == u"B" ? Prim::Bezier : Prim::Line;
    bool ok0 = false, ok1 = false;
    const int p0 = attrs.value(QLatin1String("p0")).toInt(&ok0);
    const int p1 = attrs.value(QLatin1String("p1")).toInt(&ok1);
    // Counts only the vertices read so far. With 4 of them the indices 0 to 3 are accepted, and a
    // primitive placed ahead of its vertices is refused.
    const int count = int(path.verts().size());
    if (ok0 && ok1 && p0 >= 0 && p1 >= 0 && p0 < count && p1 < count) {
        path.AddPrim(type, p0, p1);
    } else {
        // A missing, unreadable or out-of-range index costs just this one primitive; the warning
        // names the line and reading goes on.
        ProjectLoadWarnings.append(
            QCoreApplication::translate("Project", "Error: prim uses bad vert index (line %0)")
                .arg(reader.lineNumber()));
    }
    if (reader.isStartElement()) reader.skipCurrentElement();
}

bool DropPrimitivesOutsideVertices(PathShape& path)
{
    const int count = int(path.verts().size());
    const auto fits
        = [count](const Prim& p) { return p.p0 >= 0 && p.p1 >= 0 && p.p0 < count && p.p1 < count; };
    const QList<Prim>& prims = path.prims();
    // Leaves the path's list untouched when all primitives fit, which includes an empty list.
    if (std::all_of(prims.cbegin(), prims.cend(), fits)) return false;
    QList<Prim> kept;
    for (const Prim& p : prims)
        if (fits(p)) kept.append(p);
    // The loop above reads the path's own list through a reference, so the replacement waits until
    // kept is complete.
    path.Prims.Replace(std::move(kept));
    return true;
}
