#include "shapes/ArrayPreview.h"

#include "shapes/ArrayParams.h"
#include "shapes/Shape.h"
#include "shapes/ShapeContext.h"

#include <QRandomGenerator>

#include <cmath>

void ArrayPreview::Clear(ArrayParams& params)
{
    params.ClearCopies();
}

bool ArrayPreview::Build(ArrayParams& p)
{
    p.CopyTransforms.clear();
    if ((p.Rows < 2 && p.Columns < 2) || p.ArraySources.isEmpty()) return false;

    Rect2 bounds = p.ArraySources.first()->GetBounds();
    for (int i = 1; i < p.ArraySources.size(); ++i)
        bounds.Unite(p.ArraySources[i]->GetBounds());
    const Point2 centre { bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f };

    float pitchX = p.ColumnSpacing + (p.ColumnSpaceFromCenter ? 0.0f : bounds.width);
    float pitchY = p.RowSpacing + (p.RowSpaceFromCenter ? 0.0f : bounds.height);
    if (p.ColumnShiftByHalf) p.ColumnShift = pitchY * 0.5f;
    if (p.RowShiftByHalf) p.RowShift = pitchX * 0.5f;

    // A change of the mirror settings since the last build flips the array's
    // own reverse flag, so the array keeps its on-screen direction.
    const uint8_t directionX = ShapeContext::MirrorX() ? 1 : 0;
    const uint8_t directionY = ShapeContext::MirrorY() ? 1 : 0;
    if (directionX != p.DirectionX) {
        p.ColumnReverseDir = !p.ColumnReverseDir;
        p.DirectionX = directionX;
    }
    if (directionY != p.DirectionY) {
        p.RowReverseDir = !p.RowReverseDir;
        p.DirectionY = directionY;
    }
    if (bool(directionX) != p.ColumnReverseDir) pitchX = -pitchX;
    if (bool(directionY) != p.RowReverseDir) pitchY = -pitchY;

    for (int j = 0; j < p.Rows; ++j) {
        // In unsigned arithmetic: any seed of a file is a seed.
        QRandomGenerator random(quint32(j) * 65536u + quint32(p.RandomSeed));
        QList<Matrix2> row;
        row.reserve(p.Columns);
        for (int k = 0; k < p.Columns; ++k) {
            // The sources themselves fill the first cell: it draws no angle,
            // so row 0's first number turns cell (0, 1).
            if (j == 0 && k == 0) {
                row.append(Matrix2 {});
                continue;
            }
            const bool oddColumn = (k & 1) != 0;
            const bool oddRow = (j & 1) != 0;
            Matrix2 m(Point2 { -centre.x, -centre.y });
            const float sx
                = ((oddColumn && p.ColumnXMirror) ? -1.0f : 1.0f) * ((oddRow && p.RowXMirror) ? -1.0f : 1.0f);
            const float sy
                = ((oddColumn && p.ColumnYMirror) ? -1.0f : 1.0f) * ((oddRow && p.RowYMirror) ? -1.0f : 1.0f);
            m = m * Matrix2(sx, 0, 0, sy, 0, 0);
            if (p.RandomRotation) {
                // A full turn as a float holds it, so files built by earlier
                // releases lay out the same angles.
                const float a = float(random.generateDouble() * 6.2831854820251465);
                const float c = std::cos(a);
                const float s = std::sin(a);
                m = m * Matrix2(c, s, -s, c, 0, 0);
            }
            const Point2 to { centre.x + float(k) * pitchX + (oddRow ? p.RowShift : 0.0f),
                centre.y + float(j) * pitchY + (oddColumn ? p.ColumnShift : 0.0f) };
            m = m * Matrix2(to);
            row.append(m);
        }
        p.CopyTransforms.append(row);
    }
    return true;
}
