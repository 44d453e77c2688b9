/*
 * Writes a list of shapes as one SVG document. WriteDocument first has CollectExportShapes flatten
 * groups and arrays into plain shapes and pocket fills, then bakes transforms, merges nested fills
 * into regions and passes the results to WriteShape. Many shapes written are working copies, so
 * exportSources leads from a copy to the shape that holds its layer and operation, and
 * exportNumbers gives its id. The copies live in SvgExportState until the document is finished.
 */
#include "formats/svg/SVGTranslator.h"
#include "formats/svg/SvgExport.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CutSettingServices.h"
#include "core/Rect2.h"
#include "geometry/PathTree.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/WriterShapes.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QXmlStreamWriter>

#include <cmath>
#include <memory>
#include <vector>

// What one document collects before it is written.
struct SvgExportState
{
    // Shapes written one by one. The pointers are borrowed, either from the caller's list or from
    // owned.
    QList<Shape*> plain;
    // Pocket outlines, one run each, as copies that may be changed. WriteDocument appends nested
    // outlines to them.
    QList<PathShape*> fills;
    // Keeps the temporary shapes alive until WriteDocument returns; plain, fills and the keys of
    // exportSources point into it.
    std::vector<std::unique_ptr<Shape>> owned;
};

namespace {

// Compared with CutSettingServices::Type: WriteStyle gives a profile a stroke and a pocket a fill.
constexpr int ProfileOperation = 0;
constexpr int PocketOperation = 1;

// Kinds that WriteDocument may replace by a path with the transform worked into it. Rectangles and
// ellipses are not among them, since they are written as elements of their own with a transform
// attribute.
bool IsPathLike(ShapeType t)
{
    switch (t) {
    case ShapeType::Path:
    case ShapeType::Text:
    case ShapeType::Polygon:
    case ShapeType::Star:
    case ShapeType::DualStar:
    case ShapeType::BarCode:
    case ShapeType::Braille:
        return true;
    default:
        return false;
    }
}

QString Num(float v)
{
    return QString::fromLatin1(FormatSvgNumber(v));
}

} // namespace

// Fixed notation with six decimals, shortened: 1.5 is first "1.500000" and ends as "1.5". Values
// that round to zero at six decimals lose their digits.
QByteArray FormatSvgNumber(float value)
{
    QByteArray text = QByteArray::number(double(value), 'f', 6);
    // The zeros go before the point. "100.000000" becomes "100." and then "100": the point stops
    // the first loop, so the zeros of the whole part stay.
    while (text.size() > 1 && text.endsWith('0'))
        text.chop(1);
    while (text.size() > 1 && text.endsWith('.'))
        text.chop(1);
    return text;
}

// Appends the outlines below a node, at every depth, to one target path. The node's own outline is
// not appended, because the target already is that path. Together with the even-odd rule in
// WriteStyle this gives holes and islands: a square with a hole and an island in it becomes one
// path with three runs, of which the ring and the island are filled.
void AppendOutlineTree(
    PathShape& target, const PathTree::Node& node, const QHash<Shape*, PathShape*>& sources)
{
    for (const PathTree::Node* child : node.children) {
        // A node without a source adds nothing itself, but its children are still visited.
        if (PathShape* source = sources.value(child->shape)) target.AppendPath(*source);
        AppendOutlineTree(target, *child, sources);
    }
}

Shape* SVGTranslator::ExportSource(Shape* shape) const
{
    // A shape that was not copied is its own source. The lookup goes one step, so whoever enters a
    // copy of a copy must store ExportSource(shape) and not the shape itself.
    return exportSources.value(shape, shape);
}

bool SVGTranslator::Export(const QList<Shape*>& shapes, QIODevice* device)
{
    // An empty list or a missing device fails before anything is written.
    if (shapes.isEmpty() || !device) return false;
    QXmlStreamWriter writer(device);
    const bool written = WriteDocument(shapes, writer) && !writer.hasError();
    // WriteShape fills leftOut on the way, so the warning can be raised only after the document is
    // written, and it is skipped when writing failed.
    if (written && !leftOut.IsEmpty())
        ReportWarning(QCoreApplication::translate("SVGTranslator", "SVG Export"), leftOut.Text(u"SVG"_qs));
    return written;
}

// Sorts one shape into the export state. Groups are opened up, so their members appear directly
// under the root, and an array is replaced by its copies.
void SVGTranslator::CollectExportShapes(Shape* shape, SvgExportState& state)
{
    if (!shape) return;
    const ShapeType type = shape->GetType();
    if (type == ShapeType::Group) {
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            CollectExportShapes(static_cast<Shape*>(n), state);
        return;
    }
    if (type == ShapeType::VirtualArray) {
        for (Shape* copy : GetCopyList(static_cast<ArrayShape*>(shape))) {
            // The state takes the copy over before the recursion, since the lists filled there may
            // keep pointers to it or into it.
            state.owned.emplace_back(copy);
            CollectExportShapes(copy, state);
        }
        return;
    }
    const CutSetting* op = ExportSource(shape)->GetFirstOperation();
    // With keepPocketShapes set, pocket shapes take the same way as the others and are neither
    // split nor merged.
    if (!keepPocketShapes && op && CutSettingServices::Type(op) == PocketOperation) {
        PathShape* path = shape->GetPath();
        if (!path) return;
        // Works on a clone, because the points are changed here and nested outlines are appended
        // later; the user's shape must stay as it is.
        auto* copy = static_cast<PathShape*>(path->Clone(nullptr));
        state.owned.emplace_back(copy);
        // The clone has no parent, so it gets the full world transform, which is then baked in.
        // Fills from different groups thus share one coordinate system, which merging them needs.
        copy->SetTransform(shape->GetWorldTransform());
        copy->BakeTransform(0);
        QList<PathShape*> runs;
        // A path with several runs is split so that each run can be nested on its own. Otherwise
        // the clone itself serves as the single run.
        if (copy->IsCompound()) copy->SplitSubPaths(runs);
        if (runs.isEmpty()) runs.append(copy);
        for (PathShape* run : std::as_const(runs)) {
            // The clone is already in owned; adding it a second time would delete it twice.
            if (run != copy) state.owned.emplace_back(run);
            run->SetLayer(shape->GetLayer());
            exportSources.insert(run, ExportSource(shape));
            state.fills.append(run);
        }
        return;
    }
    exportNumbers.insert(ExportSource(shape), nextShapeId);
    // The counter moves on in this second insert, so the shape and its source share one number.
    exportNumbers.insert(shape, nextShapeId++);
    state.plain.append(shape);
}

// The order matters: the root's size attributes depend on the bounds, and they must be written
// before the first child element, after which the stream writer can no longer add them to the
// root.
bool SVGTranslator::WriteDocument(const QList<Shape*>& shapes, QXmlStreamWriter& writer)
{
    if (shapes.isEmpty()) return false;
    const Preferences* prefs = theApp.preferences;
    const bool mirrorX = prefs && prefs->mirrorX;
    const bool mirrorY = prefs && prefs->mirrorY;
    const float tolerance = prefs ? prefs->OutputTolerance : 0.05f;

    writer.setAutoFormatting(true);
    writer.writeStartDocument(QStringLiteral("1.0"), false);
    writer.writeStartElement(QStringLiteral("svg"));
    writer.writeAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.w3.org/2000/svg"));
    writer.writeAttribute(QStringLiteral("xmlns:xlink"), QStringLiteral("http://www.w3.org/1999/xlink"));

    Rect2 bounds;
    bool haveBounds = false;
    for (Shape* s : shapes) {
        if (!s) continue;
        const Rect2 b = s->GetBounds();
        // The first rectangle is copied, not united with the default one, which could otherwise
        // pull the bounds towards a place where no shape lies.
        if (haveBounds) {
            bounds.Unite(b);
        } else {
            bounds = b;
            haveBounds = true;
        }
    }

    // These members outlive a single export, so leftovers of an earlier one are cleared and the
    // numbering starts again at 1.
    exportSources.clear();
    exportNumbers.clear();
    leftOut.Clear();
    nextShapeId = 1;
    SvgExportState state;
    for (Shape* s : shapes)
        CollectExportShapes(s, state);

    // The entry is taken by reference and replaced in place, which keeps the writing order. A
    // shape that is merely moved stays as it is, since its transform attribute covers that. The
    // copy inherits source and number, so its style and id match the original's.
    for (Shape*& s : state.plain) {
        if (!IsPathLike(s->GetType()) || s->GetWorldTransform().IsTranslationOnly()) continue;
        PathShape* path = s->GetPath();
        if (!path) continue;
        auto* copy = static_cast<PathShape*>(path->Clone(nullptr));
        state.owned.emplace_back(copy);
        copy->SetTransform(s->GetWorldTransform());
        copy->BakeTransform(0);
        copy->SetLayer(s->GetLayer());
        exportSources.insert(copy, ExportSource(s));
        exportNumbers.insert(copy, exportNumbers.value(s));
        s = copy;
    }

    // Fill regions: outer outlines with everything nested inside them.
    QList<PathShape*> regions;
    PathTree tree;
    if (!state.fills.isEmpty()) {
        QList<Shape*> outlines;
        QHash<Shape*, PathShape*> sourceOfOutline;
        for (PathShape* fill : std::as_const(state.fills)) {
            // This second copy serves to find out which outline lies inside which. What gets
            // written is the fill it was made from, so the tolerance used here does not alter the
            // exported points.
            Shape* world = fill->MakeWorldPathCopy(tolerance);
            if (!world) continue;
            state.owned.emplace_back(world);
            QList<PathShape*> runs;
            auto* worldPath = world->GetType() == ShapeType::Path ? static_cast<PathShape*>(world) : nullptr;
            if (!worldPath) continue;
            if (worldPath->IsCompound()) worldPath->SplitSubPaths(runs);
            if (runs.isEmpty()) runs.append(worldPath);
            for (PathShape* run : std::as_const(runs)) {
                if (run != worldPath) state.owned.emplace_back(run);
                run->CloseGaps(0.0001f, false);
                // Leads from the outline in the tree back to the fill to be written.
                sourceOfOutline.insert(run, fill);
                outlines.append(run);
            }
        }
        tree.Build(outlines, false, nullptr, 0, 0);
        for (Shape* outline : std::as_const(outlines)) {
            const PathTree::Node* node = tree.byShape.value(outline);
            // An outline with a parent is brought in by its outermost ancestor through
            // AppendOutlineTree; making it a region too would write it twice.
            if (!node || node->parent) continue;
            PathShape* target = sourceOfOutline.value(outline);
            AppendOutlineTree(*target, *node, sourceOfOutline);
            regions.append(target);
        }
    }

    // Has to match the mirroring in WriteTransform. With no mirroring set, y is negated: a drawing
    // from y 10 to 40 lies between -40 and -10 in the file, so the box starts at -10 - 30 = -40.
    const float x = mirrorX ? -bounds.x - bounds.width : bounds.x;
    const float y = mirrorY ? bounds.y : -bounds.y - bounds.height;
    writer.writeAttribute(QStringLiteral("width"), QString::asprintf("%.3fmm", double(bounds.width)));
    writer.writeAttribute(QStringLiteral("height"), QString::asprintf("%.3fmm", double(bounds.height)));
    // Width and height repeat the numbers given above in mm, so one user unit is one millimetre.
    writer.writeAttribute(QStringLiteral("viewBox"),
        QString::asprintf("%f %f %f %f", double(x), double(y), double(bounds.width), double(bounds.height)));

    for (Shape* s : std::as_const(state.plain))
        WriteShape(writer, s);
    // Regions come after the plain shapes and are therefore painted over them.
    for (PathShape* region : std::as_const(regions))
        WriteShape(writer, region);

    writer.writeEndElement();
    writer.writeEndDocument();
    // The keys point at copies that are destroyed with the state on return.
    exportSources.clear();
    return true;
}

void SVGTranslator::WriteShape(QXmlStreamWriter& writer, Shape* shape)
{
    switch (shape->GetType()) {
    case ShapeType::Ellipse:
        WriteEllipse(writer, shape);
        break;
    case ShapeType::Rect:
        WriteRect(writer, shape);
        break;
    case ShapeType::Bitmap:
        WriteBitmap(writer, shape);
        break;
    case ShapeType::Model:
        // Has no SVG form here; it is noted for the warning Export shows.
        leftOut.Add(shape);
        break;
    // Nothing to write: CollectExportShapes has already put the copies in place of the array.
    case ShapeType::VirtualArray:
        break;
    case ShapeType::Group:
        writer.writeStartElement(QStringLiteral("g"));
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            WriteShape(writer, static_cast<Shape*>(n));
        writer.writeEndElement();
        break;
    default:
        WritePath(writer, shape);
        break;
    }
}

void SVGTranslator::WriteEllipse(QXmlStreamWriter& writer, Shape* shape)
{
    const auto* e = static_cast<const EllipseShape*>(shape);
    // Radii that differ by less than this count as equal, and the first one is used.
    const bool circle = std::abs(e->Rx - e->Ry) < 0.00001f;
    writer.writeStartElement(circle ? QStringLiteral("circle") : QStringLiteral("ellipse"));
    WriteTransform(writer, shape);
    WriteStyle(writer, shape);
    if (circle) {
        writer.writeAttribute(QStringLiteral("r"), Num(e->Rx));
    } else {
        writer.writeAttribute(QStringLiteral("rx"), Num(e->Rx));
        writer.writeAttribute(QStringLiteral("ry"), Num(e->Ry));
    }
    // The ellipse is centred on its own origin, and the transform attribute puts it in place.
    writer.writeAttribute(QStringLiteral("cx"), QStringLiteral("0"));
    writer.writeAttribute(QStringLiteral("cy"), QStringLiteral("0"));
    if (writeIds) writer.writeAttribute(QStringLiteral("id"), QString::number(exportNumbers.value(shape)));
    writer.writeEndElement();
}

void SVGTranslator::WriteRect(QXmlStreamWriter& writer, Shape* shape)
{
    const auto* r = static_cast<const RectShape*>(shape);
    // SVG has no rectangle with a negative corner radius, so this shape is written as its outline.
    if (r->CornerRadius < 0.0f) {
        WritePath(writer, shape);
        return;
    }
    writer.writeStartElement(QStringLiteral("rect"));
    WriteTransform(writer, shape);
    WriteStyle(writer, shape);
    if (writeIds) writer.writeAttribute(QStringLiteral("id"), QString::number(exportNumbers.value(shape)));
    // The rectangle is centred on its origin and Rx and Ry are half sizes: 10 and 5 give x -10, y
    // -5, width 20 and height 10.
    writer.writeAttribute(QStringLiteral("x"), Num(-r->Rx));
    writer.writeAttribute(QStringLiteral("y"), Num(-r->Ry));
    writer.writeAttribute(QStringLiteral("width"), Num(2.0f * r->Rx));
    writer.writeAttribute(QStringLiteral("height"), Num(2.0f * r->Ry));
    // With rx alone, SVG uses the same radius for ry.
    if (r->CornerRadius != 0.0f) writer.writeAttribute(QStringLiteral("rx"), Num(r->CornerRadius));
    writer.writeEndElement();
}

void SVGTranslator::WritePath(QXmlStreamWriter& writer, Shape* shape)
{
    writer.writeStartElement(QStringLiteral("path"));
    WriteTransform(writer, shape);
    WriteStyle(writer, shape);
    if (writeIds) writer.writeAttribute(QStringLiteral("id"), QString::number(exportNumbers.value(shape)));
    QByteArray d;
    if (const PathShape* path = shape->GetPath()) {
        const QList<Vert>& v = path->verts();
        auto point = [&](const Point2& p) { d += FormatSvgNumber(p.x) + ',' + FormatSvgNumber(p.y); };
        int last = -1;
        int runStart = -1;
        for (const Prim& p : path->prims()) {
            const bool bezier = p.type == Prim::Bezier;
            // No vertex has index -1, so the first primitive always begins with a move.
            if (p.p0 != last) {
                d += 'M';
                point(v[p.p0].pos);
                runStart = p.p0;
            }
            // Set before the branch below, because a line that is skipped there never reaches the
            // assignment at the end of the loop.
            last = p.p0;
            if (bezier) {
                d += 'C';
                // The first control point belongs to the start vertex and the second to the end
                // vertex.
                point(v[p.p0].c0);
                d += ',';
                point(v[p.p1].c1);
                d += ',';
            } else {
                // A line from a vertex to itself has no length and adds no L; the move written for
                // it stays. A curve may end where it starts and is kept.
                if (p.p1 == p.p0) continue;
                d += 'L';
            }
            point(v[p.p1].pos);
            // Coming back to the first vertex of the run closes it, so that the ends are joined
            // instead of capped.
            if (p.p1 == runStart) d += 'z';
            last = p.p1;
        }
    }
    writer.writeAttribute(QStringLiteral("d"), QString::fromLatin1(d));
    writer.writeEndElement();
}

void SVGTranslator::WriteBitmap(QXmlStreamWriter& writer, Shape* shape)
{
    auto* b = static_cast<BitmapShape*>(shape);
    // A cropped picture is rendered first; otherwise the source image goes out as it is.
    const QImage picture = b->CropShape ? b->RenderProcessedImage() : b->SourceImage;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    writer.writeStartElement(QStringLiteral("image"));
    WriteTransform(writer, shape);
    writer.writeAttribute(QStringLiteral("x"), Num(-b->HalfWidth));
    writer.writeAttribute(QStringLiteral("y"), Num(-b->HalfHeight));
    writer.writeAttribute(QStringLiteral("width"), Num(2.0f * b->HalfWidth));
    writer.writeAttribute(QStringLiteral("height"), Num(2.0f * b->HalfHeight));
    if (writeIds) writer.writeAttribute(QStringLiteral("id"), QString::number(exportNumbers.value(shape)));
    // The picture is embedded as a data URI, so the document needs no file beside it.
    writer.writeAttribute(QStringLiteral("xlink:href"),
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    writer.writeEndElement();
}

// Combines the world transform with the mirroring of the axes, applied last. With no mirroring
// set, y is negated because it runs down in SVG, so even an unmoved shape gets a matrix, with -1
// as its fourth value. The signs must agree with the viewBox in WriteDocument.
void SVGTranslator::WriteTransform(QXmlStreamWriter& writer, Shape* shape)
{
    const Preferences* prefs = theApp.preferences;
    const float fx = prefs && prefs->mirrorX ? -1.0f : 1.0f;
    const float fy = prefs && prefs->mirrorY ? 1.0f : -1.0f;
    const Matrix2 m = Matrix2::Multiply(shape->GetWorldTransform(), Matrix2(fx, 0.0f, 0.0f, fy, 0.0f, 0.0f));
    if (m.IsIdentity()) return;
    QString text;
    // The short form is used just when the linear part is exactly the identity after mirroring.
    if (m.m11 == 1.0f && m.m12 == 0.0f && m.m21 == 0.0f && m.m22 == 1.0f)
        text = QStringLiteral("translate(%1,%2)").arg(Num(m.dx), Num(m.dy));
    else
        text = QStringLiteral("matrix(%1,%2,%3,%4,%5,%6)")
                   .arg(Num(m.m11), Num(m.m12), Num(m.m21), Num(m.m22), Num(m.dx), Num(m.dy));
    writer.writeAttribute(QStringLiteral("transform"), text);
}

void SVGTranslator::WriteStyle(QXmlStreamWriter& writer, Shape* shape)
{
    // Layer and operation are read from the source, since a working copy need not have them, while
    // the transform below is the one of the shape actually written.
    const Shape* source = ExportSource(shape);
    const CutSetting* op = source->GetFirstOperation();
    // A shape without an operation gets -1, which matches neither constant, and is outlined by the
    // test for a missing operation.
    const int type = op ? CutSettingServices::Type(op) : -1;
    const bool filled = type == PocketOperation;
    const bool outlined = !filled && (!op || type == ProfileOperation);
    const Layer* layer = source->GetLayer();
    const QColor colour = layer ? layer->colour : QColor(Qt::black);
    const QString hex = QString::asprintf("#%02x%02x%02x", colour.red(), colour.green(), colour.blue());
    QString style = QStringLiteral("stroke:");
    if (outlined) {
        float rotation = 0.0f, shear = 0.0f;
        Point2 t, s;
        shape->GetWorldTransform().Decompose(rotation, t, s, shear);
        // The transform also scales the stroke, so the width is divided by the smaller scale: 2
        // and 4 give 0.05 / 2 = 0.025, drawn as 0.05 along the first axis. The lower limit keeps a
        // flattened shape from dividing by zero.
        const float k = 1.0f / std::max(0.0001f, std::min(std::abs(s.x), std::abs(s.y)));
        style += hex + QString::asprintf(";stroke-width:%fmm;", double(0.05f * k))
            + QStringLiteral("stroke-linecap:round;stroke-linejoin:round;");
    } else {
        style += QStringLiteral("none;");
    }
    style += QStringLiteral("fill:")
        + (filled ? hex + QStringLiteral(";fill-rule:evenodd") : QStringLiteral("none"));
    // A shape on a hidden layer, or on none, is still written to the document but not displayed.
    if (!layer || layer->hide) style += QStringLiteral(";display:none");
    writer.writeAttribute(QStringLiteral("style"), style);
}
