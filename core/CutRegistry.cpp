#include "core/CutRegistry.h"

#include "core/CutSettingServices.h"
#include "core/ShapeServices.h"

#include <algorithm>

CutRegistry::~CutRegistry()
{
    Clear();
}

void CutRegistry::AddCut(CutSetting* cut)
{
    if (!cut || cutSet.contains(cut)) return;
    cuts.append(cut);
    cutSet.insert(cut);
}

void CutRegistry::InsertCut(CutSetting* cut, int index)
{
    if (!cut || cutSet.contains(cut)) return;
    cuts.insert(std::clamp(index, 0, int(cuts.size())), cut);
    cutSet.insert(cut);
}

void CutRegistry::RemoveCut(CutSetting* cut)
{
    if (!cutSet.contains(cut)) return;
    RemoveShapeFromCut(cut, nullptr);
    cuts.removeAll(cut);
    cutSet.remove(cut);
}

void CutRegistry::MoveCut(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= cuts.size() || to >= cuts.size()) return;
    cuts.move(from, to);
}

void CutRegistry::PlaceCuts(const QList<int>& indices, const QList<CutSetting*>& newCuts)
{
    const qsizetype n = std::min(indices.size(), newCuts.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int at = indices[i];
        if (at < 0 || at >= cuts.size()) continue;
        CutSetting* old = cuts[at];
        cutSet.remove(old);
        cuts[at] = newCuts[i];
        cutSet.insert(newCuts[i]);
    }
    // An operation may have moved to another index within the same call.
    for (CutSetting* c : std::as_const(cuts))
        cutSet.insert(c);
}

void CutRegistry::Clear()
{
    shapeCuts.clear();
    cutShapes.clear();
    const QList<CutSetting*> owned = cuts;
    cuts.clear();
    cutSet.clear();
    if (!ownsCuts) return;
    for (CutSetting* c : owned) {
        if (c) CutSettingServices::Destroy(c);
    }
}

std::unique_ptr<CutRegistry> CutRegistry::WorkingCopy(const CutRegistry& source)
{
    auto copy = std::make_unique<CutRegistry>();
    copy->ownsCuts = false;
    copy->shapeCuts = source.shapeCuts;
    copy->cutShapes = source.cutShapes;
    copy->cuts = source.cuts;
    copy->cutSet = source.cutSet;
    return copy;
}

// Clearing a result deletes the result's working copies of shapes, and every
// shape's destructor comes back to RemoveShape. So results are cleared only
// once the maps are settled and no iterator into them is live: a nested
// call then finds a consistent registry and nothing of the caller's to erase.
void CutRegistry::ClearResultsOf(const QList<CutSetting*>& changed)
{
    for (CutSetting* c : changed) {
        if (c) CutSettingServices::ClearResults(c);
    }
}

void CutRegistry::InvalidateToolpaths()
{
    for (CutSetting* c : std::as_const(cuts)) {
        if (c) CutSettingServices::ClearResults(c);
    }
}

void CutRegistry::Assign(const QList<Shape*>& shapes, const QList<CutSetting*>& newCuts)
{
    QList<CutSetting*> ops;
    for (CutSetting* c : newCuts) {
        if (c) ops.append(c);
    }
    const QList<Shape*> leaves = CollectLeafShapesFromList(shapes);
    for (Shape* s : leaves) {
        QSet<CutSetting*>& set = shapeCuts[s];
        for (CutSetting* c : ops)
            set.insert(c);
    }
    for (CutSetting* c : ops) {
        AddCut(c);
        QSet<Shape*>& set = cutShapes[c];
        for (Shape* s : leaves)
            set.insert(s);
    }
    ClearResultsOf(ops);
}

void CutRegistry::AssignShape(Shape* shape, CutSetting* cut)
{
    if (cut) Assign({ shape }, { cut });
}

void CutRegistry::AssignShapes(const QList<Shape*>& shapes, CutSetting* cut)
{
    if (cut) Assign(shapes, { cut });
}

void CutRegistry::AssignShape(Shape* shape, const QList<CutSetting*>& newCuts)
{
    Assign({ shape }, newCuts);
}

void CutRegistry::RemoveShapeFromCut(CutSetting* cut, Shape* shape)
{
    if (!cut) return;
    const QList<Shape*> leaves = CollectLeafShapes(shape);
    for (auto it = shapeCuts.begin(); it != shapeCuts.end();) {
        if (leaves.isEmpty() || leaves.contains(it.key())) {
            it->remove(cut);
            if (it->isEmpty()) {
                it = shapeCuts.erase(it);
                continue;
            }
        }
        ++it;
    }
    auto found = cutShapes.find(cut);
    if (found != cutShapes.end()) {
        if (leaves.isEmpty())
            found->clear();
        else
            for (Shape* s : leaves)
                found->remove(s);
        if (found->isEmpty()) cutShapes.erase(found);
    }
    CutSettingServices::ClearResults(cut);
}

void CutRegistry::UnassignShape(Shape* shape, CutSetting* cut)
{
    const QList<Shape*> leaves = CollectLeafShapes(shape);
    QList<CutSetting*> changed;
    for (auto it = cutShapes.begin(); it != cutShapes.end();) {
        if (cut && it.key() != cut) {
            ++it;
            continue;
        }
        bool removed = false;
        for (Shape* s : leaves)
            removed |= it->remove(s);
        if (removed) changed.append(it.key());
        if (it->isEmpty())
            it = cutShapes.erase(it);
        else
            ++it;
    }
    for (Shape* s : leaves) {
        auto found = shapeCuts.find(s);
        if (found == shapeCuts.end()) continue;
        if (cut)
            found->remove(cut);
        else
            found->clear();
        if (found->isEmpty()) shapeCuts.erase(found);
    }
    ClearResultsOf(changed);
}

void CutRegistry::RemoveShape(Shape* shape)
{
    if (!shape) return;
    QList<CutSetting*> changed;
    for (auto it = cutShapes.begin(); it != cutShapes.end();) {
        if (!it->remove(shape)) {
            ++it;
            continue;
        }
        changed.append(it.key());
        it = it->isEmpty() ? cutShapes.erase(it) : std::next(it);
    }
    shapeCuts.remove(shape);
    ClearResultsOf(changed);
}

void CutRegistry::ReplaceShape(Shape* oldShape, Shape* newShape)
{
    auto found = shapeCuts.find(oldShape);
    if (found == shapeCuts.end() || oldShape == newShape) return;
    const QSet<CutSetting*> ops = *found;
    shapeCuts.erase(found);
    if (!newShape) return;
    // The new shape takes the old one's set; an assignment the new shape held
    // before would otherwise be left behind in cutShapes only.
    RemoveShape(newShape);
    shapeCuts.insert(newShape, ops);
    for (CutSetting* c : ops) {
        QSet<Shape*>& set = cutShapes[c];
        set.remove(oldShape);
        set.insert(newShape);
    }
}

QList<Shape*> CutRegistry::ShapesOf(CutSetting* cut) const
{
    const auto found = cutShapes.constFind(cut);
    if (found == cutShapes.constEnd()) return {};
    return found->values();
}

QList<CutSetting*> CutRegistry::CutsOf(const Shape* shape, bool includeLayerCuts) const
{
    QSet<CutSetting*> set = shapeCuts.value(const_cast<Shape*>(shape));
    if (includeLayerCuts && shape) {
        const ShapeServices& s = ShapeServices::Get();
        const int layer = s.layerIndex ? s.layerIndex(shape) : -1;
        if (layer >= 0) {
            for (CutSetting* c : cuts) {
                if (c && CutSettingServices::AutoUseLayer(c) == layer) set.insert(c);
            }
        }
    }
    QList<CutSetting*> out = set.values();
    // Operations that are switched off come first.
    std::stable_partition(
        out.begin(), out.end(), [](const CutSetting* c) { return !CutSettingServices::DoOutput(c); });
    return out;
}
