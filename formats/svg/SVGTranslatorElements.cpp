/*
 * Walks the SVG element tree and turns its elements into shapes. ImportElement dispatches on the
 * element name, containers recurse through ImportChildren, and each level hands down its matrix,
 * target group and colour. A null group in definition mode means the result goes to
 * StoreDefinition under the element's id instead of into the drawing. ImportUse clones such a
 * stored shape, and asks DefineReferencedElement to build it first when the id is not yet known.
 * The viewport fields, definitionMode, depth and fontSizes are shared state that a method changes
 * for its subtree and puts back before it returns.
 */
#include "formats/svg/SVGTranslator.h"

#include "formats/registry/ImportBudget.h"
#include "formats/svg/SvgTransform.h"
#include "formats/svg/SvgTree.h"
#include "shapes/GroupShape.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QDebug>

#include <functional>

namespace {

const QString& LocalName(const SvgElement& e)
{
    return e.localName();
}

// Looks through nested groups, so a group that holds nothing but empty groups counts as empty,
// which Children.count alone would not show.
bool HasLeaf(const GroupShape* group)
{
    for (const MinNode* c = group->Children.head; c; c = c->next) {
        const auto* s = static_cast<const Shape*>(c);
        if (s->GetType() != ShapeType::Group || HasLeaf(static_cast<const GroupShape*>(s))) return true;
    }
    return false;
}

// A group with one child gives way to that child.
Shape* CollapseGroup(GroupShape* group)
{
    // The group passed in is used up: the caller goes on with the returned pointer, which is null
    // for an empty group, and must not touch the old one.
    if (group->Children.count == 0) {
        delete group;
        return nullptr;
    }
    if (group->Children.count == 1) {
        Shape* child = static_cast<Shape*>(group->Children.head);
        // The child is taken out before the delete so that it outlives its group.
        group->RemoveChild(child, false);
        delete group;
        return child;
    }
    return group;
}

// The leaves of a tree in depth-first order.
void CollectLeaves(Shape* shape, QList<Shape*>& out)
{
    if (shape->GetType() != ShapeType::Group) {
        out.append(shape);
        return;
    }
    for (MinNode* c = static_cast<GroupShape*>(shape)->Children.head; c; c = c->next)
        CollectLeaves(static_cast<Shape*>(c), out);
}

} // namespace

void SVGTranslator::ImportChildren(
    const SvgElement& node, const Matrix2& matrix, GroupShape* group, const QColor& colour)
{
    // Stopped() is asked again before each sibling, so a budget that runs out deep in the tree
    // ends the loops on every level above it as well.
    for (SvgElement e = node.firstChildElement(); !e.isNull() && !Stopped(); e = e.nextSiblingElement()) {
        ImportElement(e, matrix, group, colour);
        // What the document's own walk is done with, and nothing refers to,
        // goes: a drawing of a million elements does not hold its text
        // beside its shapes.
        if (tree && !definitionMode && tree->Disposable(e)) tree->Release(e);
    }
}

void SVGTranslator::ImportElement(
    const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour)
{
    // Every element walked is work, a definition built for each use again
    // as much as the document's own: uses of elements that make nothing
    // must not multiply the walk either.
    if (budget) {
        // The reading of the tree took the first half of the progress.
        if (tree)
            budget->SetPosition(tree->NodeCount() + tree->IndexOf(element), 2 * qint64(tree->NodeCount()));
        // This return and the one for depth come before the depth and font size are pushed, so
        // they have nothing to undo. Any later exit would have to pop both.
        if (!budget->Spend(1)) return;
    }
    if (depth >= MaxDepth) {
        qWarning().noquote() << "SVG: elements nested deeper than" << MaxDepth
                             << "skipped:" << element.nodeName();
        return;
    }
    // From here to the end of the method there is no early return: the font size pushed for this
    // element and the depth must be taken back once its children are done.
    ++depth;
    PushFontSize(element);
    const QString& name = LocalName(element);

    // A path, text or use built as a definition goes into a group of its own first,
    // which is stored when it received something.
    auto throughTemporaryGroup = [&](auto import) {
        // The import functions add to a group and cannot work with null, so a definition needs
        // this stand-alone one. StoreDefinition takes it over; when nothing was added it is
        // deleted here.
        auto* temporary = new GroupShape;
        import(temporary);
        if (temporary->Children.count > 0)
            StoreDefinition(element, temporary, matrix);
        else
            delete temporary;
    };
    // Inside a definition that already has a group, elements are added to that group as usual.
    // Just the outermost element of a definition is stored by id.
    const bool defining = definitionMode && !group;

    if (name == QLatin1String("svg")) {
        // While definitions are built, an svg element is treated like a symbol: it is stored for
        // later uses rather than drawn in place.
        if (definitionMode)
            ImportSymbol(element, group, colour);
        else
            ImportNestedViewport(element, matrix, group);
    } else if (name == QLatin1String("path")) {
        if (defining)
            throughTemporaryGroup([&](GroupShape* g) { ImportPath(element, matrix, g, colour); });
        else
            ImportPath(element, matrix, group, colour);
    } else if (name == QLatin1String("clipPath")) {
        ImportClipPath(element, matrix, group, colour);
    } else if (name == QLatin1String("polygon")) {
        ImportPolyline(element, matrix, group, colour, true);
    } else if (name == QLatin1String("polyline")) {
        ImportPolyline(element, matrix, group, colour, false);
    } else if (name == QLatin1String("circle")) {
        ImportCircle(element, matrix, group, colour);
    } else if (name == QLatin1String("ellipse")) {
        ImportEllipse(element, matrix, group, colour);
    } else if (name == QLatin1String("rect")) {
        ImportRect(element, matrix, group, colour);
    } else if (name == QLatin1String("line")) {
        ImportLine(element, matrix, group, colour);
    } else if (name == QLatin1String("g") || name == QLatin1String("a") || name == QLatin1String("switch")) {
        ImportGroup(element, matrix, group, colour);
    } else if (name == QLatin1String("symbol")) {
        ImportSymbol(element, group, colour);
    } else if (name == QLatin1String("style")) {
        ParseStyleSheet(element);
    } else if (name == QLatin1String("use")) {
        if (defining)
            throughTemporaryGroup([&](GroupShape* g) { ImportUse(element, matrix, g, colour); });
        else
            ImportUse(element, matrix, group, colour);
    } else if (name == QLatin1String("image")) {
        ImportImage(element, matrix, group, colour);
    } else if (name == QLatin1String("text")) {
        if (defining)
            throughTemporaryGroup([&](GroupShape* g) { ImportText(element, matrix, g, colour); });
        else
            ImportText(element, matrix, group, colour);
    }
    // Everything else (defs, titles, metadata, gradients, markers among
    // them here) is passed over with its content.

    if (!fontSizes.isEmpty()) fontSizes.removeLast();
    --depth;
}

// Draws an inner svg element in place. Its own viewport matrix is combined with the parent's, and
// its definitions are collected before its children are walked, so uses among them find those
// ready.
void SVGTranslator::ImportNestedViewport(const SvgElement& element, const Matrix2& matrix, GroupShape* group)
{
    // ReadViewport works on these members, so they are saved before the call and restored even
    // when it fails; the siblings that follow must see the outer viewport again.
    const Matrix2 savedMatrix = viewportMatrix;
    const float savedWidth = viewportWidth;
    const float savedHeight = viewportHeight;
    Matrix2 local;
    if (ReadViewport(element, local, false)) {
        viewportMatrix = Matrix2::Multiply(local, matrix);
        CollectDefs(element, QColor());
        ImportChildren(element, viewportMatrix, group, QColor());
    }
    viewportMatrix = savedMatrix;
    viewportWidth = savedWidth;
    viewportHeight = savedHeight;
}

// Builds the content of the first defs child and then returns. The null group makes the elements
// in it end up in definitions, and the identity matrix keeps them free of any placement. An
// element in a later defs can still be built on demand if idIndex holds its id.
void SVGTranslator::CollectDefs(const SvgElement& node, const QColor& colour)
{
    for (SvgElement e = node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (LocalName(e) != QLatin1String("defs")) continue;
        // Saved rather than reset to false, because a symbol collects its own defs while
        // definition mode is already on.
        const bool saved = definitionMode;
        definitionMode = true;
        ImportChildren(e, Matrix2(), nullptr, colour);
        definitionMode = saved;
        return;
    }
}

void SVGTranslator::DiscardShape(Shape* shape)
{
    // layerMap is keyed by shape pointer, so the shape and its descendants are removed from it
    // while they can still be reached, before the delete.
    std::function<void(Shape*)> unmap = [&](Shape* s) {
        layerMap.RemoveShape(s);
        if (s->GetType() == ShapeType::Group)
            for (MinNode* c = static_cast<GroupShape*>(s)->Children.head; c; c = c->next)
                unmap(static_cast<Shape*>(c));
    };
    unmap(shape);
    delete shape;
}

// Takes ownership of the shape in every case: it is either kept in definitions or destroyed. A
// caller must not use the pointer afterwards without checking that it was stored. The first
// definition of an id wins; one without an id could not be referred to and is dropped.
void SVGTranslator::StoreDefinition(const SvgElement& element, Shape* shape, const Matrix2& matrix)
{
    const QString id = element.attribute(QStringLiteral("id"));
    if (id.isEmpty() || definitions.contains(id)) {
        DiscardShape(shape);
        return;
    }
    SvgDefinition d;
    d.matrix = matrix;
    d.shape = shape;
    d.owned = true;
    // Measured once here, so that ImportUse can ask the budget about a copy before making it.
    d.cost = ImportShapeCost::Of(shape);
    QColor c;
    bool noPaint = false;
    ParseStyle(element, c, noPaint);
    // hasColour stays unset for an element without paint, which lets ImportUse drop a use that has
    // no paint either.
    if (!noPaint) {
        d.colour = c;
        d.hasColour = true;
    }
    definitions.insert(id, d);
}

// Builds the definition of an id on demand and tells whether definitions holds it afterwards. Ids
// that yielded nothing are remembered in undefinable, so that many uses of the same empty element
// do not build it again each time.
bool SVGTranslator::DefineReferencedElement(
    const QString& id, const QColor& colour, const SvgElement& referencing)
{
    auto indexed = idIndex.constFind(id);
    if (indexed == idIndex.constEnd() || undefinable.contains(id)) return false;
    // The id is already being built further up the call stack, so going on would recurse without
    // end. The refusal is counted so that the callers know their result was cut short.
    if (definingIds.contains(id)) {
        ++cycleRefusals;
        return false;
    }
    // A use inside the very element it refers to would contain itself.
    for (SvgNode n = referencing.parentNode(); n.isElement(); n = n.parentNode())
        if (n.toElement().attribute(QStringLiteral("id")) == id) return false;

    static const QSet<QString> accepted { "rect", "circle", "ellipse", "line", "polygon", "polyline", "path",
        "g", "svg", "symbol", "use", "image", "text" };
    const SvgElement element = indexed.value();
    const QString& name = LocalName(element);
    if (!accepted.contains(name)) return false;

    definingIds.insert(id);
    // Suppose a holds a use of b and b a use of a. Building a starts b, whose use of a is refused
    // and raises the count from 0 to 1. If b comes out empty, the count differs from the one saved
    // here, and b is not marked undefinable.
    const qint64 refusalsBefore = cycleRefusals;
    const bool saved = definitionMode;
    definitionMode = true;
    if (name == QLatin1String("use")) {
        // A use adds its copy to a group, so it gets one of its own here, and with a group given
        // ImportElement does not store the result itself.
        auto* temporary = new GroupShape;
        ImportElement(element, Matrix2(), temporary, colour);
        if (temporary->Children.count > 0)
            StoreDefinition(element, temporary, Matrix2());
        else
            delete temporary;
    } else {
        ImportElement(element, Matrix2(), nullptr, colour);
    }
    definitionMode = saved;
    definingIds.remove(id);
    const bool defined = definitions.contains(id);
    // What a cycle cut short may come out whole from another starting point.
    if (!defined && !Stopped() && cycleRefusals == refusalsBefore) undefinable.insert(id);
    return defined;
}

// Imports the children into one shape, which may be a single child instead of a group, and hands
// it to the parent group or, without one, to the definitions. The children already carry the
// composed matrix.
void SVGTranslator::ImportGroup(
    const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour)
{
    Matrix2 m;
    if (!ComposeTransform(element, matrix, m)) return;
    Shape* result = ImportContainerChildren(element, m, colour);
    if (!result) return;
    if (group)
        group->AddChild(result, false);
    else if (definitionMode)
        StoreDefinition(element, result, matrix);
    else
        delete result;
    // A group the walk outputs is not recorded for later uses: its shapes
    // already carry the parent's matrix, so a use of it is placed from a
    // definition built on demand, as when the use comes first.
}

void SVGTranslator::ImportClipPath(
    const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour)
{
    (void)group;
    // The clip path's own transform only: its uses place it.
    Matrix2 own;
    if (!ComposeTransform(element, Matrix2(), own)) return;
    if (Shape* result = ImportContainerChildren(element, own, colour))
        StoreDefinition(element, result, matrix);
}

// Returns a shape the caller owns, or null when the element has no child elements, the budget
// refuses the new group or the children made nothing. The element's own style changes the colour
// its children inherit.
Shape* SVGTranslator::ImportContainerChildren(
    const SvgElement& element, const Matrix2& m, const QColor& colour)
{
    QColor c = colour;
    bool noPaint = false;
    ParseStyle(element, c, noPaint);
    if (element.firstChildElement().isNull()) return nullptr;
    auto* inner = new GroupShape;
    if (!Spend(1)) {
        delete inner;
        return nullptr;
    }
    ImportChildren(element, m, inner, c);
    return CollapseGroup(inner);
}

// Builds the content in a fresh viewport that starts from the identity matrix, so the stored shape
// does not depend on where the symbol stands. Placement is left to ImportUse, which needs the
// viewport data recorded at the end.
void SVGTranslator::ImportSymbol(const SvgElement& element, GroupShape* group, const QColor& colour)
{
    (void)group;
    const Matrix2 savedMatrix = viewportMatrix;
    const float savedWidth = viewportWidth;
    const float savedHeight = viewportHeight;
    auto restore = [&] {
        viewportMatrix = savedMatrix;
        viewportWidth = savedWidth;
        viewportHeight = savedHeight;
    };
    viewportMatrix = Matrix2();
    if (!ReadViewport(element, viewportMatrix, false)) {
        restore();
        return;
    }
    // A viewport with a size or a viewBox is built multiplied by pixelSize, and the flag is
    // recorded so that a use without a size can undo that factor.
    const bool scaled = element.hasAttribute(QStringLiteral("width"))
        || element.hasAttribute(QStringLiteral("height")) || element.hasAttribute(QStringLiteral("viewBox"));
    if (scaled) {
        viewportMatrix.m11 *= pixelSize;
        viewportMatrix.m22 *= pixelSize;
        viewportMatrix.dx *= pixelSize;
        viewportMatrix.dy *= pixelSize;
    }

    auto* inner = new GroupShape;
    if (!Spend(1)) {
        delete inner;
        restore();
        return;
    }
    CollectDefs(element, colour);
    ImportChildren(element, viewportMatrix, inner, colour);
    if (HasLeaf(inner))
        StoreDefinition(element, inner, Matrix2());
    else
        delete inner;

    const QString id = element.attribute(QStringLiteral("id"));
    auto record = definitions.find(id);
    // StoreDefinition may have deleted inner because the id was taken. Comparing the pointers
    // makes sure the viewport data goes to the record of this symbol and not to an earlier one
    // with the same id.
    if (!id.isEmpty() && record != definitions.end() && record->shape == inner) {
        record->isViewport = true;
        record->millimetreScaled = scaled;
        if (!element.attribute(QStringLiteral("viewBox")).isEmpty()) {
            // Must be computed before restore() puts the outer viewport back. With m11 at 0.5 and
            // a viewport 100 wide, the recorded width is 50.
            record->viewportWidthMm = viewportMatrix.m11 * viewportWidth;
            record->viewportHeightMm = viewportMatrix.m22 * viewportHeight;
        }
    }
    restore();
}

// Places a copy of a defined shape. The group must not be null, which is why definitions pass a
// temporary one.
void SVGTranslator::ImportUse(
    const SvgElement& element, const Matrix2& matrix, GroupShape* group, const QColor& colour)
{
    const QString xText = element.attribute(QStringLiteral("x")).trimmed();
    const QString yText = element.attribute(QStringLiteral("y")).trimmed();
    const QString wText = element.attribute(QStringLiteral("width")).trimmed();
    const QString hText = element.attribute(QStringLiteral("height")).trimmed();
    float width = 0.0f;
    float height = 0.0f;
    const bool haveWidth = !wText.isEmpty() && ParseLength(wText, width, 0);
    const bool haveHeight = !hText.isEmpty() && ParseLength(hText, height, 1);
    // A width or height that is given but not positive makes the use draw nothing. An absent or
    // unreadable one just counts as not given.
    if ((haveWidth && !(width > 0.0f)) || (haveHeight && !(height > 0.0f))) return;
    float x = 0.0f;
    float y = 0.0f;
    if (!xText.isEmpty()) ParseLength(xText, x, 0);
    if (!yText.isEmpty()) ParseLength(yText, y, 1);

    Matrix2 C;
    if (!ComposeTransform(element, matrix, C)) return;

    QString reference = element.attribute(QStringLiteral("href"));
    if (reference.isEmpty()) reference = element.attribute(QStringLiteral("xlink:href"));
    if (reference.isEmpty()) return;
    // Drops the leading character, so "#star" looks up "star".
    const QString id = reference.mid(1);
    if (!definitions.contains(id) && !DefineReferencedElement(id, colour, element)) return;
    // Building the definition spends budget too and may have used it up.
    if (Stopped()) return;

    const SvgDefinition record = definitions.value(id);
    if (!record.shape) return;
    // A copy holds every point of what it copies: one that does not fit what
    // the budget has left is left out, and the smaller ones still come in.
    if (budget && !HoldCopy(*budget, record.cost)) {
        // A use is counted as left out when the import itself goes on; once the budget has
        // stopped, the count stays as it is.
        if (!budget->Stopped()) ++usesLeftOut;
        return;
    }
    Shape* copy = record.shape->Clone(nullptr);
    if (!copy) return;
    QColor c = colour;
    if (record.hasColour) c = record.colour;

    Matrix2 placed = C;
    // Stretches the viewport to the size of the use, with width and height scaled independently: a
    // width of 20 over a viewport 10 wide gives a factor of 2. Without a recorded viewport size,
    // the bounds of the content stand in for it.
    if (record.isViewport && haveWidth && haveHeight) {
        const Rect2 bounds = copy->GetBounds();
        const float vw = record.viewportWidthMm > 0.0f ? record.viewportWidthMm : bounds.width;
        const float vh = record.viewportHeightMm > 0.0f ? record.viewportHeightMm : bounds.height;
        placed = Matrix2::Multiply(Matrix2(width / vw, 0.0f, 0.0f, height / vh, 0.0f, 0.0f), C);
    } else if (record.isViewport && record.millimetreScaled) {
        // Without a size the symbol keeps its own scale: undo the millimetres
        // its content was built in.
        const float s = 1.0f / pixelSize;
        placed = Matrix2::Multiply(Matrix2(s, 0.0f, 0.0f, s, 0.0f, 0.0f), C);
    }
    Matrix2 P = Matrix2::Multiply(placed, record.matrix);
    if (definitionMode) {
        P.dx += x;
        P.dy += y;
    } else {
        // The offset is given in the coordinates of the use, so it goes through the linear part of
        // C: with a scale of 2, an x of 10 moves the copy by 20.
        P.dx += C.m11 * x + C.m21 * y;
        P.dy += C.m12 * x + C.m22 * y;
    }
    // The copy's existing transform is applied first and the placement after it.
    copy->SetTransform(Matrix2::Multiply(copy->GetWorldTransform(), P));

    if (copy->GetType() == ShapeType::Bitmap) {
        // Pictures are placed by the image import, which this program does
        // not read yet.
        delete copy;
        return;
    }

    bool noPaint = false;
    // The colour of the definition is the starting value, and the style of the use may replace it.
    ParseStyle(element, c, noPaint);
    if (noPaint && !record.hasColour) {
        delete copy;
        return;
    }
    QList<Shape*> copies;
    QList<Shape*> stored;
    // The two lists are paired by index, which relies on the clone having the same tree as the
    // stored shape. A leaf whose original is known to layerMap takes over that entry; the others
    // get the colour worked out above.
    CollectLeaves(copy, copies);
    CollectLeaves(record.shape, stored);
    for (qsizetype i = 0; i < copies.size(); ++i) {
        if (i < stored.size() && layerMap.Contains(stored[i]))
            layerMap.AddShapeLike(stored[i], copies[i]);
        else
            layerMap.AddShape(c, copies[i]);
    }
    group->AddChild(copy, false);
}
