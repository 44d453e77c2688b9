/*
 * Turns 3-D models into flat outline shapes: the depth map is rendered if stale, converted to a
 * mask, traced, and the result moved into place. The tree functions recurse through groups and
 * handle models as leaves, multiplying group transforms on the way down so that an outline lands
 * where its nested model lies. OutlineNeedsRebuild compares two states of a model to tell whether
 * that work has to be repeated.
 */
#include "project/ModelOutlines.h"

#include "geometry/raster/DepthMapConvert.h"
#include "shapes/GroupShape.h"
#include "shapes/model/ModelShape.h"

namespace {

// The shape must be a GroupShape, as the cast is unchecked. The next link is read after the visit,
// so visit must not unlink or delete the child it is given.
void ForChildren(Shape* group, const std::function<void(Shape*)>& visit)
{
    for (MinNode* n = static_cast<GroupShape*>(group)->Children.head; n; n = n->next)
        visit(static_cast<Shape*>(n));
}

} // namespace

QList<Shape*> MakeModelOutlineShapes(
    ModelShape* model, Layer* layer, const Matrix2& parent, const std::function<void(int)>& progress)
{
    QList<Shape*> result;
    if (!model) return result;
    if (model->DepthMapDirty) model->RefreshDepthMap(progress);
    const QImage& depth = model->GetDepthMap();
    const float dpmm = model->DepthMapDpmm;
    // Written as a negated comparison so that a NaN resolution is refused as well as zero or less;
    // the sizes below divide by it.
    if (depth.isNull() || !(dpmm > 0.0f)) return result;
    model->UpdateBounds(0);

    const DepthMapSettings& settings = model->DepthSettings;
    DepthMapConvert converter(model);
    converter.setSixteenBit(settings.bitDepth != 8);
    converter.setResolution(settings.dotsPerMillimetre);
    converter.setAutoDepth(settings.autoCutoff);
    converter.setCutoff(settings.cutoff);
    if (!converter.render()) return result;
    // Flips the rows top to bottom and leaves the columns as they are.
    const QImage mask = converter.maskImage().mirrored(false, true);
    // The mask is scaled with the depth map's resolution, which holds only if both images have the
    // same pixel size.
    if (mask.isNull() || mask.size() != depth.size()) return result;

    QList<Shape*> traced;
    // Pixels become millimetres here: a mask 500 pixels wide at 10 dots per millimetre is traced
    // as 50 mm wide.
    if (!TraceDepthMask(
            mask, float(mask.width()) / dpmm, float(mask.height()) / dpmm, model->OutlineHalfSize, traced))
        return result;
    const Matrix2 M = Matrix2::Multiply(model->Transform, parent);
    for (Shape* s : std::as_const(traced)) {
        // The traced shape's own transform stays innermost, followed by the model's and then the
        // parent's. Bounds are updated after this, since they depend on the transform.
        s->SetTransform(Matrix2::Multiply(s->Transform, M));
        if (layer) SetLayerRecursive(s, layer);
        s->UpdateBounds(0);
        result.append(s);
    }
    return result;
}

QList<Shape*> MakeModelTreeOutlineShapes(Shape* root, Layer* layer, CutSetting* operation, bool onlyOutlined,
    const std::function<void(int)>& progress)
{
    Q_UNUSED(operation);
    QList<Shape*> result;
    // A std::function and not a plain lambda, because the body calls itself by name.
    std::function<void(Shape*, const Matrix2&)> visit = [&](Shape* shape, const Matrix2& current) {
        if (!shape) return;
        if (shape->GetType() == ShapeType::Model) {
            auto* model = static_cast<ModelShape*>(shape);
            if (onlyOutlined && !model->DepthSettings.outline) return;
            Layer* own = model->GetLayer();
            result += MakeModelOutlineShapes(model, own ? own : layer, current, progress);
        } else if (shape->GetType() == ShapeType::Group) {
            // Only group transforms are gathered here; the model's own is applied in
            // MakeModelOutlineShapes, and adding it here too would apply it twice.
            const Matrix2 inner = Matrix2::Multiply(shape->Transform, current);
            ForChildren(shape, [&](Shape* child) { visit(child, inner); });
        }
    };
    visit(root, Matrix2());
    return result;
}

void CollectModelShapes(Shape* root, QList<ModelShape*>& out)
{
    if (!root) return;
    if (root->GetType() == ShapeType::Model) {
        auto* model = static_cast<ModelShape*>(root);
        if (model->DepthMapDirty) out.append(model);
    } else if (root->GetType() == ShapeType::Group) {
        ForChildren(root, [&](Shape* child) { CollectModelShapes(child, out); });
    }
}

bool IsModelTree(Shape* shape)
{
    if (!shape) return false;
    if (shape->GetType() == ShapeType::Model) return true;
    if (shape->GetType() != ShapeType::Group) return false;
    // Needed because the loop below starts from true and would accept an empty group.
    if (!static_cast<GroupShape*>(shape)->Children.head) return false;
    bool all = true;
    // Testing all first spares the recursion into later siblings once one child has failed.
    ForChildren(shape, [&](Shape* child) { all = all && IsModelTree(child); });
    return all;
}

bool OutlineNeedsRebuild(ModelShape* before, ModelShape* after)
{
    if (!before || !after || !before->DepthSettings.outline) return true;
    const DepthMapSettings& a = before->DepthSettings;
    const DepthMapSettings& b = after->DepthSettings;
    if (a.dotsPerMillimetre != b.dotsPerMillimetre || a.autoCutoff != b.autoCutoff || a.cutoff != b.cutoff)
        return true;
    const Matrix2& t = before->Transform;
    const Matrix2& u = after->Transform;
    // Exact comparison on purpose of a yes or no answer: the smallest move, or a NaN, asks for a
    // rebuild.
    if (t.m11 != u.m11 || t.m12 != u.m12 || t.m21 != u.m21 || t.m22 != u.m22 || t.dx != u.dx || t.dy != u.dy)
        return true;
    // Walks the 3-D transform as an array, which relies on its twelve floats lying one after
    // another from m11 on.
    const float* p = &before->Transform3D.m11;
    const float* q = &after->Transform3D.m11;
    for (int i = 0; i < 12; ++i)
        if (p[i] != q[i]) return true;
    if (before->IsModelGroup() && after->IsModelGroup()) {
        const auto* g = static_cast<GroupModelShape*>(before);
        const auto* h = static_cast<GroupModelShape*>(after);
        if (g->CurrentMesh != h->CurrentMesh || g->ShowAll != h->ShowAll) return true;
    }
    return false;
}

// A group receives the layer itself as well as passing it to its children. A null layer changes
// nothing.
void SetLayerRecursive(Shape* shape, Layer* layer)
{
    if (!shape || !layer) return;
    shape->SetLayer(layer);
    if (shape->GetType() == ShapeType::Group)
        ForChildren(shape, [&](Shape* child) { SetLayerRecursive(child, layer); });
}
