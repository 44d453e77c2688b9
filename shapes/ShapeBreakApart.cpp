#include "shapes/ShapeBreakApart.h"

#include "core/ShapeSelection.h"
#include "shapes/PathShape.h"
#include "shapes/ShapeCommandUndo.h"

#include <QCoreApplication>

void BreakApart(ShapeSelection& selection, ShapeCommandUndo& undo)
{
    undo.BeginGroup(QCoreApplication::translate("ShapeSelection", "Break apart"));
    QList<Shape*> deleted;
    QList<Shape*> allPieces;
    const QList<Shape*> shapes = selection.shapes;
    for (Shape* shape : shapes) {
        if (!shape || shape->IsLocked()) continue;
        PathShape* outline = shape->GetPath();
        if (!outline || outline->prims().size() == 1) continue;
        deleted.append(shape);
        QList<Shape*> pieces;
        const QList<Vert>& V = outline->verts();
        for (const Prim& p : outline->prims()) {
            if (p.p0 < 0 || p.p1 < 0 || p.p0 >= V.size() || p.p1 >= V.size()) continue;
            auto* piece = new PathShape;
            piece->CopyBaseFrom(*shape);
            piece->AddVert(V[p.p0]);
            piece->AddVert(V[p.p1]);
            piece->AddPrim(p.type, 0, 1);
            piece->InvalidateAll();
            // Keeps only the tabs that lie on this piece.
            piece->RefreshAutomaticTabs(false, 0.01f);
            pieces.append(piece);
        }
        if (!pieces.isEmpty()) undo.AddNewShapes(pieces, shape->OwnerArray);
        allPieces += pieces;
    }
    undo.DeleteShapes(deleted);
    undo.ChangeSelection(allPieces);
    undo.EndGroup();
}
