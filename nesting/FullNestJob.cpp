/*
 * Keeps a job's rows consistent and turns them into nesting requests. Geometry comes first: each
 * shape is flattened with the job's engine options, and the resulting areas and bounds decide
 * which part lies inside which. Two relations between rows drive the rest: a parent makes a part
 * ride with another part, while a container link makes a row a cut-out of a sheet. Changes of role
 * or geometry therefore end by recomputing the parents. Building the session input then sorts the
 * rows into containers, cut-outs, locked shapes and free parts, using the effective options rather
 * than the stored ones.
 */
#include "nesting/FullNestJob.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "nesting/FullNestSession.h"
#include "nesting/NestInput.h"
#include "nesting/PreparationHelpers.h"
#include "nesting/ShapeOutlines.h"
#include "shapes/GroupShape.h"

#include <QString>

#include <algorithm>
#include <numeric>

using namespace FullNest;

namespace FullNest {

// Visits the outlines by rising area and lets each claim the smaller ones inside it that are still
// unclaimed. The first claim is thus by the smallest container: with areas 1, 5 and 20 nested in
// each other, 5 claims 1, then 20 claims only 5.
std::vector<int> FindContainingOutlines(const std::vector<OutlineEntry>& entries)
{
    const std::size_t n = entries.size();
    std::vector<int> parent(n, -1);
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return entries[a].area < entries[b].area; });
    for (std::size_t li = 1; li < n; ++li) {
        const OutlineEntry& large = entries[order[li]];
        for (std::size_t si = 0; si < li; ++si) {
            const std::size_t s = order[si];
            if (parent[s] >= 0) continue;
            const OutlineEntry& small = entries[s];
            // Outlines of equal area sit next to each other in the order, so position alone does
            // not prove one is smaller. Without this test a duplicate lying on its twin could
            // become its child.
            if (!(small.area < large.area)) continue;
            // The cheap bounds comparison spares most pairs the point test, and also rejects an
            // outline that starts inside the large one but sticks out of its box.
            if (small.bounds.left < large.bounds.left || small.bounds.top < large.bounds.top
                || small.bounds.right > large.bounds.right || small.bounds.bottom > large.bounds.bottom)
                continue;
            if (!small.outline || small.outline->empty() || small.outline->front().outer.empty()
                || !large.outline)
                continue;
            const Point64& p = small.outline->front().outer.front();
            for (const Contour& c : *large.outline) {
                if (ClipperLib::PointInPolygon(p, c.outer) != ClipperLib::PointInPolygonResult::IsOutside) {
                    parent[s] = static_cast<int>(order[li]);
                    break;
                }
            }
        }
    }
    return parent;
}

} // namespace FullNest

namespace {

// Checks range and role as well as the sign, so a link to a row that is no longer a container
// counts as no link.
bool LinkedToContainer(const QList<FullNestJob::Row>& rows, const FullNestJob::Row& row)
{
    return row.containerLink >= 0 && row.containerLink < rows.size()
        && rows[row.containerLink].role == FullNestJob::Container;
}

} // namespace

void FullNestJob::SetShapes(const QList<Shape*>& shapes)
{
    rows.clear();
    for (Shape* s : shapes) {
        Row row;
        row.shape = s;
        rows.append(row);
    }
    // New rows have a largest piece of 0, so they all tie and the last shape becomes the
    // container. A choice by real size needs RefreshGeometry first, then another pick.
    PickLargestAsContainer();
}

void FullNestJob::PickLargestAsContainer()
{
    if (!rows.isEmpty()) {
        // Starting at the last row with a strict comparison settles ties: pieces 5, 9, 9 keep the
        // last row, while 9, 9, 5 move to the first 9 and stay there.
        int chosen = static_cast<int>(rows.size()) - 1;
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].largestPiece > rows[chosen].largestPiece) chosen = i;
        for (int i = 0; i < rows.size(); ++i) {
            Row& row = rows[i];
            const bool container = i == chosen;
            row.role = container ? Container : Part;
            row.count = container ? 0 : 1;
            row.locked = !container && row.shape && row.shape->IsLocked();
            row.rotationOverride = -1;
            row.containerLink = -1;
        }
    }
    // Must follow the role changes, since only part rows can have or be a parent.
    UpdateParents();
}

void FullNestJob::SetRowRole(int a, int role)
{
    // Setting the role a row already has changes nothing, so its count, lock and rotation survive.
    if (a < 0 || a >= rows.size() || rows[a].role == role) return;
    if (role == Container) {
        // The parents still describe the row as a part here, so the chains must be walked before
        // UpdateParents clears them. If row 2 rides on row 1 and row 1 on row 0, making row 0 a
        // container links both directly to it.
        for (int i = 0; i < rows.size(); ++i) {
            if (i == a) continue;
            int root = i;
            // The step limit ends the walk even if the parents should form a loop.
            for (int steps = 0; rows[root].parent >= 0 && steps <= rows.size(); ++steps)
                root = rows[root].parent;
            if (root == a) rows[i].containerLink = a;
        }
    } else {
        // Unlinked rows become candidates again, so the update below can turn them back into
        // riders.
        for (Row& row : rows)
            if (row.containerLink == a) row.containerLink = -1;
    }
    Row& row = rows[a];
    row.role = role;
    row.locked = false;
    // The count means different things per role: a new part starts with one copy, a new container
    // with 0, the automatic number of sheets.
    row.count = role == Part ? 1 : 0;
    row.rotationOverride = -1;
    UpdateParents();
}

void FullNestJob::UpdateParents()
{
    for (Row& row : rows)
        row.parent = -1;
    // Entries hold only eligible rows, so their indices differ from row indices and candidates
    // maps them back. With row 0 a container and rows 1 and 2 parts, a parent of 0 for entry 1
    // means that row 2 rides on row 1.
    std::vector<int> candidates;
    std::vector<OutlineEntry> entries;
    for (int i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (row.role != Part || LinkedToContainer(rows, row) || row.outline.empty()) continue;
        candidates.push_back(i);
        // The entry points into the row's own outline, so rows must not be added, removed or
        // reassigned until the search returns.
        entries.push_back({ &row.outline, row.area, row.bounds });
    }
    const std::vector<int> parents = FindContainingOutlines(entries);
    for (std::size_t k = 0; k < parents.size(); ++k)
        if (parents[k] >= 0) rows[candidates[k]].parent = candidates[static_cast<std::size_t>(parents[k])];
}

void FullNestJob::RefreshGeometry()
{
    const EngineOptions engine = MakeEngineOptions();
    // Contours are in scaled units, so areas carry the scale squared. At a scale of 1000, a 10 by
    // 10 mm square measures 100,000,000 and becomes 100.
    const double squareUnits = engine.scale * engine.scale;
    for (Row& row : rows) {
        row.outline = ShapesToContours({ row.shape }, engine, ContourMode::Combined);
        row.outlineCopy = row.outline; // the same flattening again would give the same contours
        row.area = ContoursArea(row.outline) / squareUnits;
        row.bounds = ContoursBox(row.outline);
        row.largestPiece = row.area;
        if (row.shape && row.shape->GetType() == ShapeType::Group) {
            // A group is judged by its biggest child alone, so that many small shapes grouped
            // together do not outweigh a single large sheet when the container is picked.
            row.largestPiece = 0;
            for (MinNode* n = static_cast<GroupShape*>(row.shape)->Children.head; n; n = n->next) {
                const Contours child
                    = ShapesToContours({ static_cast<Shape*>(n) }, engine, ContourMode::Combined);
                row.largestPiece = std::max(row.largestPiece, ContoursArea(child) / squareUnits);
            }
        }
    }
    UpdateParents();
}

bool FullNestJob::Validate(QString* error) const
{
    bool haveContainer = false;
    double largestContainer = 0;
    bool havePart = false;
    double smallestPart = 0;
    for (const Row& row : rows) {
        if (row.parent >= 0 || LinkedToContainer(rows, row)) continue;
        if (row.role == Container) {
            // The flag, not the initial 0, tells whether a value has been seen; otherwise the
            // minimum for the parts below would stay at 0.
            largestContainer = haveContainer ? std::max(largestContainer, row.area) : row.area;
            haveContainer = true;
        } else if (!row.locked && row.area > 0) {
            smallestPart = havePart ? std::min(smallestPart, row.area) : row.area;
            havePart = true;
        }
    }
    if (!haveContainer) return Fail(error, "Choose at least one container.");
    if (!havePart) return Fail(error, "There are no closed or open shapes to nest.");
    // Compares areas only, so passing does not prove that a part fits; a long thin part may still
    // be too long. Equal areas are refused as well.
    if (smallestPart >= largestContainer) return Fail(error, "Every part is larger than the container.");
    if (error) error->clear();
    return true;
}

int FullNestJob::ContainerOfRow(const Row& row) const
{
    if (row.outline.empty() || row.outline.front().outer.empty()) return -1;
    const Point64& p = row.outline.front().outer.front();
    int best = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const Row& c = rows[i];
        // Only a strictly smaller container can replace the best one, so the earlier row wins a
        // tie.
        if (c.role != Container || (best >= 0 && !(c.area < rows[best].area))) continue;
        for (const Contour& contour : c.outline) {
            if (ClipperLib::PointInPolygon(p, contour.outer) != ClipperLib::PointInPolygonResult::IsOutside) {
                best = i;
                break;
            }
        }
    }
    return best;
}

bool FullNestJob::BuildSessionInput(FullNestSession& session, QString* error) const
{
    const FullNestOptions effective = EffectiveOptions();
    std::vector<ContainerRequest> containers;
    // Containers get their requests first, because cut-outs and locked shapes are added to them
    // below, whatever the row order. This table leads from a row to its request.
    std::vector<int> requestOfContainerRow(static_cast<std::size_t>(rows.size()), -1);
    for (int i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (row.role != Container) continue;
        ContainerRequest request;
        request.shape = row.shape;
        request.copies = row.count > 0 ? row.count : (effective.multiPage || simpleMode ? -1 : 1);
        requestOfContainerRow[static_cast<std::size_t>(i)] = static_cast<int>(containers.size());
        containers.push_back(request);
    }

    std::vector<PartRequest> parts;
    std::vector<int> partOfRow(static_cast<std::size_t>(rows.size()), -1);
    for (int i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (row.role == Container) continue;
        // A rider shares the fate of the row at the top of its chain: when that one is locked, the
        // rider is locked along with it.
        int root = i;
        for (int steps = 0; rows[root].parent >= 0 && steps <= rows.size(); ++steps)
            root = rows[root].parent;
        if (LinkedToContainer(rows, row)) {
            containers[static_cast<std::size_t>(
                           requestOfContainerRow[static_cast<std::size_t>(row.containerLink)])]
                .cutOutShapes.push_back(row.shape);
        } else if (rows[root].locked) {
            // The root's point picks the container, so riders go to the same sheet as their root,
            // with the root's count. A locked shape outside every container enters no request.
            const int holder = ContainerOfRow(rows[root]);
            if (holder >= 0)
                containers[static_cast<std::size_t>(requestOfContainerRow[static_cast<std::size_t>(holder)])]
                    .lockedShapes.push_back({ row.shape, std::max(1, rows[root].count) });
        } else {
            PartRequest request;
            request.shape = row.shape;
            request.count = row.count;
            request.rotationStep = row.rotationOverride >= 0 ? row.rotationOverride : effective.rotationStep;
            request.mirrorAllowed = effective.allowMirror;
            partOfRow[static_cast<std::size_t>(i)] = static_cast<int>(parts.size());
            parts.push_back(request);
        }
    }
    // A second pass is needed because a parent may come later in the list: if row 1 rides on row
    // 3, row 3 has no request yet when row 1 gets its own.
    for (int i = 0; i < rows.size(); ++i) {
        const int request = partOfRow[static_cast<std::size_t>(i)];
        if (request >= 0 && rows[i].parent >= 0)
            parts[static_cast<std::size_t>(request)].ridesWith
                = partOfRow[static_cast<std::size_t>(rows[i].parent)];
    }
    return BuildInput(parts, containers, MakeEngineOptions(), session, error);
}

FullNestOptions FullNestJob::EffectiveOptions() const
{
    // Works on a copy, so the user's own settings are still there when simple mode is switched
    // off.
    FullNestOptions o = options;
    if (simpleMode) {
        o.preRotate = false;
        o.tryBoth = false;
        o.partsInParts = false;
        o.mergeOutlines = true;
        o.clustering = true;
        o.clusterThreads = 25;
        o.multiPage = true;
        o.packingGoal = FullNestOptions::SmallestBox;
        o.autoAdvance = 0;
        o.allSheets = false;
        o.partKey = false;
    }
    return o;
}

EngineOptions FullNestJob::MakeEngineOptions() const
{
    const FullNestOptions o = EffectiveOptions();
    EngineOptions e;
    e.border = o.border;
    e.spacing = o.spacing;
    e.simplify = o.simplify;
    e.partsInHoles = o.partsInParts;
    e.mergeOutlines = o.mergeOutlines;
    e.clustering = o.clustering && o.clusterThreads > 0;
    // Percent becomes a fraction: 25 gives 0.25 and 150 is held at 1, where SplitThreads gives
    // every thread to clustering.
    e.clusterThreadShare = std::clamp(o.clusterThreads, 0, 100) / 100.0;
    e.density = o.packingGoal;
    if (const Preferences* preferences = theApp.preferences) {
        if (preferences->mirrorX) {
            // The else matters here: two separate tests would swap left to right and straight back
            // again.
            if (e.density == FullNestOptions::PushLeft)
                e.density = FullNestOptions::PushRight;
            else if (e.density == FullNestOptions::PushRight)
                e.density = FullNestOptions::PushLeft;
        }
        if (preferences->mirrorY) {
            if (e.density == FullNestOptions::PushTop)
                e.density = FullNestOptions::PushBottom;
            else if (e.density == FullNestOptions::PushBottom)
                e.density = FullNestOptions::PushTop;
        }
    }
    e.prime = o.preRotate;
    e.both = o.preRotate && o.tryBoth;
    e.allSheets = o.allSheets;
    e.autoAdvance = o.autoAdvance / 100.0;
    // The overrides come after the options so that they win; -1 leaves the engine value alone,
    // while 0 is a real setting that turns a switch off.
    if (trimOverride >= 0) e.trimNfps = trimOverride != 0;
    if (batchOverride >= 0) e.unionBatch = batchOverride;
    if (nearbyOverride >= 0) e.nearby = nearbyOverride != 0;
    if (separateOverride >= 0) e.separatorThreadShare = std::min(separateOverride, 100) / 100.0;
    if (progressiveOverride >= 0) e.progressiveRotation = progressiveOverride != 0;
    if (slotsOverride >= 0) e.closeSlots = slotsOverride != 0;
    if (allSheetsOverride >= 0) e.allSheets = allSheetsOverride != 0;
    e.advanceStall = advanceStall;
    return e;
}
