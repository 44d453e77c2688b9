/*
 * Lists, for each path with tabs, the distances along it where tabs are cut, leaving out those
 * that would crowd a neighbour.
 */
#include "cnc/builder/CutBuilder.h"

#include "cnc/Cut_Profile.h"
#include "cnc/builder/TabGaps.h"
#include "shapes/PathShape.h"

void CutBuilder::CollectTabPositions(
    const Cut_Profile& op, const QList<Shape*>& paths, QHash<Shape*, QList<float>>& table)
{
    // Half a tab plus half a tool: size 0.5 and diameter 0.25 give 0.375, so kept tabs lie more
    // than 0.75 apart.
    const float c = op.tabs.size * 0.5f + op.ToolDef.diameter * 0.5f;
    for (Shape* s : paths) {
        if (!s || s->GetType() != ShapeType::Path || s->GetTabs(false).isEmpty()) continue;
        auto* path = static_cast<PathShape*>(s);
        QList<float> gaps;
        TabGapsAlongPath(*path, gaps, op.tabs.size);
        QList<float> positions;
        float at = 0.0f;
        for (float gap : std::as_const(gaps)) {
            at += gap;
            // Tabs closer than a tab and a tool apart would cut into each other.
            if (positions.isEmpty() || at - c > positions.last() + c) positions.append(at);
        }
        // On a closed path the last tab can crowd the first across the seam. At length 10, tabs at
        // 0.2 and 9.6 are 0.6 apart, so the last is removed.
        if (path->IsClosed() && positions.size() > 1) {
            const float length = float(path->GetLength(nullptr));
            if (positions.last() + c >= length + positions.first() - c) positions.removeLast();
        }
        table.insert(s, positions);
    }
}
