/*
 * Applies an edit in a fixed order: find the records it affects, work out what each keeps, mark
 * them invalid, append rebuilt ones, then refresh edge use and face groups. Old records stay in
 * arr.paths, so indices in the result keep their meaning. In a face edit, keptEdges gathers the
 * edges already drawn, which stops a leftover region from being outlined twice.
 */
#include "geometry/arrangement/RegionOperations.h"

namespace {

// True when a selected face lies on either side of e; a negative face on a side counts as none.
bool Borders(const Arrangement& arr, int e, const QSet<int>& selected)
{
    const int a = arr.loops[arr.loopOfHalfEdge[2 * e]].face;
    const int b = arr.loops[arr.loopOfHalfEdge[2 * e + 1]].face;
    return (a >= 0 && selected.contains(a)) || (b >= 0 && selected.contains(b));
}

} // namespace

RegionOpResult applyFaceSelection(Arrangement& arr, const QSet<int>& selected, bool merge)
{
    RegionOpResult result;
    if (selected.isEmpty()) return result;

    for (int j = 0; j < arr.paths.size(); ++j) {
        const Arrangement::PathRecord& rec = arr.paths[j];
        if (!rec.valid) continue;
        const bool inside = rec.faces.intersects(selected);
        bool touching = false;
        for (int e : rec.openEdges) {
            if (Borders(arr, e, selected)) {
                touching = true;
                break;
            }
        }
        if (inside) result.containingPaths.append(j);
        if (inside || touching) result.removedPaths.append(j);
    }
    const int existing = int(arr.paths.size());
    // A fixed copy: the remaining lists are indexed in step with it, and removedPaths grows again
    // further down.
    const QList<int> affected = result.removedPaths;

    QSet<int> keptEdges;
    for (int j = 0; j < existing; ++j)
        if (arr.paths[j].valid && !affected.contains(j)) keptEdges.unite(arr.paths[j].edges);

    QList<QSet<int>> remainingFaces, remainingOpen;
    for (int j : affected) {
        Arrangement::PathRecord& rec = arr.paths[j];
        remainingFaces.append(rec.faces - selected);
        QSet<int> open;
        for (int e : rec.openEdges)
            if (!Borders(arr, e, selected)) open.insert(e);
        remainingOpen.append(open);
        rec.valid = false;
    }

    // Merged regions come first and open pieces second, so that the leftover faces, tested last,
    // find all of those outlines in keptEdges.
    if (merge) rebuildClosedPaths(arr, selected, -1, keptEdges, result);
    for (int k = 0; k < affected.size(); ++k) {
        const int before = int(result.newPaths.size());
        rebuildPathsFromEdges(arr, remainingOpen[k], affected[k], result);
        // rebuildPathsFromEdges does not touch keptEdges, so its new records are added here.
        for (int i = before; i < result.newPaths.size(); ++i)
            keptEdges.unite(arr.paths[result.newPaths[i].path].edges);
    }
    for (int k = 0; k < affected.size(); ++k)
        rebuildClosedPaths(arr, remainingFaces[k], affected[k], keptEdges, result);

    // The check below counts users per edge, so the lists must include the new records.
    arr.rebuildEdgeUse();

    // A record left with nothing of its own along the selection, every edge drawn by
    // others as well, would only double their outlines.
    for (int h = 0; h < existing; ++h) {
        Arrangement::PathRecord& rec = arr.paths[h];
        if (!rec.valid || rec.edges.isEmpty()) continue;
        bool borders = false;
        bool shared = true;
        for (int e : rec.edges) {
            borders = borders || Borders(arr, e, selected);
            if (arr.edges[e].paths.size() < 2) {
                shared = false;
                break;
            }
        }
        if (!borders || !shared) continue;
        rec.valid = false;
        // Counts stay current as records go: of two identical ones sharing edges with no other,
        // the first sees 2 users and is dropped, the second sees 1 and stays.
        for (int e : rec.edges)
            arr.edges[e].paths.removeOne(h);
        result.removedPaths.append(h);
    }

    arr.computeFaceGroups();
    return result;
}

RegionOpResult eraseEdgeRun(Arrangement& arr, const QList<int>& run)
{
    RegionOpResult result;
    const QSet<int> cut(run.cbegin(), run.cend());
    for (int i = 0; i < arr.paths.size(); ++i)
        if (arr.paths[i].valid && arr.paths[i].edges.intersects(cut)) result.removedPaths.append(i);

    const QList<int> affected = result.removedPaths;
    QList<QSet<int>> remaining;
    for (int i : affected) {
        remaining.append(arr.paths[i].edges - cut);
        arr.paths[i].valid = false;
    }
    // A record whose edges were all cut has an empty set here and gets no replacement.
    for (int k = 0; k < affected.size(); ++k)
        rebuildPathsFromEdges(arr, remaining[k], affected[k], result);

    arr.rebuildEdgeUse();
    arr.computeFaceGroups();
    return result;
}
