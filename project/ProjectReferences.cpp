#include "project/Project.h"

#include "core/CutSettingServices.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"

namespace {

// Shapes of the older pair attributes waiting for their partner. One list
// for the program: only one document is read at a time.
struct PendingPair
{
    Shape* shape = nullptr;
    int number = 0;
};
QList<PendingPair> pendingPairs;

template<typename Visit> void walkTree(Shape* s, const Visit& visit)
{
    visit(s);
    if (s->GetType() != ShapeType::Group) return;
    for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
        walkTree(static_cast<Shape*>(n), visit);
}

// The partner of a link takes the user's side of it.
void markUsedBy(Shape* used, Shape* user)
{
    used->UsedBy = user;
    used->SetFlag(Shape::IsUsedBy, true);
}

void resolvePairsIn(Project& project, Shape* s)
{
    walkTree(s, [&project](Shape* shape) {
        if (!shape->HasFlag(Shape::UsesShape) || project.idOfShape.contains(shape)) return;
        Shape* partner = project.LinkedShapeOf(shape);
        // Two shapes of a damaged file that each claim to use the other
        // would follow each other without end.
        if (partner && !partner->HasFlag(Shape::UsesShape)) {
            markUsedBy(partner, shape);
            shape->SetLinkedShape(partner);
            shape->InvalidateAll();
        }
    });
}

} // namespace

void Project::ClearShapeReferences()
{
    idOfShape.clear();
    shapeOfId.clear();
    pendingReferences.clear();
}

void Project::AssignShapeIds()
{
    ClearShapeReferences();
    QList<Shape*> all;
    ListAllPageShapes(all, true);
    qint32 next = 0;
    for (Shape* s : std::as_const(all)) {
        if (!s->HasFlag(Shape::IsUsedBy) && !s->HasFlag(Shape::UsesShape)) continue;
        idOfShape.insert(s, next);
        shapeOfId.insert(next, s);
        ++next;
    }
}

void Project::AssignArrayIds()
{
    arrayIds.clear();
    QList<Shape*> all;
    ListAllPageShapes(all, true);
    qint32 next = 0;
    for (Shape* s : std::as_const(all))
        if (s->GetType() == ShapeType::VirtualArray) arrayIds.insert(s, next++);
}

void Project::AddPendingReference(Shape* shape, qint32 id)
{
    pendingReferences.insert(shape, id);
}

void Project::ClearArrayTables()
{
    arrayIds.clear();
    arraySources.clear();
}

void Project::ReadPairAttribute(Shape* shape, int number)
{
    for (const PendingPair& p : std::as_const(pendingPairs)) {
        if (p.number != number) continue;
        LinkShapes(p.shape, shape);
        return;
    }
    pendingPairs.append(PendingPair { shape, number });
}

Shape* Project::FindPendingPair(int number) const
{
    for (const PendingPair& p : std::as_const(pendingPairs))
        if (p.number == number) return p.shape;
    return nullptr;
}

void Project::ClearPairTables()
{
    pendingPairs.clear();
}

void Project::ForgetShapes(const QSet<const Shape*>& gone)
{
    const auto named = [&gone](const Shape* s) { return gone.contains(s); };
    pendingPairs.removeIf([&named](const PendingPair& p) { return named(p.shape); });
    for (const Shape* s : gone) {
        pendingReferences.remove(const_cast<Shape*>(s));
        UnlinkShape(const_cast<Shape*>(s));
    }
    for (auto it = arraySources.begin(); it != arraySources.end(); ++it)
        it->removeIf(named);
}

void Project::ResolveReferences()
{
    for (auto it = pendingReferences.cbegin(); it != pendingReferences.cend(); ++it)
        it.key()->SetFlag(Shape::UsesShape, true);
    for (auto it = pendingReferences.cbegin(); it != pendingReferences.cend(); ++it) {
        Shape* user = it.key();
        Shape* target = shapeOfId.value(it.value());
        // A shape that uses another is never a target: a damaged file could
        // otherwise make shapes follow each other in a circle.
        if (!target || target == user || target->HasFlag(Shape::UsesShape)) continue;
        markUsedBy(target, user);
        LinkShapes(user, target);
        // A text follows the path; a bitmap is cut by the boundary.
        user->SetLinkedShape(target);
        user->InvalidateAll();
    }
    pendingReferences.clear();
}

void Project::ResolvePairLinks(MinList& shapes)
{
    for (MinNode* n = shapes.head; n; n = n->next)
        resolvePairsIn(*this, static_cast<Shape*>(n));
}

void Project::ResolveArrays()
{
    for (auto it = arrayIds.cbegin(); it != arrayIds.cend(); ++it) {
        const QList<Shape*> sources = arraySources.value(it.value());
        if (sources.isEmpty() || it.key()->GetType() != ShapeType::VirtualArray) continue;
        static_cast<ArrayShape*>(it.key())->AddSourceShapes(sources);
    }
}

void Project::UpgradeTabs()
{
    QList<Shape*> leaves;
    ListAllPageShapes(leaves, false);
    for (Shape* s : std::as_const(leaves)) {
        CutSetting* cut = s->GetFirstOperation();
        if (!cut || CutSettingServices::TabsEnabled(cut)) continue;
        if (!s->HasFlag(Shape::ManualTabMode) || !s->ManualTabs.isEmpty())
            CutSettingServices::SetTabsEnabled(cut, true);
    }
}
