/*
 * Builds the dot outline of a Braille text on demand and keeps it in a path that the shape owns. A
 * change of settings only invalidates; the next GetPath rebuilds the outline and, if the text or
 * table differs from the last translation, fetches new cells first. The bounds come from the cell
 * rectangle that the same build leaves behind, so both bounds methods call GetPath before they
 * read it. The outline is centred on the local origin, and the transform places it in the world.
 */
#include "shapes/text/BrailleShape.h"

#include "shapes/JobBounds.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeContext.h"
#include "shapes/text/BrailleTranslation.h"

#include <cmath>

namespace {

// Column and row of dots 1 to 8 inside a cell.
constexpr int DotColumn[8] = { 0, 0, 0, 1, 1, 1, 0, 1 };
constexpr int DotRow[8] = { 0, 1, 2, 0, 1, 2, 3, 3 };

} // namespace

BrailleShape::~BrailleShape()
{
    delete Generated;
}

PathShape* BrailleShape::GetPath()
{
    if (HasFlag(OutlineDirty)) {
        BuildOutline();
        SetFlag(OutlineDirty, false);
    }
    return Generated;
}

Shape* BrailleShape::Clone(ShapeCopyCallback* callback) const
{
    // The generated path and the cached translation are not copied. Each shape deletes its own
    // path, so sharing the pointer would free it twice.
    auto* copy = new BrailleShape;
    copy->CopyBaseFrom(*this);
    copy->Text = Text;
    copy->Table = Table;
    copy->DotDiameter = DotDiameter;
    copy->DotPitch = DotPitch;
    copy->CellPitch = CellPitch;
    copy->LinePitch = LinePitch;
    if (callback) callback->ShapeCopied(copy, const_cast<BrailleShape*>(this));
    return copy;
}

void BrailleShape::UpdateBounds(int)
{
    GetPath();
    bool have = false;
    AddMappedPoints(GetWorldTransform(), CellBounds.Corners(), Bounds, have);
    HullBounds = Bounds;
}

void BrailleShape::AddJobBounds(
    const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput, bool includeInactive)
{
    // The filter comes first, so a shape left out of the job does not have its outline built here.
    if (!PassesJobFilter(*this, includeNotOutput, includeInactive)) return;
    GetPath();
    AddMappedPoints(Matrix2::Multiply(GetWorldTransform(), extra), CellBounds.Corners(), bounds, have);
}

void BrailleShape::NotifyDependents()
{
    if (Generated) Generated->Transform = Transform;
    Shape::NotifyDependents();
}

void BrailleShape::SettingsChanged()
{
    InvalidateAll();
    PropertyChanged();
}

BrailleSettings BrailleShape::GetSettings() const
{
    // The values are matched by position with the fields of BrailleSettings. Four of them are
    // floats, so a changed order there would swap sizes without a compile error.
    return { Text, Table, DotDiameter, DotPitch, CellPitch, LinePitch };
}

void BrailleShape::ApplySettings(const BrailleSettings& settings)
{
    Text = settings.text;
    Table = settings.table;
    DotDiameter = settings.dotDiameter;
    DotPitch = settings.dotPitch;
    CellPitch = settings.cellPitch;
    LinePitch = settings.linePitch;
    InvalidateAll();
    GeometryChanged();
}

void BrailleShape::BuildOutline()
{
    // The path object is created once and then emptied and refilled, so its pointer stays the same
    // across rebuilds.
    if (!Generated) {
        Generated = new PathShape;
        Generated->Transform = GetWorldTransform();
        Generated->SetLayer(layer);
    }
    Generated->Prims.Replace({});
    Generated->Verts.Replace({});

    if (Text != TranslatedText || Table != TranslatedTable) {
        // The text and table are remembered before the call, so a failure is cached as well: the
        // cells stay empty until one of the two changes.
        TranslatedText = Text;
        TranslatedTable = Table;
        if (!TranslateToBraille(Table, Text, Cells)) Cells.clear();
    }

    const float sx = ShapeContext::MirrorX() ? -1.0f : 1.0f;
    // Rows count downwards, so without mirroring they run towards negative y.
    const float sy = ShapeContext::MirrorY() ? 1.0f : -1.0f;
    QList<Point2> dots;
    const QStringList lines = Cells.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        for (qsizetype j = 0; j < line.size(); ++j) {
            const char16_t code = line[j].unicode();
            // Blank cells and other characters draw nothing, but j still counts them, so they keep
            // their width in the line.
            if (code < 0x2801 || code > 0x28FF) continue;
            // The low eight bits stand for dots 1 to 8. For example 0x2805 gives 5, which sets
            // bits 0 and 2: dots 1 and 3, in the left column at rows 0 and 2.
            const int bits = code - 0x2800;
            for (int k = 0; k < 8; ++k)
                if (bits & (1 << k))
                    dots.append(Point2((float(DotColumn[k]) * DotPitch + float(j) * CellPitch) * sx,
                        (float(DotRow[k]) * DotPitch + float(i) * LinePitch) * sy));
        }
    }

    const float r = DotDiameter * 0.5f;
    // Written as a negation so that a NaN diameter also ends up here.
    if (dots.isEmpty() || !(r > 0.0f)) {
        // The placeholder: a cross the size of one cell.
        const float c = CellPitch * 0.5f;
        const float l = LinePitch * 0.5f;
        const int a = Generated->AddVert(Point2(-c, -l));
        const int b = Generated->AddVert(Point2(c, l));
        const int d = Generated->AddVert(Point2(c, -l));
        const int e = Generated->AddVert(Point2(-c, l));
        Generated->AddPrim(Prim::Line, a, b);
        Generated->AddPrim(Prim::Line, d, e);
        CellBounds = Rect2::FromCoords(-c, -l, c, l);
    } else {
        Rect2 centres = Rect2::FromPoint(dots.first());
        for (const Point2& p : std::as_const(dots))
            centres.AddPoint(p);
        // The dots are centred, not the cells. With the default sizes, dots 1 and 3 of one cell
        // lie at y 0 and -5, the middle is -2.5, and they move to 2.5 and -2.5. With radius 0.75
        // the half height becomes 3.25.
        const Point2 middle(centres.x + centres.width * 0.5f, centres.y + centres.height * 0.5f);
        // About 0.5523, the usual handle length for drawing a quarter circle of radius 1 as a
        // cubic.
        const float kappa = (std::sqrt(2.0f) - 1.0f) * 4.0f / 3.0f;
        const Point2 offsets[4] = { { r, 0 }, { 0, -r }, { -r, 0 }, { 0, r } };
        for (const Point2& dot : std::as_const(dots)) {
            const Point2 centre = dot - middle;
            int first = -1;
            for (int n = 0; n < 4; ++n) {
                const Point2& D = offsets[n];
                const Point2 v = centre + D;
                // The first handle points towards the next offset and the second back to the
                // previous one. Changing the order of the offsets without the handles would twist
                // the circle.
                const int index = Generated->AddVert(
                    Vert(v, v + Point2(D.y, -D.x) * kappa, v + Point2(-D.y, D.x) * kappa, 1));
                if (n == 0) first = index;
            }
            for (int n = 0; n < 4; ++n)
                Generated->AddPrim(Prim::Bezier, first + n, first + (n + 1) % 4);
        }
        const float hw = centres.width * 0.5f + r;
        const float hh = centres.height * 0.5f + r;
        CellBounds = Rect2::FromCoords(-hw, -hh, hw, hh);
    }

    Generated->SetLayer(layer);
    Generated->CutOrder = CutOrder;
    Generated->PowerScale = PowerScale;
    Generated->SetFlag(OutlineDirty, false);
    Generated->Transform = GetWorldTransform();
    // The vertices were replaced, so the bounds and closed state cached for the old ones no longer
    // hold.
    Generated->Flags |= BoundsDirty | HullBoundsDirty | ClosedDirty;
}
