#include "project/Project.h"

#include "app/BuildInfo.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/CutSettingServices.h"
#include "core/Rect2.h"
#include "project/PathGeometryXml.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/PocketShapeAt.h"
#include "shapes/Shape.h"
#include "shapes/ShapeContext.h"
#include "shapes/ShapeCopier.h"
#include "shapes/ShapeProjectServices.h"
#include "shapes/ShapeRefCounts.h"
#include "shapes/text/TextShape.h"

#include <QIODevice>
#include <QObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

namespace {

// The project a document is being read into, while one is.
Project* readingProject = nullptr;

Project* ProjectOrCurrent(Project* project)
{
    if (project) return project;
    return readingProject ? readingProject : theApp.project;
}

bool InstallShapeProjectServices()
{
    ShapeProjectServices& s = ShapeProjectServices::Get();
    s.shareGeometry = [](Project* project, PathShape* path) {
        if (Project* p = ProjectOrCurrent(project)) p->ShareShapeGeometry(path);
    };
    s.linkShapes = [](Project* project, Shape* user, Shape* used) {
        if (Project* p = ProjectOrCurrent(project)) p->LinkShapes(user, used);
    };
    s.unlinkShape = [](Project* project, Shape* user) {
        if (Project* p = ProjectOrCurrent(project)) p->UnlinkShape(user);
    };
    s.removeShape = [](Project* project, Shape* shape) {
        if (Project* p = ProjectOrCurrent(project)) p->RemoveShape(shape, true);
    };
    s.imageStore = [](Project* project) -> BitmapImageStore* {
        Project* p = ProjectOrCurrent(project);
        return p ? &p->bitmapTable : nullptr;
    };
    s.fileName = [](Project* project) {
        Project* p = ProjectOrCurrent(project);
        return p ? p->fileName : QString();
    };
    return true;
}

} // namespace

Project::ReadScope::ReadScope(Project* project)
    : previous(readingProject)
{
    readingProject = project;
}

Project::ReadScope::~ReadScope()
{
    readingProject = previous;
}

Project::Project()
    : appVersion(AppVersionNumber())
{
    // Shapes reach their project through these; a shape that exists before
    // any project sees none, as it should.
    static const bool installed = InstallShapeProjectServices();
    (void)installed;
    AddPage()->name = QObject::tr("Page %1").arg(1);
    if (Preferences* prefs = theApp.preferences) uiPrefs.FromPreferences(*prefs);
}

Project::~Project()
{
    if (theApp.project == this) theApp.project = nullptr;
    // The layers outlive the project; what its shapes counted there must not
    // carry over into the next project's save.
    ChangePageRefCounts(-1);
    qDeleteAll(pages);
}

void Project::ChangePageRefCounts(int delta)
{
    if (!countsReferences) return;
    for (ProjectPage* page : std::as_const(pages))
        for (MinNode* n = page->shapes.head; n; n = n->next)
            ChangeShapeRefCounts(static_cast<Shape*>(n), delta);
}

void Project::MakeCurrent()
{
    theApp.project = this;
    UndoShapeHost::SetCurrent(this);
}

ProjectPage* Project::AddPage()
{
    auto* page = new ProjectPage;
    pages.append(page);
    return page;
}

ProjectPage* Project::Page(int index) const
{
    return index >= 0 && index < pages.size() ? pages.at(index) : nullptr;
}

int Project::PageOf(const Shape* shape) const
{
    if (!shape) return -1;
    for (int i = 0; i < pages.size(); ++i) {
        if (pages.at(i)->shapes.Contains(shape)) return i;
    }
    return -1;
}

void Project::MarkModified(ProjectPage* page, Shape* shape)
{
    ++revision;
    if (page) {
        page->modified = true;
        page->thumbnailStale = true;
    }
    modified = true;
    // Automatic tabs follow the shape's new place.
    if (shape)
        if (CutSetting* cut = shape->GetFirstOperation()) CutSettingServices::SetShapesModified(cut, 1);
}

void Project::AddShape(Shape* shape, bool countReferences)
{
    ProjectPage* page = CurrentPage();
    if (!shape || !page) return;
    page->shapes.InsertAfter(page->shapes.tail, shape);
    if (countReferences) CountReferences(shape);
    MarkModified(page, shape);
}

void Project::CountReferences(Shape* shape)
{
    ChangeShapeRefCounts(shape, 1);
    countsReferences = true;
}

void Project::RemoveShape(Shape* shape, bool releaseReferences)
{
    ProjectPage* page = Page(PageOf(shape));
    if (!page) return;
    page->shapes.Remove(shape);
    if (releaseReferences) ChangeShapeRefCounts(shape, -1);
    MarkModified(page, shape);
}

void Project::RemoveShapeWithoutStep(Shape* shape)
{
    ProjectPage* page = Page(PageOf(shape));
    if (!page) return;
    standIns.insert(shape, static_cast<Shape*>(shape->prev));
    RemoveShape(shape, true);
}

namespace {

// The anchor, or for one that left its page without a step the nearest
// shape before it that is still in the list (null: the list's front).
// False when the anchor is on no page and never left one that way.
bool ResolveAnchor(const QHash<const Shape*, Shape*>& standIns,
    const std::function<bool(const Shape*)>& listed, Shape*& anchor)
{
    for (qsizetype hops = 0; anchor && !listed(anchor); ++hops) {
        const auto it = standIns.constFind(anchor);
        if (it == standIns.cend() || hops > standIns.size()) return false;
        anchor = it.value();
    }
    return true;
}

} // namespace

void Project::InsertShapeAfter(Shape* shape, bool countReferences, Shape* anchor)
{
    if (!shape) return;
    if (!ResolveAnchor(
            standIns, [this](const Shape* s) { return PageOf(s) >= 0; }, anchor))
        return;
    ProjectPage* page = anchor ? Page(PageOf(anchor)) : CurrentPage();
    if (!page) return;
    page->shapes.InsertAfter(anchor, shape);
    if (countReferences) CountReferences(shape);
    MarkModified(page, shape);
}

void Project::InsertShapeOnPage(Shape* shape, bool countReferences, int index, bool front, Shape* anchor)
{
    ProjectPage* page = Page(index);
    if (!shape || !page) return;
    // An anchor that stood for the list's front puts the shape there.
    const bool anchored = anchor != nullptr;
    if (!ResolveAnchor(
            standIns, [page](const Shape* s) { return page->shapes.Contains(s); }, anchor))
        return;
    page->shapes.InsertAfter(anchor || anchored ? anchor : (front ? nullptr : page->shapes.tail), shape);
    if (countReferences) CountReferences(shape);
    MarkModified(page, shape);
}

void Project::RemoveShapeFromPage(Shape* shape, bool releaseReferences, int index)
{
    ProjectPage* page = Page(index);
    if (!shape || !page || !page->shapes.Contains(shape)) return;
    page->shapes.Remove(shape);
    if (releaseReferences) ChangeShapeRefCounts(shape, -1);
    MarkModified(page, shape);
}

namespace {
bool treeHolds(const MinList& list, const Shape* shape)
{
    for (MinNode* n = list.head; n; n = n->next) {
        auto* s = static_cast<Shape*>(n);
        if (s == shape) return true;
        if (s->GetType() == ShapeType::Group && static_cast<GroupShape*>(s)->ContainsDescendant(shape))
            return true;
    }
    return false;
}
} // namespace

bool Project::HasShape(const Shape* shape) const
{
    if (!shape) return false;
    for (const ProjectPage* page : pages) {
        if (treeHolds(page->shapes, shape)) return true;
    }
    return false;
}

namespace {
// Marks the wanted shapes of the tree found; false once all are.
bool FindInTree(const MinList& list, const QSet<const Shape*>& wanted, QSet<const Shape*>& found)
{
    for (MinNode* n = list.head; n; n = n->next) {
        const auto* s = static_cast<const Shape*>(n);
        if (wanted.contains(s)) found.insert(s);
        if (found.size() == wanted.size()) return false;
        if (s->GetType() == ShapeType::Group
            && !FindInTree(static_cast<const GroupShape*>(s)->Children, wanted, found))
            return false;
    }
    return true;
}
} // namespace

void Project::KeepShapesInProject(QList<Shape*>& shapes) const
{
    // One walk of the pages, not one per shape: a whole page may be selected.
    if (shapes.isEmpty()) return;
    const QSet<const Shape*> wanted(shapes.cbegin(), shapes.cend());
    QSet<const Shape*> found;
    for (const ProjectPage* page : pages)
        if (!FindInTree(page->shapes, wanted, found)) break;
    if (found.size() == wanted.size()) return;
    shapes.removeIf([&found](const Shape* s) { return !found.contains(s); });
}

Shape* Project::FirstShapeOfCurrentPage() const
{
    ProjectPage* page = CurrentPage();
    return page ? static_cast<Shape*>(page->shapes.head) : nullptr;
}

Shape* Project::LastShapeOfCurrentPage() const
{
    ProjectPage* page = CurrentPage();
    return page ? static_cast<Shape*>(page->shapes.tail) : nullptr;
}

void Project::LinkShapes(Shape* shape, Shape* partner)
{
    if (!shape || !partner) return;
    linkedShapes.insert(shape, partner);
    linkedShapes.insert(partner, shape);
}

void Project::UnlinkShape(Shape* shape)
{
    Shape* partner = linkedShapes.take(shape);
    if (partner && linkedShapes.value(partner) == shape) linkedShapes.remove(partner);
}

Shape* Project::LinkedShape(const Shape* shape) const
{
    return linkedShapes.value(shape);
}

bool Project::IsActive() const
{
    return theApp.project == this;
}

int Project::AppendPage()
{
    const QString name = UniquePageName(QObject::tr("Page %1").arg(pages.size() + 1));
    AddPage()->name = name;
    modified = true;
    return int(pages.size()) - 1;
}

int Project::InsertNewPage(int index)
{
    index = std::clamp(index, 0, int(pages.size()));
    auto* page = new ProjectPage;
    page->name = UniquePageName(QObject::tr("Page %1").arg(index + 1));
    pages.insert(index, page);
    modified = true;
    return index;
}

void Project::InsertPage(int index, ProjectPage* page)
{
    if (!page) return;
    SaveCurrentPageState();
    index = std::clamp(index, 0, int(pages.size()));
    pages.insert(index, page);
    if (index <= currentPage) ++currentPage;
}

ProjectPage* Project::TakePage(int index)
{
    if (!Page(index)) return nullptr;
    SaveCurrentPageState();
    if (index < currentPage) --currentPage;
    ProjectPage* page = pages.takeAt(index);
    if (currentPageShapes == page) currentPageShapes = nullptr;
    return page;
}

void Project::RemovePage(int index)
{
    if (!Page(index) || pages.size() <= 1) return;
    ProjectPage* page = pages.takeAt(index);
    if (currentPageShapes == page) currentPageShapes = nullptr;
    delete page;
    currentPage = std::clamp(currentPage, 0, int(pages.size()) - 1);
    LoadPageSetup();
    modified = true;
}

void Project::MovePage(int from, int to)
{
    if (!Page(from)) return;
    to = std::clamp(to, 0, int(pages.size()) - 1);
    if (from == to) return;
    pages.move(from, to);
    if (currentPage == from)
        currentPage = to;
    else if (from < to && currentPage > from && currentPage <= to)
        --currentPage;
    else if (to < from && currentPage >= to && currentPage < from)
        ++currentPage;
    LoadPageSetup();
    modified = true;
}

int Project::DuplicatePage(int index)
{
    ProjectPage* source = Page(index);
    if (!source) return -1;
    QList<Shape*> originals;
    for (MinNode* n = source->shapes.head; n; n = n->next)
        originals.append(static_cast<Shape*>(n));
    ShapeCopier copier;
    copier.project = this;
    copier.Copy(originals, 0);
    copier.RelinkPaths();
    copier.RelinkArrays();

    auto* page = new ProjectPage;
    for (Shape* copy : std::as_const(copier.Copies)) {
        page->shapes.InsertAfter(page->shapes.tail, copy);
        CountReferences(copy);
        if (CutSetting* cut = copy->GetFirstOperation()) CutSettingServices::SetShapesModified(cut, 1);
    }

    QString base = PageName(index);
    static const QRegularExpression numbered(QStringLiteral("^(.*) \\(\\d+\\)$"));
    const QRegularExpressionMatch m = numbered.match(base);
    if (m.hasMatch()) base = m.captured(1);
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(base).arg(n);
        bool taken = false;
        for (int i = 0; i < pages.size() && !taken; ++i)
            taken = PageName(i) == candidate;
        if (!taken) {
            page->name = candidate;
            break;
        }
    }
    page->hasOwnSetup = source->hasOwnSetup;
    page->width = source->width;
    page->height = source->height;
    page->thickness = source->thickness;
    page->origin = source->origin;
    page->zZero = source->zZero;
    page->device = source->device;
    page->units = source->units;
    page->safeZ = source->safeZ;
    page->retractZ = source->retractZ;
    page->pocketLift = source->pocketLift;
    page->useRetract = source->useRetract;
    InsertPage(index + 1, page);
    copier.CopyResources();
    modified = true;
    return index + 1;
}

void Project::SetPageName(int index, const QString& name)
{
    ProjectPage* page = Page(index);
    if (!page || page->name == name) return;
    page->name = name;
    modified = true;
}

QString Project::PageName(int index) const
{
    const ProjectPage* page = Page(index);
    if (!page) return {};
    return page->name.isEmpty() ? QObject::tr("Page %1").arg(index + 1) : page->name;
}

QString Project::PageStoredName(int index) const
{
    const ProjectPage* page = Page(index);
    return page ? page->name : QString();
}

QString Project::UniquePageName(const QString& name) const
{
    auto taken = [this](const QString& text) {
        for (int i = 0; i < pages.size(); ++i)
            if (PageName(i) == text) return true;
        return false;
    };
    if (!taken(name)) return name;
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(name).arg(n);
        if (!taken(candidate)) return candidate;
    }
}

const QByteArray& Project::PageThumbnail(int index) const
{
    static const QByteArray empty;
    const ProjectPage* page = Page(index);
    return page ? page->thumbnailPng : empty;
}

void Project::MarkPageModified(int index)
{
    if (ProjectPage* page = Page(index)) page->thumbnailStale = true;
}

int Project::NextStaleThumbnailPage(int start) const
{
    start = std::max(start, 0);
    for (int i = start; i < pages.size(); ++i)
        if (pages.at(i)->thumbnailStale) return i;
    for (int i = 0; i < std::min(start, int(pages.size())); ++i)
        if (pages.at(i)->thumbnailStale) return i;
    return -1;
}

void Project::SetBaseSetup(const PageSetup& setup)
{
    baseSetup = setup;
    LoadPageSetup();
}

PageSetup Project::GetPageSetup(int index) const
{
    PageSetup result = baseSetup;
    int j = index >= pages.size() ? int(pages.size()) - 1 : index;
    for (; j >= 0; --j) {
        const ProjectPage* page = pages.at(j);
        if (!page->hasOwnSetup) continue;
        result.width = page->width;
        result.height = page->height;
        result.thickness = page->thickness;
        result.origin = page->origin;
        result.zZero = page->zZero;
        break;
    }
    return result;
}

bool Project::PageHasOwnSetup(int index) const
{
    const ProjectPage* page = Page(index);
    return page && page->hasOwnSetup;
}

void Project::SetPageSetupAt(int index, const PageSetup& s)
{
    ProjectPage* page = Page(index);
    if (!page) return;
    page->hasOwnSetup = true;
    page->width = s.width;
    page->height = s.height;
    page->thickness = s.thickness;
    page->origin = s.origin;
    page->zZero = s.zZero;
    page->device = s.device;
    page->units = s.units;
    page->safeZ = s.safeZ;
    page->retractZ = s.retractZ;
    page->pocketLift = s.pocketLift;
    page->useRetract = s.useRetract;
    MarkPageModified(index);
    LoadPageSetup();
}

void Project::ResetPageSetup(int index)
{
    ProjectPage* page = Page(index);
    if (!page || !page->hasOwnSetup) return;
    page->hasOwnSetup = false;
    page->width = page->height = page->thickness = 0.0f;
    page->origin = page->zZero = 0;
    page->device.clear();
    page->units = 1;
    page->safeZ = page->retractZ = page->pocketLift = 0.0f;
    page->useRetract = false;
    MarkPageModified(index);
    LoadPageSetup();
}

void Project::SyncPageSetupsWithBase()
{
    for (ProjectPage* page : std::as_const(pages)) {
        if (!page->hasOwnSetup) continue;
        page->device = baseSetup.device;
        page->units = baseSetup.units;
        page->safeZ = baseSetup.safeZ;
        page->retractZ = baseSetup.retractZ;
        page->pocketLift = baseSetup.pocketLift;
        page->useRetract = baseSetup.useRetract;
    }
}

void Project::LoadPageSetup()
{
    const PageSetup s = GetPageSetup(currentPage);
    if (applyPageSetup) applyPageSetup(s);
    if (!IsActive()) return;
    const WorkArea::Size stock = theApp.workArea.stockSize;
    if (stock.width != s.width || stock.height != s.height)
        theApp.workArea.SetStockSize({ s.width, s.height });
}

void Project::SetCurrentPage(int index)
{
    int c = std::max(index, 0);
    if (c >= pages.size()) c = int(pages.size()) - 1;
    if (c == currentPage && (c < 0 || !currentPageShapes || currentPageShapes == Page(c))) return;
    SaveCurrentPageState();
    currentPage = c;
    if (IsActive() && theApp.cutRegistry) theApp.cutRegistry->InvalidateToolpaths();
    LoadPageSetup();
    if (!IsActive() || !visibleSceneRect) return;
    ProjectPage* page = Page(c);
    currentPageShapes = page;
    if (page && page->viewSaved && showViewRect) showViewRect(page->viewRect);
}

void Project::SaveCurrentPageState()
{
    if (!IsActive() || !visibleSceneRect) return;
    if (!currentPageShapes) currentPageShapes = Page(currentPage);
    ProjectPage* page = nullptr;
    for (ProjectPage* p : std::as_const(pages))
        if (p == currentPageShapes) page = p;
    if (!page) return;
    const QRectF r = visibleSceneRect();
    if (r.width() <= 0 || r.height() <= 0) return;
    page->viewRect = r;
    page->viewSaved = true;
}

namespace {
// Depth first, with a stack of its own: the save lists every shape, however
// deeply grouped.
void appendTree(Shape* top, QList<Shape*>& out, bool includeGroups)
{
    QList<MinNode*> next;
    Shape* s = top;
    for (;;) {
        const bool group = s->GetType() == ShapeType::Group;
        if (!group || includeGroups) out.append(s);
        if (group && static_cast<GroupShape*>(s)->Children.head) {
            next.append(static_cast<GroupShape*>(s)->Children.head);
        } else if (s != top) {
            next.last() = next.last()->next;
        }
        while (!next.isEmpty() && !next.last()) {
            next.removeLast();
            if (!next.isEmpty()) next.last() = next.last()->next;
        }
        if (next.isEmpty()) return;
        s = static_cast<Shape*>(next.last());
    }
}
} // namespace

int Project::CountPageShapes() const
{
    const ProjectPage* page = CurrentPage();
    if (!page) return 0;
    QList<Shape*> all;
    for (MinNode* n = page->shapes.head; n; n = n->next)
        appendTree(static_cast<Shape*>(n), all, true);
    return int(all.size());
}

void Project::ListCurrentPageShapes(QList<Shape*>& out, bool includeGroups) const
{
    out.clear();
    if (const ProjectPage* page = CurrentPage())
        for (MinNode* n = page->shapes.head; n; n = n->next)
            appendTree(static_cast<Shape*>(n), out, includeGroups);
}

void Project::ListAllPageShapes(QList<Shape*>& out, bool includeGroups) const
{
    out.clear();
    for (const ProjectPage* page : pages)
        for (MinNode* n = page->shapes.head; n; n = n->next)
            appendTree(static_cast<Shape*>(n), out, includeGroups);
}

void Project::CollectCurrentPageShapes(QSet<Shape*>& out) const
{
    out.clear();
    QList<Shape*> leaves;
    ListCurrentPageShapes(leaves, false);
    for (Shape* s : std::as_const(leaves))
        out.insert(s);
}

bool Project::ShapesInRect(const Rect2& rect, QList<Shape*>& out, bool includeHidden) const
{
    out.clear();
    if (const ProjectPage* page = CurrentPage()) {
        for (MinNode* n = page->shapes.head; n; n = n->next) {
            auto* s = static_cast<Shape*>(n);
            if (!includeHidden && s->IsHidden()) continue;
            if (rect.ContainsRect(s->GetBounds())) out.append(s);
        }
    }
    return !out.isEmpty();
}

bool Project::ShapesCrossingRect(const Rect2& rect, QList<Shape*>& out, bool includeHidden) const
{
    out.clear();
    if (const ProjectPage* page = CurrentPage()) {
        for (MinNode* n = page->shapes.head; n; n = n->next) {
            auto* s = static_cast<Shape*>(n);
            if (!includeHidden && s->IsHidden()) continue;
            const Rect2 b = s->GetBounds();
            if (rect.ContainsRect(b) || (rect.Intersects(b) && s->IntersectsRect(rect, includeHidden)))
                out.append(s);
        }
    }
    return !out.isEmpty();
}

bool Project::ShapesAtPoint(
    const Point2& p, float tolerance, QList<Shape*>& out, bool includeHidden, bool firstOnly) const
{
    out.clear();
    if (const ProjectPage* page = CurrentPage()) {
        for (MinNode* n = page->shapes.tail; n; n = n->prev) {
            auto* s = static_cast<Shape*>(n);
            if (!includeHidden && s->IsHidden()) continue;
            Shape* hit = nullptr;
            if (!s->HitTest(p, tolerance, &hit, includeHidden)) continue;
            out.append(s);
            if (firstOnly) return true;
        }
    }
    return !out.isEmpty();
}

bool Project::IsFillingOperationType(int type)
{
    // The kind numbers of the operation model (cnc/OperationType.h): pocket,
    // rest pocket, female pocket, male inlay, V-carve, V-carve clearing and
    // the two V-carved inlay halves.
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
    case 15:
    case 16:
    case 17:
    case 18:
        return true;
    default:
        return false;
    }
}

Shape* Project::PickFilledAt(const Point2& p, int& layerIndex, bool includeHidden) const
{
    const CutRegistry* registry = theApp.cutRegistry;
    if (!registry) return nullptr;
    QList<Shape*> leaves;
    ListCurrentPageShapes(leaves, false);
    const int first = std::max(0, layerIndex);
    Shape* found = nullptr;
    int foundLayer = 0;
    for (auto it = leaves.crbegin(); it != leaves.crend(); ++it) {
        Shape* s = *it;
        const int layer = s->GetLayer() ? s->GetLayer()->index : 0;
        if (layer < first || (found && layer >= foundLayer)) continue;
        if (!includeHidden && s->IsHidden()) continue;
        if (!s->GetBounds().Contains(p) || !s->HasClosedOutline()) continue;
        const QList<CutSetting*> cuts = registry->CutsOf(s);
        if (std::none_of(cuts.cbegin(), cuts.cend(),
                [](const CutSetting* c) { return IsFillingOperationType(CutSettingServices::Type(c)); }))
            continue;
        // The outline in world coordinates, so that group transforms count.
        std::unique_ptr<PathShape> world(
            s->ToWorldPathShape(ShapeContext::OutputTolerance(), Matrix2::Identity));
        if (!world || !world->ContainsPoint(p)) continue;
        found = s;
        foundLayer = layer;
    }
    if (found) layerIndex = foundLayer;
    return found;
}

void Project::ReadHeader(QIODevice* device, QString& version, QString& device_)
{
    if (!device) return;
    QXmlStreamReader xml(device);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() != QLatin1String("QuenmarkProject")) {
            version.clear();
            device_.clear();
            return;
        }
        version = xml.attributes().value(QLatin1String("AppVersion")).toString();
        if (version.isEmpty()) version = QStringLiteral("0.8.06");
        device_ = xml.attributes().value(QLatin1String("DeviceName")).toString();
        return;
    }
}

bool Project::VersionAtLeast(const QString& version, const QString& minimum)
{
    const QStringList a = version.split(QLatin1Char('.'));
    const QStringList b = minimum.split(QLatin1Char('.'));
    if (a.size() != 3 || b.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        const int x = a.at(i).toInt();
        const int y = b.at(i).toInt();
        if (x != y) return x > y;
    }
    return true;
}

void Project::ShareShapeGeometry(PathShape* path)
{
    if (shareGeometry && path) RegisterSharedPathData(path, &primitiveTable, &vertexTable);
}

namespace {

void shareLeaves(Project& project, const QList<Shape*>& leaves)
{
    for (Shape* s : leaves) {
        if (s->GetType() == ShapeType::Path)
            project.ShareShapeGeometry(static_cast<PathShape*>(s));
        else if (s->GetType() == ShapeType::Text)
            RegisterTextBackupPathData(
                static_cast<TextShape*>(s), &project.primitiveTable, &project.vertexTable);
    }
}

} // namespace

void Project::ShareCurrentPageGeometry()
{
    if (!shareGeometry) return;
    QList<Shape*> shapes;
    ListCurrentPageShapes(shapes, false);
    shareLeaves(*this, shapes);
}

void Project::ShareShapesGeometry(const QList<Shape*>& shapes)
{
    if (!shareGeometry) return;
    QList<Shape*> leaves;
    for (Shape* s : shapes)
        if (s) appendTree(s, leaves, false);
    shareLeaves(*this, leaves);
}

Shape* Project::PocketShapeAt(const Point2& p, int& layerFloor, bool includeHidden) const
{
    const ProjectPage* page = CurrentPage();
    return page ? ::PocketShapeAt(page->shapes, p, layerFloor, includeHidden) : nullptr;
}

void Project::SetSharedPathData(bool on)
{
    shareGeometry = on;
    if (!on) {
        ClearSharedPathTable(primitiveTable);
        ClearSharedPathTable(vertexTable);
        return;
    }
    QList<Shape*> shapes;
    ListCurrentPageShapes(shapes, false);
    for (Shape* s : std::as_const(shapes)) {
        if (s->GetType() == ShapeType::Path)
            ShareShapeGeometry(static_cast<PathShape*>(s));
        else if (s->GetType() == ShapeType::Text)
            RegisterTextBackupPathData(static_cast<TextShape*>(s), &primitiveTable, &vertexTable);
    }
}

void Project::PrepareGeometryForWrite()
{
    ShareCurrentPageGeometry();
    AssignGeometryIds(primitiveTable);
    AssignGeometryIds(vertexTable);
}
