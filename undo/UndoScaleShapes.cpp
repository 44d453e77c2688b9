/*
 * Resizes or mirrors shapes about a fixed point, or gives shapes of zero extent a target size when
 * one factor is a marker. Each apply clears the saved lists, then records every shape it handles
 * before setting the result, either as a new size of the shape's own or as a changed matrix. Undo
 * walks those parallel lists and then empties them. The lists also serve later steps, which search
 * the history for a shape's last usable size.
 */
#include "undo/UndoScaleShapes.h"

#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/ArrayShape.h"
#include "shapes/PathShape.h"
#include "shapes/parametric/SizedShape.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeRules.h"

#include <QCoreApplication>
#include <QDebug>

#include <cfloat>
#include <cmath>

namespace {

Point2 centreOf(Shape* shape)
{
    const Rect2 b = shape->GetBounds();
    return Point2(b.x + b.width / 2, b.y + b.height / 2);
}

// Ellipse, rectangle, polygon, star and dual star.
SizedShape* sized(Shape* shape)
{
    // The cast below is unchecked, so a type belongs in this list only if its class derives from
    // SizedShape.
    switch (shape->GetType()) {
    case ShapeType::Ellipse:
    case ShapeType::Rect:
    case ShapeType::Polygon:
    case ShapeType::Star:
    case ShapeType::DualStar:
        return static_cast<SizedShape*>(shape);
    default:
        return nullptr;
    }
}

TextShape* text(Shape* shape)
{
    return shape->GetType() == ShapeType::Text ? static_cast<TextShape*>(shape) : nullptr;
}

float angleOf(const Matrix2& m)
{
    float angle = 0.0f, shear = 0.0f;
    Point2 translation, scale;
    m.Decompose(angle, translation, scale, shear);
    return angle;
}

// Near no turn or a half turn, as against a quarter turn.
bool levelAngle(float angle)
{
    // Angles are in radians: 0.05 counts as level, while 1.57 does not and makes callers swap the
    // two axes.
    return std::fabs(angle) < 0.1f || std::fabs(angle) > 3.14f;
}

// On a quarter turn the shape's own x axis lies along the page's y axis, so the factors swap. A
// half size of (10, 5) with factors 2 and 1 becomes (20, 5) when level and (10, 10) when turned.
// Signs are dropped here because placeResized puts flips into the matrix.
void scaleHalfSize(SizedShape* s, float angle, float fx, float fy)
{
    const Point2 half = s->GetSize();
    if (levelAngle(angle))
        s->SetSize(Point2(half.x * std::fabs(fx), half.y * std::fabs(fy)));
    else
        s->SetSize(Point2(half.x * std::fabs(fy), half.y * std::fabs(fx)));
}

// A text grows no taller than the tallest that fits a work area; its bend
// follows the height it was given. The factor applied, which undo divides by.
float scaleText(TextShape* t, float f)
{
    const float height = TextShape::BoundedHeight(t->Height * std::fabs(f));
    // The factor is worked out again from the height really set, keeping its sign. If 10 times -3
    // were bounded to 20, the result would be -2. A zero height leaves the factor as given.
    if (t->Height != 0.0f) f = std::copysign(height / t->Height, f);
    t->Height = height;
    if (t->BendSet) {
        t->BendChord *= f;
        t->BendSagitta *= f;
    }
    return f;
}

// The translation scaled about the centre, the axes flipped by the signs:
// the linear part keeps the shape's own proportions.
Matrix2 placeResized(Matrix2 t, const Point2& centre, float fx, float fy)
{
    // Makes dx and dy offsets from the centre. With centre.x 10, dx 14 and fx 2, the offset 4
    // becomes 8 and dx ends at 18.
    t.Translate(Point2(-centre.x, -centre.y));
    t.dx *= fx;
    t.dy *= fy;
    t.Translate(centre);
    // dx already took the sign in the multiplication, so only the linear part is still to be
    // flipped.
    if (fx < 0) {
        t.m11 = -t.m11;
        t.m21 = -t.m21;
    }
    if (fy < 0) {
        t.m12 = -t.m12;
        t.m22 = -t.m22;
    }
    return t;
}

// ApplyZeroSize calls this after changing a size and before measuring again, so that the bounds
// belong to the new size.
void refresh(Shape* shape)
{
    shape->InvalidateAll();
    shape->Rebuild();
}

} // namespace

UndoScaleShapes::UndoScaleShapes(const QList<Shape*>& shapes, const Point2& factors, const Point2& centre)
    : factors(factors)
    , centre(centre)
    , shapes(shapes)
{
    // Exact comparisons: (-1, 1) sets mirrorX, (1, -1) sets mirrorY and (-1, -1) sets both. The
    // flags must be set before Redo, which relies on them.
    mirrorX = factors.x == -1.0f && std::fabs(factors.y) == 1.0f;
    mirrorY = std::fabs(factors.x) == 1.0f && factors.y == -1.0f;
    isMirror = mirrorX || mirrorY;
    Redo();
}

// The centre of the bounds is taken before anything is scaled, so it is the point that stays
// fixed.
UndoScaleShapes::UndoScaleShapes(Shape* shape, const Point2& factors)
    : UndoScaleShapes(QList<Shape*> { shape }, factors, centreOf(shape))
{
}

QString UndoScaleShapes::DisplayName() const
{
    return QCoreApplication::translate("UndoScaleShapes", "Scale Selection");
}

// (-2, -2) is uniform, but (-1, -1) is not, because it counts as a mirror.
bool UndoScaleShapes::IsUniform() const
{
    return !isMirror && std::fabs(factors.x - factors.y) < 1e-6f;
}

bool UndoScaleShapes::LeftOut(const Shape* shape) const
{
    if (shape->IsLocked()) return true;
    // A uniform scale does take a text along its path.
    return !IsUniform() && UndoShapeRules::IsLeftOut(shape);
}

// (FLT_MAX, 50) asks for a height of 50 with proportions kept, and (50, FLT_MIN) for a width of 50
// alone. When both factors are FLT_MIN there is no target, and Redo uses the plain factors.
bool UndoScaleShapes::PickZeroTarget(ZeroTarget& target) const
{
    auto marker = [](float f) { return f == FLT_MAX || f == FLT_MIN; };
    if (marker(factors.x)) {
        target = { factors.y, false, factors.x == FLT_MAX };
    } else if (marker(factors.y)) {
        target = { factors.x, true, factors.y == FLT_MAX };
    } else {
        return false;
    }
    return target.size != FLT_MIN;
}

// Keeps four of the parallel lists in step. The caller must append one entry to savedTabs for each
// call, since Undo reads that list by the same index.
void UndoScaleShapes::Record(Shape* shape, const Matrix2& transform, const Point2& size, bool resizedShape)
{
    processed.append(shape);
    savedTransforms.append(transform);
    savedSizes.append(size);
    resized.append(char(resizedShape ? 1 : 0));
}

void UndoScaleShapes::ClearSaved()
{
    processed.clear();
    savedTransforms.clear();
    savedSizes.clear();
    savedTabs.clear();
    resized.clear();
}

// Flipping a flag and negating a shift are their own inverse, so apply and undo share this code.
void UndoScaleShapes::MirrorArrays()
{
    if (!isMirror || !mirroredArrays) return;
    for (auto it = mirroredArrays->cbegin(); it != mirroredArrays->cend(); ++it) {
        ArrayShape* array = it.key();
        // An array with three sources of which two were mirrored keeps its layout.
        if (array->Sources.size() != it.value().size()) continue;
        if (mirrorX) {
            array->Params.ColumnReverseDir = !array->Params.ColumnReverseDir;
            array->Params.RowShift = -array->Params.RowShift;
        } else {
            array->Params.RowReverseDir = !array->Params.RowReverseDir;
            array->Params.ColumnShift = -array->Params.ColumnShift;
        }
    }
}

void UndoScaleShapes::Redo()
{
    // The saved lists are only appended to, so entries of an earlier apply would shift the indexes
    // that Undo uses.
    ClearSaved();
    ZeroTarget target;
    if (PickZeroTarget(target))
        ApplyZeroSize(target);
    else
        ApplyFactors();
    sendLaserEvent(LE_SHAPES_CHANGED);
    sendLaserEvent(LE_SHAPES_EDITED);
}

void UndoScaleShapes::ApplyFactors()
{
    mirroredArrays.reset();
    const float sx = factors.x;
    const float sy = factors.y;
    const bool uniform = IsUniform();
    for (Shape* shape : shapes) {
        if (LeftOut(shape)) continue;
        if (isMirror && shape->OwnerArray && shape->OwnerArray->GetType() == ShapeType::VirtualArray) {
            if (!mirroredArrays) mirroredArrays.reset(new QMap<ArrayShape*, QSet<Shape*>>);
            (*mirroredArrays)[static_cast<ArrayShape*>(shape->OwnerArray)].insert(shape);
        }
        Matrix2 t = shape->Transform;
        const Rect2 bounds = shape->GetBounds();
        // Default record for shapes scaled through their matrix; a later zero-size step divides
        // its target by these extents.
        Point2 size(bounds.width, bounds.height);
        bool resizedShape = false;
        SizedShape* s = sized(shape);
        TextShape* txt = text(shape);
        if (s || txt) {
            float angle = 0.0f, shear = 0.0f;
            Point2 translation, scale;
            t.Decompose(angle, translation, scale, shear);
            // The angle is converted to degrees and reduced by quarter turns: 180 leaves 0 and is
            // aligned, 45 is not.
            const bool axisAligned
                = std::fabs(shear) < 1e-5f && std::fabs(std::fmod(angle * 57.29578f, 90.0f)) < 1e-5f;
            // A uniform scale suits any rotation because both of the shape's axes grow alike.
            // Unequal factors need the shape's axes to lie along the page's.
            if (s && (uniform || axisAligned)) {
                size = s->GetSize();
                scaleHalfSize(s, angle, sx, sy);
                shape->Rebuild();
                resizedShape = true;
            } else if (txt && uniform && !txt->FontMissing) {
                const float f = levelAngle(angle) ? sy : sx;
                // Kept now because scaleText overwrites the height, and undo needs the old one.
                const float height = txt->Height;
                size = Point2(scaleText(txt, f), height);
                shape->Rebuild();
                resizedShape = true;
            }
        }
        // t is still the transform from before the change here; the code below turns it into the
        // new one.
        Record(shape, t, size, resizedShape);
        if (resizedShape) {
            t = placeResized(t, centre, sx, sy);
        } else {
            t.Translate(Point2(-centre.x, -centre.y));
            t.Scale(sx, sy);
            t.Translate(centre);
        }
        shape->SetTransform(t);
        savedTabs.append(UndoShapeRules::TabSnapshot(shape));
    }
    MirrorArrays();
}

// Tries three ways for each shape, in this order: scaling its last non-zero size from the history,
// sizing a parametric shape directly, and stretching a path made of a single line. A shape that
// fits none of them is dropped from the step.
void UndoScaleShapes::ApplyZeroSize(const ZeroTarget& target)
{
    const float t = target.size;
    const bool k = target.keepProportions;
    QList<int> unsizable;
    for (int i = 0; i < shapes.size(); ++i) {
        Shape* shape = shapes[i];
        SizedShape* s = sized(shape);
        TextShape* txt = text(shape);

        // The shape's last non-zero size in the history, newest first.
        const UndoScaleShapes* found = nullptr;
        int at = -1;
        if (const UndoManager* history = theApp.undoManager) {
            for (MinNode* n = history->undoList.head; n && !found; n = n->next) {
                const auto* step = dynamic_cast<const UndoScaleShapes*>(static_cast<UndoNode*>(n));
                // This step is skipped because its own lists are being filled during the search.
                if (!step || step == this) continue;
                for (int j = 0; j < step->processed.size() && !found; ++j) {
                    if (step->processed[j] != shape) continue;
                    const Point2& saved = step->savedSizes[j];
                    const Matrix2& m = step->savedTransforms[j];
                    // A resized entry needs a usable saved size. For a text the x value is a
                    // factor and not a width, so it may be zero when proportions are kept. Other
                    // entries need a matrix in which neither axis has collapsed.
                    const bool ok = step->resized[j]
                        ? (std::fabs(saved.x) > 0 || (txt && k && !txt->FontMissing))
                            && std::fabs(saved.y) > 0
                        : m.m11 * m.m11 + m.m21 * m.m21 > 0 && m.m12 * m.m12 + m.m22 * m.m22 > 0;
                    if (ok) {
                        found = step;
                        at = j;
                    }
                }
            }
        }

        const Matrix2 current = shape->Transform;
        const Rect2 bounds = shape->GetBounds();
        if (found) {
            const Matrix2 S = found->savedTransforms[at];
            const Point2 s12 = found->savedSizes[at];
            const bool r = found->resized[at];
            // The box to reach: the target along its own axis, the present extent along the other.
            float w = target.onX ? t : bounds.width;
            float h = target.onX ? bounds.height : t;
            Point2 pair(w, h);
            bool sizeBased = false;
            float fx = 1.0f, fy = 1.0f;
            if (r && s) {
                // The present size is kept for undo, then the old size is put back only to be
                // measured. If it gives a width of 20 and the target is 50, fx is 2.5, and with
                // proportions kept fy takes that value too.
                pair = s->GetSize();
                s->SetSize(s12);
                refresh(shape);
                const Rect2 b = shape->GetBounds();
                fx = b.width != 0 ? w / b.width : 1.0f;
                fy = b.height != 0 ? h / b.height : 1.0f;
                if (k) fx = fy = target.onX ? fx : fy;
                scaleHalfSize(s, angleOf(S), fx, fy);
                sizeBased = true;
            } else if (r && txt && k && !txt->FontMissing) {
                const float height = txt->Height;
                txt->Height = s12.y;
                refresh(shape);
                const Rect2 b = shape->GetBounds();
                const float extent = target.onX ? b.width : b.height;
                const float f = extent != 0 ? t / extent : 1.0f;
                pair = Point2(scaleText(txt, f), height);
                fx = fy = f;
                sizeBased = true;
            }
            if (r) shape->Rebuild();
            Matrix2 result = current;
            if (sizeBased) {
                result = placeResized(S, centre, fx, fy);
            } else {
                // A target of 30 against a saved width of 60 gives 0.5; a saved extent of zero
                // gives 1, which brings the old size back unscaled.
                const float divisor = target.onX ? s12.x : s12.y;
                const float f = divisor != 0 ? t / divisor : 1.0f;
                if (k) {
                    result = S;
                    result.Translate(Point2(-centre.x, -centre.y));
                    result.Scale(f, f);
                    result.Translate(centre);
                } else if (target.onX) {
                    result.m11 = f * S.m11;
                    result.m21 = f * S.m21;
                    result.dx = (S.dx - centre.x) * f + centre.x;
                } else {
                    result.m12 = f * S.m12;
                    result.m22 = f * S.m22;
                    result.dy = (S.dy - centre.y) * f + centre.y;
                }
            }
            // Only a change of the shape's own size is undone as one.
            Record(shape, current, pair, sizeBased);
            shape->SetTransform(result);
            savedTabs.append(UndoShapeRules::TabSnapshot(shape));
            continue;
        }

        const float w = bounds.width;
        const float h = bounds.height;
        const float V = target.onX ? t : w;
        const float H = target.onX ? h : t;
        if (s) {
            const Point2 pair = s->GetSize();
            // SetSize takes half sizes, hence the division by two.
            s->SetSize(Point2(V / 2, H / 2));
            const ShapeType type = shape->GetType();
            if (type != ShapeType::Ellipse && type != ShapeType::Rect) {
                // The outline of a polygon or star does not fill its ellipse.
                refresh(shape);
                // The outline is measured and the size corrected: if 100 was wanted and 80 came
                // out, the half size 50 grows by 1.25 to 62.5.
                const Rect2 b = shape->GetBounds();
                float fx = b.width != 0 ? V / b.width : 1.0f;
                float fy = b.height != 0 ? H / b.height : 1.0f;
                if (k) fx = fy = target.onX ? fx : fy;
                const Point2 half = s->GetSize();
                s->SetSize(Point2(half.x * std::fabs(fx), half.y * std::fabs(fy)));
            }
            Record(shape, current, pair, true);
            savedTabs.append(UndoShapeRules::TabSnapshot(shape));
            refresh(shape);
            continue;
        }
        auto* path = shape->GetType() == ShapeType::Path ? static_cast<PathShape*>(shape) : nullptr;
        if (path && path->Prims.list.size() == 1 && path->Prims.list.first().type == Prim::Line
            && path->Verts.list.size() > 1 && std::fabs(V) > 0 && std::fabs(H) > 0) {
            // The line becomes the diagonal of the V by H box.
            Matrix2 m = current;
            m.Translate(Point2(-centre.x, -centre.y));
            // Both scale factors equal the diagonal over the line's length. An upright line of 40
            // with a target width of 30 has a diagonal of 50, so each is 1.25, and the turn then
            // tilts the line onto the diagonal.
            const float alpha = std::atan(H / V);
            if (target.onX) {
                m.Scale(V / (std::cos(alpha) * h), H / (std::sin(alpha) * h));
                m.Rotate(1.5707964f - alpha);
            } else {
                m.Scale(V / (std::cos(alpha) * w), H / (std::sin(alpha) * w));
                m.Rotate(-alpha);
            }
            m.Translate(centre);
            Record(shape, current, Point2(w, h), false);
            shape->SetTransform(m);
            savedTabs.append(UndoShapeRules::TabSnapshot(shape));
            refresh(shape);
            continue;
        }
        qDebug().noquote() << "### shape " << i << " start from zero size ###"
                           << (path ? path->Prims.list.size() : qsizetype(shape->GetType()));
        // Removal waits until the loop is over, so that i stays valid, and then runs from the
        // back: for indexes 1 and 3, taking out 3 first leaves 1 in place.
        unsizable.append(i);
    }
    for (qsizetype j = unsizable.size() - 1; j >= 0; --j)
        shapes.removeAt(unsizable[j]);
}

void UndoScaleShapes::Undo()
{
    for (qsizetype i = 0; i < processed.size(); ++i) {
        Shape* shape = processed[i];
        if (resized[i]) {
            if (SizedShape* s = sized(shape)) {
                s->SetSize(savedSizes[i]);
                shape->Rebuild();
            } else if (TextShape* txt = text(shape)) {
                txt->Height = savedSizes[i].y;
                // The factor really applied to the bend, so dividing by it reverses the scaling; a
                // zero factor cannot be divided out.
                const float f = savedSizes[i].x;
                if (txt->BendSet && f != 0) {
                    txt->BendChord /= f;
                    txt->BendSagitta /= f;
                }
                shape->Rebuild();
            }
        }
        UndoShapeRules::RestoreTabs(shape, savedTabs.at(i));
        shape->SetTransform(savedTransforms.at(i));
    }
    MirrorArrays();
    // An undone step keeps no records, so it offers no sizes to a later history search.
    ClearSaved();
    sendLaserEvent(LE_SHAPES_CHANGED);
    sendLaserEvent(LE_SHAPES_EDITED);
}
