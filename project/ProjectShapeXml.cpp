#include "core/AppContext.h"
#include "project/PathGeometryXml.h"
#include "project/Project.h"
#include "project/ShapeAttributeValues.h"
#include "project/XmlPullReader.h"
#include "project/XmlValues.h"
#include "shapes/ArrayShape.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/LeaveOutShapes.h"
#include "shapes/PathShape.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/PolygonShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/parametric/StarShape.h"
#include "shapes/text/BrailleShape.h"
#include "shapes/text/TextShape.h"

#include <QCoreApplication>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <string_view>

namespace {

constexpr int ToolLayerType = 2;
// The manual tab mode and its on bit, as kept in the flag word's high byte.
constexpr uint16_t ManualTabBits = Shape::ManualTabMode | Shape::ManualTabsSet;

bool isToolLayer(const Layer* layer)
{
    return layer && layer->type == ToolLayerType;
}

int mapLayerIndex(int v)
{
    if (v < 0) return 0;
    if (v <= 30) return v;
    return (v % 2) ? 31 : 30;
}

// As ReadShapeInt and ReadShapeFloat: text that is no such number reads as 0.
int readInt(XmlView text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

float readFloat(XmlView text)
{
    bool ok = false;
    const float v = text.toFloat(&ok);
    return ok && std::isfinite(v) ? v : 0.0f;
}

float readFloat(std::string_view text)
{
    return readFloat(XmlView(text.data(), qsizetype(text.size())));
}

QString tabText(const QList<Point2>& tabs)
{
    std::string out;
    for (const Point2& p : tabs) {
        AppendXmlFloat(out, p.x, 8);
        out += ',';
        AppendXmlFloat(out, p.y, 8);
        out += ' ';
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString transformText(const Matrix2& m)
{
    std::string out;
    for (float v : { m.m11, m.m12, m.m21, m.m22, m.dx, m.dy }) {
        if (!out.empty()) out += ' ';
        AppendXmlFloat(out, v, 8);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// Calls take(piece) for each piece of text between the separators, the empty
// ones included.
template<typename Take> void forEachPiece(std::string_view text, char separator, Take take)
{
    for (;;) {
        const size_t at = text.find(separator);
        if (!take(text.substr(0, at))) return;
        if (at == std::string_view::npos) return;
        text.remove_prefix(at + 1);
    }
}

// "x,y x,y ...": pieces that are not two numbers joined by a comma are left out.
QList<Point2> readTabText(XmlView text)
{
    QList<Point2> out;
    forEachPiece(text.view(), ' ', [&](std::string_view piece) {
        if (piece.empty()) return true;
        const size_t comma = piece.find(',');
        if (comma != std::string_view::npos && piece.find(',', comma + 1) == std::string_view::npos)
            out.append(Point2 { readFloat(piece.substr(0, comma)), readFloat(piece.substr(comma + 1)) });
        return true;
    });
    return out;
}

Matrix2 readTransformText(XmlView text)
{
    float v[6] = { 1, 0, 0, 1, 0, 0 };
    int i = 0;
    forEachPiece(text.view(), ' ', [&](std::string_view piece) {
        v[i++] = readFloat(piece);
        return i < 6;
    });
    return Matrix2(v[0], v[1], v[2], v[3], v[4], v[5]);
}

Shape* createShape(XmlView type, const XmlAttributes& attrs)
{
    if (type == u"Bitmap") return new BitmapShape;
    if (type == u"Model") {
        if (readInt(attrs.value(QLatin1String("ModelGroup"))) == 1) return new GroupModelShape;
        return new ModelShape;
    }
    if (type == u"Path") return new PathShape;
    if (type.isEmpty() || type == u"Group") return new GroupShape;
    if (type == u"Ellipse") return new EllipseShape;
    if (type == u"Rect") return new RectShape;
    if (type == u"Text") return new TextShape;
    if (type == u"Polygon") return new PolygonShape;
    if (type == u"Star") return new StarShape;
    if (type == u"DualStar") return new DualStarShape;
    if (type == u"BarCode" || type == u"QrCode") return new BarCodeShape;
    if (type == u"Braille") return new BrailleShape;
    if (type == u"VirtualArray") return new ArrayShape;
    return nullptr;
}

void reportReaderError(XmlPullReader& reader)
{
    if (reader.hasError())
        ProjectLoadWarnings.append(
            QStringLiteral("%0 (line %1?)").arg(reader.errorString()).arg(reader.lineNumber()));
}

} // namespace

void Project::BeginShapeWrite()
{
    cutIndexOfShape.clear();
    nextCutIndex = 0;
}

namespace {

// A text without text carries nothing and is never written. Groups are
// written whatever they hold: an empty group read back is written again, so
// that nested empty groups stay as they are through any number of saves.
bool leftOut(Shape* shape)
{
    return shape->GetType() == ShapeType::Text && static_cast<TextShape*>(shape)->Text.isEmpty();
}

bool writtenChild(Shape* child)
{
    switch (child->GetType()) {
    case ShapeType::Path:
        return !static_cast<PathShape*>(child)->prims().isEmpty();
    case ShapeType::VirtualArray:
        return !static_cast<ArrayShape*>(child)->Sources.isEmpty();
    default:
        return !leftOut(child);
    }
}

} // namespace

void Project::WriteShape(
    Shape* shape, QXmlStreamWriter& w, const QString& elementName, int version, bool share)
{
    if (!shape || leftOut(shape)) return;

    // Groups are walked with a stack of their own, so that no depth of
    // nesting can exhaust the call stack.
    struct OpenGroup
    {
        MinNode* next;
        // This group switched the writer's formatting off for its children.
        bool unformatted;
    };
    QList<OpenGroup> open;
    Shape* s = shape;
    const QString* name = &elementName;
    bool shareThis = share;
    static const QString childName = QStringLiteral("Shape");
    while (s) {
        if (WriteShapeStart(s, w, *name, version, shareThis)) {
            // Automatic formatting indents every line by the depth, which
            // makes the size of a deep chain of groups grow with the square
            // of its depth; deeper children go on without line breaks.
            const bool unformat = open.size() + 1 > MaxIndentedGroupDepth && w.autoFormatting();
            if (unformat) w.setAutoFormatting(false);
            open.append(OpenGroup { static_cast<GroupShape*>(s)->Children.head, unformat });
        }
        s = nullptr;
        while (!s && !open.isEmpty()) {
            OpenGroup& top = open.last();
            while (top.next && !writtenChild(static_cast<Shape*>(top.next)))
                top.next = top.next->next;
            if (top.next) {
                s = static_cast<Shape*>(top.next);
                top.next = top.next->next;
                name = &childName;
                shareThis = true;
                break;
            }
            if (top.unformatted) w.setAutoFormatting(true);
            open.removeLast();
            w.writeEndElement(); // Children
            w.writeEndElement(); // the group's own element
        }
    }
}

bool Project::WriteShapeStart(
    Shape* shape, QXmlStreamWriter& w, const QString& elementName, int version, bool share)
{
    const bool group = shape->GetType() == ShapeType::Group;
    w.writeStartElement(elementName);
    w.writeAttribute(QStringLiteral("Type"), shape->TypeName());
    auto found = cutIndexOfShape.constFind(shape);
    if (found == cutIndexOfShape.constEnd()) {
        shape->OpIndex = nextCutIndex++;
        found = cutIndexOfShape.insert(shape, shape->OpIndex);
    }
    const bool array = shape->GetType() == ShapeType::VirtualArray;
    Layer* layer = shape->GetLayer();
    if (layer && !isToolLayer(layer)) w.writeAttribute(QStringLiteral("OpIndex"), QString::number(*found));
    if (layer && !array) w.writeAttribute(QStringLiteral("LayerIndex"), QString::number(layer->index));
    if (shape->CutOrder != 0) w.writeAttribute(QStringLiteral("CutOrder"), QString::number(shape->CutOrder));
    if (shape->PowerScale != 1.0f)
        w.writeAttribute(QStringLiteral("PowerScale"), FormatXmlFloat(shape->PowerScale * 100.0f, 6));
    if (!shape->Parent && shape->IsLocked()) w.writeAttribute(QStringLiteral("Locked"), QStringLiteral("1"));
    const int id = idOfShape.value(shape, -1);
    if (id >= 0) w.writeAttribute(QStringLiteral("ShapeID"), QString::number(id));
    if (shape->HasFlag(Shape::IsUsedBy) && shape->UsedBy) {
        const int user = idOfShape.value(shape->UsedBy, -1);
        if (user >= 0) w.writeAttribute(QStringLiteral("UsedByID"), QString::number(user));
    }

    // An array writes its own number here, its sources the number of their
    // array; an array the numbering did not reach is entered with 0.
    if (Shape* owner = array ? shape : shape->OwnerArray) {
        const auto found = arrayIds.constFind(owner);
        const int arrayId = found != arrayIds.constEnd() ? *found : *arrayIds.insert(owner, 0);
        w.writeAttribute(QStringLiteral("VArrayID"), QString::number(arrayId));
    }

    auto* path = shape->GetType() == ShapeType::Path ? static_cast<PathShape*>(shape) : nullptr;
    const PathGeometryTables tables = share && shareGeometry
        ? PathGeometryTables { &primitiveTable, &vertexTable }
        : PathGeometryTables {};
    if (path)
        WritePathAttributes(w, *path, version, tables);
    else
        WriteShapeContent(shape, w, version);

    w.writeTextElement(QStringLiteral("XForm"), transformText(shape->Transform));
    if (shape->HasFlag(Shape::AutoTabsSet) && !shape->AutoTabs.isEmpty())
        w.writeTextElement(QStringLiteral("Tabs"), tabText(shape->AutoTabs));
    // Hand-placed tabs live beside the automatic ones; readers that do not
    // know this element skip it.
    if (shape->HasFlag(Shape::ManualTabMode) || !shape->ManualTabs.isEmpty()) {
        w.writeStartElement(QStringLiteral("ManualTabs"));
        w.writeAttribute(QStringLiteral("Flags"), QString::number((shape->Flags & ManualTabBits) >> 8));
        w.writeCharacters(tabText(shape->ManualTabs));
        w.writeEndElement();
    }

    if (shape->GetType() == ShapeType::Model) WriteModelChildren(static_cast<ModelShape*>(shape), w);
    if (group) {
        w.writeStartElement(QStringLiteral("Children"));
        return true;
    }
    if (path) WritePathChildren(w, *path, version, tables);
    w.writeEndElement();
    return false;
}

Shape* Project::ReadShape(XmlPullReader& r, GroupShape* parent)
{
    const XmlAttributes attrs = r.attributes();
    const XmlView type = attrs.value(QLatin1String("Type"));
    Shape* shape = createShape(type, attrs);
    if (!shape) {
        ProjectLoadWarnings.append(
            QCoreApplication::translate("Project", "bad shape type %0 in file at line %1")
                .arg(type.toString())
                .arg(r.lineNumber()));
        r.skipCurrentElement();
        return nullptr;
    }
    auto* path = shape->GetType() == ShapeType::Path ? static_cast<PathShape*>(shape) : nullptr;
    auto* group = shape->GetType() == ShapeType::Group ? static_cast<GroupShape*>(shape) : nullptr;

    shape->LoadIndex = shapeSerial++;
    shape->CutOrder = readInt(attrs.value(QLatin1String("CutOrder")));
    int layerIndex = 0;
    if (attrs.hasAttribute(QLatin1String("CutIndex")))
        layerIndex = mapLayerIndex(readInt(attrs.value(QLatin1String("CutIndex"))));
    else if (attrs.hasAttribute(QLatin1String("LayerIndex")))
        layerIndex = mapLayerIndex(readInt(attrs.value(QLatin1String("LayerIndex"))));
    const bool array = shape->GetType() == ShapeType::VirtualArray;
    if (!array) shape->SetLayer(theApp.GetCutSetting(layerIndex));
    shape->OpIndex
        = attrs.hasAttribute(QLatin1String("OpIndex")) ? readInt(attrs.value(QLatin1String("OpIndex"))) : -1;
    if (isToolLayer(shape->GetLayer())) shape->OpIndex = -1;
    if (shape->OpIndex >= 0) shapeOfCutIndex.insert(shape->OpIndex, shape);
    if (attrs.hasAttribute(QLatin1String("PowerScale")))
        shape->PowerScale = readFloat(attrs.value(QLatin1String("PowerScale"))) / 100.0f;
    if (!parent && attrs.hasAttribute(QLatin1String("Locked")))
        shape->SetFlag(Shape::Locked, readInt(attrs.value(QLatin1String("Locked"))) != 0);
    if (attrs.hasAttribute(QLatin1String("ShapeID"))) {
        const int id = readInt(attrs.value(QLatin1String("ShapeID")));
        idOfShape.insert(shape, id);
        shapeOfId.insert(id, shape);
    }
    if (attrs.hasAttribute(QLatin1String("UsedByShape")))
        ReadPairAttribute(shape, readInt(attrs.value(QLatin1String("UsedByShape"))));
    if (attrs.hasAttribute(QLatin1String("UsesShape"))) {
        shape->SetFlag(Shape::UsesShape, true);
        ReadPairAttribute(shape, readInt(attrs.value(QLatin1String("UsesShape"))));
    }
    const bool hasArrayId = attrs.hasAttribute(QLatin1String("VArrayID"));
    const int arrayId = hasArrayId ? readInt(attrs.value(QLatin1String("VArrayID"))) : -1;
    if (array) {
        if (hasArrayId) arrayIds.insert(shape, arrayId);
    } else if (arrayId >= 0) {
        arraySources[arrayId].append(shape);
    }
    auto* model = shape->GetType() == ShapeType::Model ? static_cast<ModelShape*>(shape) : nullptr;
    // Paths, nearly all of a large drawing, are read from the views; the
    // other kinds take their attributes in Qt's form.
    const QXmlStreamAttributes qtAttrs = path ? QXmlStreamAttributes() : r.qtAttributes();
    const ContentRead content
        = path ? ContentRead::Read : ReadShapeContent(shape, qtAttrs, hasArrayId, r.lineNumber());
    if (content == ContentRead::GivenUp) {
        r.skipCurrentElement();
        DiscardReadShape(shape);
        return nullptr;
    }
    int vertId = -1, primId = -1;
    if (path) {
        if (attrs.hasAttribute(QLatin1String("StartV")))
            path->StartV = readInt(attrs.value(QLatin1String("StartV")));
        if (attrs.hasAttribute(QLatin1String("Direction")))
            path->Direction = readInt(attrs.value(QLatin1String("Direction")));
        if (attrs.hasAttribute(QLatin1String("VertID")))
            vertId = readInt(attrs.value(QLatin1String("VertID")));
        if (attrs.hasAttribute(QLatin1String("PrimID")))
            primId = readInt(attrs.value(QLatin1String("PrimID")));
        if (vertId >= 0) {
            if (shareGeometry)
                path->Verts = vertexTable.FindById(vertId);
            else if (verticesById.contains(vertId))
                path->Verts.Replace(verticesById.value(vertId));
        }
    }

    if (formatVersion == 0 || formatVersion == 1) {
        while (r.readNextStartElement()) {
            reportReaderError(r);
            const XmlView name = r.name();
            if (path && formatVersion == 1 && name == u"VertList") {
                ReadVertexList(r.readElementText().view(), *path);
                if (shareGeometry)
                    vertexTable.Register(path->Verts, vertId);
                else if (vertId >= 0)
                    verticesById.insert(vertId, path->verts());
            } else if (path && formatVersion == 1 && name == u"PrimList") {
                ReadPrimitiveList(r.readElementText().view(), *path);
                if (shareGeometry)
                    primitiveTable.Register(path->Prims, primId);
                else if (primId >= 0)
                    primitivesById.insert(primId, path->prims());
            } else if (path && formatVersion == 0 && name == u"V") {
                ReadVertexElement(r, *path);
            } else if (path && formatVersion == 0 && name == u"P") {
                ReadPrimElement(r, *path);
            } else if (name == u"XForm") {
                shape->SetTransform(readTransformText(r.readElementText()));
            } else if (name == u"Tabs") {
                shape->AutoTabs = readTabText(r.readElementText());
                shape->SetFlag(Shape::AutoTabsSet, true);
            } else if (name == u"ManualTabs") {
                const int bits = readInt(r.attributes().value(QLatin1String("Flags")));
                shape->ManualTabs = readTabText(r.readElementText());
                shape->Flags = uint16_t((shape->Flags & ~ManualTabBits) | ((bits << 8) & ManualTabBits));
            } else if (group && name == u"Children") {
                ReadGroupChildren(r, group);
            } else if (model
                && (name == u"XForm3d" || name == u"Mesh" || name == u"Vert3List" || name == u"FaceList")) {
                r.readWithQtReader([&](QXmlStreamReader& q) { return ReadModelChild(q, model); });
            } else if (name == u"BackupPath") {
                ReadTextPathChild(r, shape);
            } else if (formatVersion == 1 && name == u"LogoPath") {
                ReadLogoPath(r, shape);
            } else if (name == u"CutIndex" || name == u"LayerIndex") {
                r.readWithQtReader([&](QXmlStreamReader& q) {
                    int v = 0;
                    if (ReadXmlValueInt(q, v) && !array)
                        shape->SetLayer(theApp.GetCutSetting(mapLayerIndex(v)));
                    return true;
                });
            } else {
                r.skipCurrentElement();
            }
        }
        reportReaderError(r);
    } else {
        r.skipCurrentElement();
    }

    if (path) {
        if (primId >= 0 && path->prims().isEmpty()) {
            if (shareGeometry)
                path->Prims = primitiveTable.FindById(primId);
            else if (primitivesById.contains(primId))
                path->Prims.Replace(primitivesById.value(primId));
        }
        // A list taken by ID, or vertices taken by ID, may come from a path
        // of another length.
        if (DropPrimitivesOutsideVertices(*path))
            ProjectLoadWarnings.append(
                QCoreApplication::translate("Project", "Error: prim uses bad vert index (line %0)")
                    .arg(r.lineNumber()));
        if (shareGeometry) ShareShapeGeometry(path);
    }
    bool usable = content == ContentRead::Read;
    if (shape->GetType() == ShapeType::Text) FinishText(static_cast<TextShape*>(shape));
    if (model) FinishModel(model, qtAttrs);
    if (usable && shape->GetType() == ShapeType::Bitmap)
        usable = FinishBitmap(static_cast<BitmapShape*>(shape), r.lineNumber());
    // A group invalidates its whole subtree, so members are left to the
    // outermost shape read; invalidating every level would cost the square
    // of the depth.
    if (!parent && usable) shape->InvalidateAll();
    if (path && (path->prims().isEmpty() || path->verts().isEmpty())) usable = false;
    // Judged whole, once its members and transforms are read: a coordinate
    // past what a design can hold would turn every measure of the page into
    // infinities or NaN.
    if (!parent && usable)
        usable = DropUnboundedGeometry(shape, droppedOnRead, [this](Shape* s) { DiscardReadShape(s); });
    if (!usable) {
        DiscardReadShape(shape);
        return nullptr;
    }
    return shape;
}

void Project::DiscardReadShape(Shape* shape)
{
    DiscardReadShapes({ shape });
}

void Project::DiscardReadShapes(const QList<Shape*>& shapes)
{
    ForgetReadShapes(shapes, true);
    LeaveOutShapes(shapes);
}

void Project::ReadGroupChildren(XmlPullReader& r, GroupShape* group)
{
    // The reader and the shape code that walks groups recurse once per level
    // of nesting; groups deeper than any drawing needs are left out.
    ++groupReadDepth;
    while (r.readNextStartElement()) {
        reportReaderError(r);
        if (r.name() != u"Shape") {
            r.skipCurrentElement();
            continue;
        }
        const XmlView type = r.attributes().value(QLatin1String("Type"));
        if (groupReadDepth >= MaxGroupDepth && (type.isEmpty() || type == u"Group")) {
            ProjectLoadWarnings.append(QCoreApplication::translate(
                "Project", "Groups nested deeper than %1 levels were left out (line %2)")
                                           .arg(MaxGroupDepth)
                                           .arg(r.lineNumber()));
            r.skipCurrentElement();
            continue;
        }
        if (Shape* child = ReadShape(r, group)) group->AddChild(child, false);
    }
    --groupReadDepth;
}
