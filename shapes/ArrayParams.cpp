/*
 * Copies array settings and turns an array into real shape copies. Materialize has
 * ArrayPreview::Build compute one matrix for each cell, then copies the sources into each cell but
 * the first. The object owns those copies and deletes them before a new set, on assignment and on
 * destruction; sources and callback are not deleted here.
 */
#include "shapes/ArrayParams.h"

#include "shapes/ArrayPreview.h"
#include "shapes/Shape.h"
#include "shapes/ShapeCopier.h"

ArrayParams::ArrayParams(const ArrayParams& o)
{
    CopyValuesFrom(o);
}

ArrayParams& ArrayParams::operator=(const ArrayParams& o)
{
    // Self-assignment would otherwise delete the copies and empty the lists.
    if (this != &o) {
        ClearCopies();
        ArraySources.clear();
        CopyTransforms.clear();
        CopyValuesFrom(o);
    }
    return *this;
}

ArrayParams::~ArrayParams()
{
    ClearCopies();
}

void ArrayParams::CopyValuesFrom(const ArrayParams& o)
{
    Columns = o.Columns;
    Rows = o.Rows;
    ColumnSpacing = o.ColumnSpacing;
    RowSpacing = o.RowSpacing;
    ColumnShift = o.ColumnShift;
    RowShift = o.RowShift;
    ColumnSpaceFromCenter = o.ColumnSpaceFromCenter;
    RowSpaceFromCenter = o.RowSpaceFromCenter;
    ColumnReverseDir = o.ColumnReverseDir;
    RowReverseDir = o.RowReverseDir;
    ColumnXMirror = o.ColumnXMirror;
    RowXMirror = o.RowXMirror;
    ColumnYMirror = o.ColumnYMirror;
    RowYMirror = o.RowYMirror;
    ColumnShiftByHalf = o.ColumnShiftByHalf;
    RowShiftByHalf = o.RowShiftByHalf;
    RandomRotation = o.RandomRotation;
    UseCopyCallback = true;
    IncVariableText = o.IncVariableText;
    IncAmount = o.IncAmount;
    RandomSeed = o.RandomSeed;
    DirectionX = o.DirectionX;
    DirectionY = o.DirectionY;
    CopyCallback = o.CopyCallback;
}

void ArrayParams::ClearCopies()
{
    qDeleteAll(MaterializedCopies);
    MaterializedCopies.clear();
}

bool ArrayParams::Materialize(bool selectedOnly)
{
    // Build clears CopyTransforms even when it fails, whereas the copies are dropped only after it
    // succeeds.
    if (!ArrayPreview::Build(*this)) return false;
    ClearCopies();
    QList<Shape*> chosen;
    if (selectedOnly) {
        for (Shape* s : std::as_const(ArraySources))
            if (s->HasFlag(Shape::Selected)) chosen.append(s);
    } else {
        chosen = ArraySources;
    }
    int cell = 0;
    for (int j = 0; j < CopyTransforms.size(); ++j) {
        const QList<Matrix2>& row = CopyTransforms[j];
        for (int k = 0; k < row.size(); ++k) {
            if (j == 0 && k == 0) continue;
            // Counts on across rows: in a grid of 3 columns and 2 rows, row 1 column 0 is cell 3,
            // so an IncAmount of 2 gives it offset 6.
            ++cell;
            // One copier for each cell, as the loop below places all of Copies with this cell's
            // matrix.
            ShapeCopier copier;
            if (UseCopyCallback) copier.Callback = CopyCallback;
            // Counters wrap: a file may hold any step.
            copier.Copy(chosen, IncVariableText ? int32_t(int64_t(IncAmount) * cell) : 0);
            copier.RelinkPaths();
            for (Shape* copy : std::as_const(copier.Copies)) {
                copy->SetTransform(Matrix2::Multiply(copy->Transform, row[k]));
                MaterializedCopies.append(copy);
            }
        }
    }
    return true;
}
