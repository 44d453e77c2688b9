#include "core/CutRegistry.h"

#include "core/CutSettingServices.h"
#include "core/ShapeServices.h"

#include <QDebug>

#include <algorithm>
#include <utility>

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

void CutRegistry::ChangeUseCount(CutSetting* cut, int delta)
{
    if (CutSettingServices::ChangeUseCount(cut, delta) < 0) qDebug() << "Cut RefCount < 0";
}

void CutRegistry::CountAssignment(const Shape* shape, CutSetting* cut, int sign) const
{
    if (!ownsCuts || !cut) return;
    const auto uses = ShapeServices::Get().projectUses;
    const int counted = uses ? uses(shape) : 0;
    if (counted != 0) ChangeUseCount(cut, sign * counted);
}

void CutRegistry::ShapeUsesChanged(Shape* leaf, int delta)
{
    if (!ownsCuts || delta == 0) return;
    const auto found = shapeCuts.constFind(leaf);
    if (found == shapeCuts.constEnd()) return;
    // A copy: the count's consequences must not reach into the set walked.
    const QSet<CutSetting*> ops = *found;
    for (CutSetting* c : ops)
        ChangeUseCount(c, delta);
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
    QList<std::pair<Shape*, CutSetting*>> gained;
    for (Shape* s : leaves) {
        QSet<CutSetting*>& set = shapeCuts[s];
        for (CutSetting* c : ops) {
            if (set.contains(c)) continue;
            set.insert(c);
            gained.append({ s, c });
        }
    }
    for (CutSetting* c : ops) {
        AddCut(c);
        QSet<Shape*>& set = cutShapes[c];
        for (Shape* s : leaves)
            set.insert(s);
    }
    for (const auto& [s, c] : std::as_const(gained))
        CountAssignment(s, c, 1);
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
    QList<Shape*> lost;
    for (auto it = shapeCuts.begin(); it != shapeCuts.end();) {
        if (leaves.isEmpty() || leaves.contains(it.key())) {
            if (it->remove(cut)) lost.append(it.key());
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
    for (const Shape* s : std::as_const(lost))
        CountAssignment(s, cut, -1);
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
    QList<std::pair<Shape*, CutSetting*>> lost;
    for (Shape* s : leaves) {
        auto found = shapeCuts.find(s);
        if (found == shapeCuts.end()) continue;
        if (!cut) {
            for (CutSetting* c : std::as_const(*found))
                lost.append({ s, c });
            found->clear();
        } else if (found->remove(cut)) {
            lost.append({ s, cut });
        }
        if (found->isEmpty()) shapeCuts.erase(found);
    }
    for (const auto& [s, c] : std::as_const(lost))
        CountAssignment(s, c, -1);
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
    // A shape destroyed while a page still counted it stops using its
    // operations all the same.
    const QSet<CutSetting*> lost = shapeCuts.take(shape);
    for (CutSetting* c : lost)
        CountAssignment(shape, c, -1);
    ClearResultsOf(changed);
}

void CutRegistry::ReplaceShape(Shape* oldShape, Shape* newShape)
{
    auto found = shapeCuts.find(oldShape);
    if (found == shapeCuts.end() || oldShape == newShape) return;
    const QSet<CutSetting*> ops = *found;
    shapeCuts.erase(found);
    for (CutSetting* c : ops)
        CountAssignment(oldShape, c, -1);
    if (!newShape) return;
    // The new shape takes the old one's set; an assignment the new shape held
    // before would otherwise be left behind in cutShapes only.
    RemoveShape(newShape);
    shapeCuts.insert(newShape, ops);
    for (CutSetting* c : ops) {
        QSet<Shape*>& set = cutShapes[c];
        set.remove(oldShape);
        set.insert(newShape);
        CountAssignment(newShape, c, 1);
    }
}

QList<Shape*> CutRegistry::ShapesOf(CutSetting* cut) const
{
    const auto found = cutShapes.constFind(cut);
    if (found == cutShapes.constEnd()) return {};
    return found->values();
}

CutSetting* CutRegistry::FirstCutOf(const Shape* shape) const
{
    const auto found = shapeCuts.constFind(const_cast<Shape*>(shape));
    const qsizetype own = found == shapeCuts.constEnd() ? 0 : found->size();
    const auto first = [&] {
        const QList<CutSetting*> all = CutsOf(shape);
        return all.isEmpty() ? nullptr : all.first();
    };
    if (own > 1) return first();
    CutSetting* only = own == 1 ? *found->cbegin() : nullptr;
    if (shape) {
        const ShapeServices& s = ShapeServices::Get();
        const int layer = s.layerIndex ? s.layerIndex(shape) : -1;
        if (layer >= 0) {
            for (CutSetting* c : cuts) {
                if (!c || c == only || CutSettingServices::AutoUseLayer(c) != layer) continue;
                // Two or more: their order is the list's.
                if (only) return first();
                only = c;
            }
        }
    }
    return only;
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
