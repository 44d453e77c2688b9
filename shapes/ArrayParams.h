#pragma once

#include "core/Matrix2.h"

#include <QList>
#include <cstdint>

class Shape;
class ShapeCopyCallback;

// Grid parameters of a virtual array and what they produce: the copy
// transforms and, on request, real copies of the sources.
class ArrayParams
{
public:
    ArrayParams() = default;
    // A copy takes the grid settings and the copy callback, never the lists
    // (sources, copies, transforms), and always uses the callback: the lists
    // belong to the array they were built for, which rebuilds them.
    ArrayParams(const ArrayParams& o);
    ArrayParams& operator=(const ArrayParams& o);
    ~ArrayParams();

    // Builds the transforms and fills MaterializedCopies with copies of the
    // array sources (only the selected ones with selectedOnly) for every cell
    // but the first, row by row; the copies of cell n get the variable-text
    // offset n * IncAmount. False, keeping the earlier copies, when the grid
    // has no copies.
    bool Materialize(bool selectedOnly = false);
    // Deletes the materialised copies.
    void ClearCopies();

    int32_t Columns = 1;
    int32_t Rows = 1;
    float ColumnSpacing = 5.0f;
    float RowSpacing = 5.0f;
    float ColumnShift = 0.0f;
    float RowShift = 0.0f;
    bool ColumnSpaceFromCenter = false;
    bool RowSpaceFromCenter = false;
    bool ColumnReverseDir = false;
    bool RowReverseDir = false;
    bool ColumnXMirror = false;
    bool RowXMirror = false;
    bool ColumnYMirror = false;
    bool RowYMirror = false;
    bool ColumnShiftByHalf = false;
    bool RowShiftByHalf = false;
    bool RandomRotation = false;
    bool UseCopyCallback = true;
    bool IncVariableText = true;
    int32_t IncAmount = 1;
    int32_t RandomSeed = 0;
    uint8_t DirectionX = 0;
    uint8_t DirectionY = 0;
    ShapeCopyCallback* CopyCallback = nullptr;
    QList<Shape*> ArraySources;
    // Owned while they exist.
    QList<Shape*> MaterializedCopies;
    // Rows of column transforms; row 0 column 0 is the identity.
    QList<QList<Matrix2>> CopyTransforms;

private:
    void CopyValuesFrom(const ArrayParams& o);
};
