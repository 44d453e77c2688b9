#include "nesting/Packwise.h"

#include "app/Preferences.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ShapeSelection.h"
#include "nesting/LiveNestHandler.h"
#include "nesting/NestData.h"
#include "nesting/StripNester.h"
#include "nesting/StripOptimizer.h"
#include "project/Project.h"
#include "project/undo/ShapesToPage.h"
#include "project/undo/UndoNestToPages.h"
#include "shapes/Shape.h"
#include "shapes/ShapeContext.h"
#include "undo/UndoGroup.h"
#include "undo/UndoManager.h"
#include "undo/UndoSetShapeTransforms.h"
#include "undo/UndoShapeHost.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// What one run of the command keeps while the pages are nested.
struct Run
{
    Project& project;
    const Preferences& prefs;
    Shape* target = nullptr;
    int homePage = 0;
    std::vector<NestPageEntry> pages;
};

void RestoreSelection(const QList<Shape*>& saved)
{
    UndoSelectionHost* window = UndoSelectionHost::Current();
    if (!window) return;
    ShapeSelection& selection = window->Selection();
    for (Shape* shape : saved)
        if (shape) selection.Add(shape);
}

// A copy of the target and the shapes of the remaining parts go to a new page.
void AddNestPage(Run& run, const QList<Shape*>& remaining, const NestData& data)
{
    NestPageEntry page;
    Shape* sheet = run.target->Clone(nullptr);
    sheet->SetLayer(run.target->GetLayer());
    AttachShapeToOperation(sheet, run.target->GetFirstOperation());
    const int previous = run.project.currentPage;
    page.pageIndex = run.project.AppendPage();
    run.project.SetCurrentPage(page.pageIndex);
    run.project.AddShape(sheet, true);
    // Whole top-level shapes move: a part inside a group takes its group along.
    for (Shape* shape : CollectUniqueShapes(SourcesOfParts(remaining, data, run.prefs.DockLockInner))) {
        run.project.RemoveShapeFromPage(shape, false, previous);
        run.project.AddShape(shape, false);
    }
    run.pages.push_back(std::move(page));
    sendLaserEvent(LE_PROJECT_REPLACED);
}

// Takes the command's pages out again, their shapes back to the home page
// and each page's target copy into its record.
void RemoveNestPages(Run& run)
{
    for (auto it = run.pages.rbegin(); it != run.pages.rend(); ++it) {
        NestPageEntry& page = *it;
        if (page.pageIndex < 0) continue;
        run.project.SetCurrentPage(page.pageIndex);
        Shape* sheet = run.project.FirstShapeOfCurrentPage();
        QList<Shape*> others;
        if (sheet) {
            for (Shape* s = run.project.FirstShapeOfCurrentPage(); s; s = static_cast<Shape*>(s->next))
                if (s != sheet) others.append(s);
            for (Shape* s : std::as_const(others))
                run.project.RemoveShape(s, false);
            run.project.RemoveShape(sheet, true);
            page.sheet.reset(sheet);
        }
        run.project.RemovePage(page.pageIndex);
        page.pageIndex = -1;
        run.project.SetCurrentPage(run.homePage);
        for (Shape* s : std::as_const(others))
            run.project.AddShape(s, false);
    }
    run.project.SetCurrentPage(run.homePage);
    sendLaserEvent(LE_PROJECT_REPLACED);
}

} // namespace

void ApplyTransforms(const QList<Shape*>& shapes, const QList<Matrix2>& transforms)
{
    for (qsizetype i = 0; i < shapes.size() && i < transforms.size(); ++i) {
        shapes[i]->SetTransform(transforms[i]);
        shapes[i]->InvalidateAll();
    }
}

DRect2 PackwisePageRect(const Point2& origin, float containerWidth, float containerHeight, float padding)
{
    const double shrink = double(padding) / 2;
    DRect2 page;
    page.x = double(origin.x) + shrink;
    page.y = double(origin.y) + shrink;
    page.width = double(containerWidth) - 2 * shrink;
    page.height = double(containerHeight) - 2 * shrink;
    return page;
}

int KeepInsidePage(const StripNestResult& result, const QList<Shape*>& parts, const NestData& data,
    const Point2& origin, const DRect2& page, bool lockInner, StripNestResult& kept)
{
    kept = result;
    // Along the strip the floats of the layout's far end lie where those of
    // the page's end do, not where its height's lie: a strip as long as the
    // sheet stands out of it by their step there.
    const double along = StripOpt::HeightToleranceAt(data.sheetReachAlong);
    std::vector<NestPlacement> placements;
    std::vector<qsizetype> entries;
    for (qsizetype i = 0; i < kept.transforms.size(); ++i) {
        StripNestPartTransform& entry = kept.transforms[i];
        if (!entry.placed) continue;
        entry.placed = false;
        if (i >= parts.size() || !data.sources.value(parts[i])) continue;
        placements.push_back(
            { parts[i], entry.Then(origin), std::max(entry.tolerance, along), entry.tolerance });
        entries.push_back(i);
    }
    const std::vector<char> applicable = ApplicablePlacements(data, placements, page, lockInner);
    int inside = 0;
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (applicable[k]) {
            kept.transforms[entries[k]].placed = true;
            ++inside;
        }
    return inside;
}

void PackwiseSelection(const QList<Shape*>& selection, const Preferences& prefs, Project& project,
    UndoManager& undo, LiveNestHandler& handler)
{
    if (selection.isEmpty()) return;
    for (Shape* shape : selection)
        if (shape) shape->InvalidateAll();
    const QString& title = PackWiseFailureTitle();
    Shape* target = FindNestTarget(selection, title);
    if (!target) return;

    // Measured as drawn, as the parts are: a sheet as high as a panel holds
    // it wherever either lies in the design.
    const SheetBounds sheet = MeasureSheet(target);
    Rect2 inner = sheet.own;
    inner.Inflate(-prefs.DockEdgeBuffer);
    if (inner.width <= 0 || inner.height <= 0) {
        ShapeContext::ShowCritical(title, QObject::tr("Edge buffer is too large for the target rectangle"));
        return;
    }
    // The part outlines carry half the padding already.
    Rect2 container = inner;
    container.Inflate(prefs.DockPadding / 2);
    const Point2 origin = sheet.InDesign(container.x, container.y);
    Run run { project, prefs, target, project.currentPage, {} };

    // The nester measures each part in its shape's own frame.
    const std::unique_ptr<NestData> data = PrepareNestData(selection, prefs, target, true);
    if (data->parts.isEmpty()) return;
    data->sheetReach = EdgeReach(container, true);
    // Along the strip a layout's far end lies as far from its corner as the
    // page is long.
    data->sheetReachAlong = std::max(EdgeReach(container, false), double(container.width));

    QList<Shape*> sources;
    QHash<Shape*, qsizetype> sourceIndex;
    QList<Matrix2> startTransforms;
    for (auto it = data->sources.cbegin(); it != data->sources.cend(); ++it) {
        Shape* source = it.value();
        if (!source || sourceIndex.contains(source)) continue;
        sourceIndex.insert(source, sources.size());
        sources.append(source);
        startTransforms.append(source->Transform);
    }
    QList<Matrix2> liveTransforms = startTransforms;

    QList<Shape*> remaining = data->parts;
    QList<Shape*> movedShapes;
    QList<Matrix2> newTransforms;
    bool incomplete = false;
    bool unnestable = false;
    const int total = int(remaining.size());
    int placedBefore = 0;
    const DRect2 pageRect = PackwisePageRect(origin, container.width, container.height, prefs.DockPadding);
    // A page added for parts of which the next run placed none is dropped.
    bool emptyPage = false;
    for (int pageNumber = 1;; ++pageNumber) {
        const StripNestResult result = handler.PerformLiveNesting(prefs, *data, remaining, sources,
            liveTransforms, origin, container.height, container.width, pageNumber, placedBefore, total);
        if (result.status == StripNestCancelled) {
            ApplyTransforms(sources, startTransforms);
            RemoveNestPages(run);
            RestoreSelection(selection);
            return;
        }
        if (result.status == StripNestFailed) {
            ApplyTransforms(sources, startTransforms);
            RemoveNestPages(run);
            // The page being nested has nothing on it.
            if (!run.pages.empty()) run.pages.pop_back();
            incomplete = true;
            break;
        }
        ApplyTransforms(sources, liveTransforms);
        StripNestResult kept;
        const int placed
            = KeepInsidePage(result, remaining, *data, origin, pageRect, prefs.DockLockInner, kept);
        if (placed == 0) {
            incomplete = true;
            emptyPage = pageNumber >= 2;
            break;
        }
        QList<Shape*> shapes;
        QList<Matrix2> transforms;
        TransformsForResult(kept, remaining, *data, origin, prefs.DockLockInner, shapes, transforms);
        movedShapes.append(shapes);
        newTransforms.append(transforms);
        if (pageNumber >= 2 && !run.pages.empty()) run.pages.back().shapes = CollectUniqueShapes(shapes);
        for (qsizetype k = 0; k < shapes.size(); ++k)
            if (const auto at = sourceIndex.constFind(shapes[k]); at != sourceIndex.cend())
                liveTransforms[at.value()] = transforms[k];

        QList<Shape*> left;
        for (qsizetype i = 0; i < remaining.size(); ++i) {
            if (i < kept.transforms.size() && kept.transforms[i].placed) continue;
            if (kept.skipped.contains(int(i))) {
                unnestable = true;
                continue;
            }
            left.append(remaining[i]);
        }
        remaining = left;
        if (remaining.isEmpty()) break;
        if (result.status == StripNestStopped || !prefs.NestMultisheet) {
            incomplete = true;
            break;
        }
        placedBefore += placed;
        AddNestPage(run, remaining, *data);
    }

    if (!movedShapes.isEmpty()) {
        RemoveNestPages(run);
        if (emptyPage && !run.pages.empty()) run.pages.pop_back();
        ApplyTransforms(sources, startTransforms);
        const bool withPages = !run.pages.empty();
        // Made here rather than by the manager's grouping, which would hand a
        // group of one step to the history as that step: the entry is
        // "Pack Wise" with or without pages. Children go newest first.
        auto* group = new UndoGroup(QCoreApplication::translate("Packwise", "Pack Wise"));
        if (withPages) group->children.InsertAfter(nullptr, new UndoNestToPages(std::move(run.pages)));
        group->children.InsertAfter(nullptr,
            new UndoSetShapeTransforms(
                movedShapes, newTransforms, QCoreApplication::translate("Packwise", "Pack Wise Transforms")));
        undo.Push(group);
        if (!withPages) sendLaserEvent(LE_PROJECT_REPLACED);
    } else {
        RemoveNestPages(run);
    }
    RestoreSelection(selection);
    if (unnestable || incomplete)
        ShapeContext::ShowCritical(title, QObject::tr("Some objects still remain unnested"));
}
