/*
 * Turns the shapes of a pocket-type operation into the regions its passes will clear. Open paths
 * and bitmaps are dropped first, and a trochoidal pocket then leaves early for a generator of its
 * own. The remaining shapes are grouped into regions, offset one region at a time, ordered from
 * the current point and handed to the offset or raster pass generator. On that route the function
 * takes the shapes out of the operation and frees both them and the offset regions itself.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/Cut_Face.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/builder/ClearanceGuard.h"
#include "cnc/builder/ClearedArea.h"
#include "cnc/builder/OrderRunsByNearest.h"
#include "geometry/ShapeOffsetter.h"
#include "shapes/PathShape.h"

#include <QSet>

namespace {

constexpr int EntryPlunge = 0;
constexpr int EntryZigZag = 1;
constexpr int EntryHelical = 3;
constexpr int MethodOffset = 0;
constexpr int MethodRaster = 1;
constexpr int OutlineBefore = 1;

} // namespace

void CutBuilder::GeneratePocketOp(std::shared_ptr<OP_INFO> info, bool rest, ClearedArea* cleared)
{
    if (!info) return;
    auto* op = dynamic_cast<Cut_Pocket*>(info->operation);
    if (!op) return;
    const int type = op->GetType();

    const int entry = op->cutEntryType;
    // Helical entry is accepted only together with trochoidal clearing. Any other value, such as
    // 2, ends the operation here with its working shapes untouched.
    if (!(entry == EntryPlunge || entry == EntryZigZag || (entry == EntryHelical && op->useTrochoidal))) {
        AddOperationWarning(op->messages, tr("has an unsupported entry type and will be skipped"));
        return;
    }
    DropOpenPaths(*info, tr("contains one or more open shapes that will be skipped"));
    QList<Shape*> bitmaps;
    // Runs from the end so that removeAt never shifts an index still to be visited.
    for (qsizetype i = info->workingShapes.size() - 1; i >= 0; --i) {
        Shape* s = info->workingShapes[i];
        if (s && s->GetType() == ShapeType::Bitmap) {
            bitmaps.append(s);
            info->workingShapes.removeAt(i);
        }
    }
    if (!bitmaps.isEmpty()) {
        qDeleteAll(bitmaps);
        AddOperationWarning(op->messages, tr("contains one or more bitmaps that will be skipped"));
    }

    if (Setup().MaxDepth <= op->finalDepth
        && ((op->pocketMethod == MethodRaster && op->outlinePass == OutlineBefore)
            || (op->pocketMethod == MethodOffset && type == OpType_Surfacing)))
        AddOperationWarning(op->messages,
            tr("is full-depth, and runs the profile pass first.<br>%1%1 - This will cut out the pocket "
               "before the "
               "material is cleared.")
                .arg(warningIndent));

    // Trochoidal clearing has a generator of its own; a pocket set to it is
    // not cleared by rings or rasters.
    if (op->useTrochoidal) {
        GenerateTrochoidalPocket(info);
        return;
    }

    const QList<Shape*> shapes = info->workingShapes;
    // The shapes are deleted below, so the operation must not go on holding their pointers.
    info->workingShapes.clear();
    ShapePathTree tree;
    tree.build(shapes, nullptr);
    Point2 from = currentPoint;
    OrderRunsByNearest(tree, from);

    const float R = op->ToolDef.RadiusAtHeight(op->finalDepth);
    // A negative distance shrinks a region and a positive one grows it. With R at 3, a Face with
    // 50 percent clearance grows by 3 * 1.5 = 4.5, a Pocket leaving 0.5 shrinks by 3.5 plus the
    // guard, and Surfacing keeps its outline.
    float distance = -R;
    float angle = -3.4028235e38f;
    if (type == OpType_Face) {
        const auto* face = dynamic_cast<const Cut_Face*>(op);
        distance = R * ((face ? face->faceClearancePcnt : 0.0f) / 100.0f + 1.0f);
        angle = op->rasterAngle;
    } else if (type == OpType_Surfacing) {
        distance = 0.0f;
    } else if (type == OpType_Pocket) {
        distance = -(R + op->stockToLeave + ClearanceGuard);
    } else if (type == OpType_RestPocket) {
        // The rest's regions reach the pocket's walls: its tool keeps the
        // same guard beyond its radius from them.
        distance = -(R + ClearanceGuard);
    }

    QList<Shape*> regions;
    QSet<Shape*> offsetDone;
    int failed = 0;
    for (ShapePathTree::Region* group : std::as_const(tree.regions)) {
        // One offsetter per region lets failed count the regions that leave nothing, such as a
        // slot narrower than the tool.
        ShapeOffsetter offsetter;
        offsetter.clipper.GroupDisjoint = groupDisjointOffsets;
        offsetter.arcTolerance = arcTolerance;
        offsetter.inputs = group->shapes;
        offsetter.delta = distance;
        offsetter.angle = angle;
        offsetter.Offset(false, false);
        for (Shape* s : std::as_const(group->shapes)) {
            // The set keeps addresses only. They are compared after the loop but never followed,
            // so deleting the shape next is fine.
            offsetDone.insert(s);
            delete s;
        }
        QList<Shape*> results;
        offsetter.TakeResultShapes(results);
        offsetter.Clear();
        if (results.isEmpty()) ++failed;
        regions += results;
    }
    // Shapes that formed no region (no outline of their own) are not cut.
    for (Shape* s : shapes)
        if (!offsetDone.contains(s)) delete s;

    if (type == OpType_RestPocket) {
        // A rest pocket reports only a total failure: 2 failed regions of 3 stay silent here,
        // while the other types report the 2. The count compared is that of the source regions, so
        // this has to run before the tree is rebuilt.
        if (failed > 0 && failed == tree.regions.size())
            AddOperationWarning(op->messages,
                tr("produced no toolpath<br/>%2%2 - there's a strong chance the bit is too large to fit in "
                   "the "
                   "geometry")
                    .replace(QStringLiteral("%2"), warningIndent));
    } else if (failed > 0) {
        AddOperationWarning(op->messages,
            tr("has no toolpath created for %1 of the assigned shapes<br/>%2%2 - there's a strong chance the "
               "bit "
               "is too large to fit in the geometry")
                .arg(failed)
                .arg(warningIndent));
    }

    tree.build(regions, nullptr);
    from = currentPoint;
    OrderRunsByNearest(tree, from);
    if (op->pocketMethod == MethodOffset)
        GenerateOffsetPasses(*info, tree, cleared);
    else if (op->pocketMethod == MethodRaster)
        GenerateRasterPasses(*info, tree, rest, cleared);
    // The tree was built on these regions, so they are freed only after the passes have been
    // generated.
    qDeleteAll(regions);
}
