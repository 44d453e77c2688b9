#include "project/PathGeometryXml.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/text/TextShape.h"

#include <QFont>

void Project::AssignGeometryIds(SharedPrimTable& table)
{
    PrepareForWrite(table);
}

void Project::AssignGeometryIds(SharedVertTable& table)
{
    PrepareForWrite(table);
}

bool Project::IsSharedGeometry(const SharedPrimTable& table, const QByteArray& key)
{
    return IsSharedInTable(table, key);
}

bool Project::IsSharedGeometry(const SharedVertTable& table, const QByteArray& key)
{
    return IsSharedInTable(table, key);
}

Point2 Project::GetOriginOffset() const
{
    const PageSetup s = GetPageSetup(currentPage);
    switch (s.origin) {
    case 1:
        return Point2(s.width, 0);
    case 2:
        return Point2(s.width / 2, s.height / 2);
    case 3:
        return Point2(0, s.height);
    case 4:
        return Point2(s.width, s.height);
    default:
        return Point2(0, 0);
    }
}

int Project::OriginType() const
{
    return GetPageSetup(currentPage).origin;
}

namespace {

bool RefreshVariableTexts(Shape* shape)
{
    // Not a document edit: only the outline and the bounds follow the text
    // now shown.
    if (shape->GetType() == ShapeType::Group) {
        bool changed = false;
        for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
            changed = RefreshVariableTexts(static_cast<Shape*>(n)) || changed;
        if (changed) shape->Flags |= Shape::BoundsDirty | Shape::HullBoundsDirty;
        return changed;
    }
    const bool variable
        = (shape->GetType() == ShapeType::Text && static_cast<TextShape*>(shape)->VariableType != 0)
        || (shape->GetType() == ShapeType::BarCode
            && static_cast<BarCodeShape*>(shape)->VariableMode != BarCodeShape::FixedContent);
    if (!variable) return false;
    shape->Flags |= Shape::OutlineDirty | Shape::BoundsDirty | Shape::HullBoundsDirty;
    shape->NotifyDependents();
    return true;
}

} // namespace

void Project::RefreshVariableShapes()
{
    const ProjectPage* page = CurrentPage();
    if (!page) return;
    for (MinNode* n = page->shapes.head; n; n = n->next)
        RefreshVariableTexts(static_cast<Shape*>(n));
}

bool Project::IsEmpty() const
{
    for (qsizetype i = pages.size() - 1; i >= 0; --i)
        if (pages.at(i)->shapes.head) return false;
    return notes.isEmpty() && !modified && fileName.isEmpty();
}

bool Project::IsPageModified(int index) const
{
    const ProjectPage* page = Page(index);
    return page && page->modified;
}

void Project::ShapesOnLayer(QList<Shape*>& out, const Layer* layer) const
{
    out.clear();
    if (!layer) return;
    QList<Shape*> leaves;
    ListCurrentPageShapes(leaves, false);
    for (Shape* s : std::as_const(leaves))
        if (s->GetLayer() == layer && s->GetPath()) out.append(s);
}

namespace {

// Groups are the only containers whose members sit in the page's shape tree;
// an array's sources are shapes of their own elsewhere on the page.
bool IsPlainShape(const Shape* s)
{
    const ShapeType type = s->GetType();
    return type != ShapeType::Group && type != ShapeType::VirtualArray;
}

// Whether the group holds at least one plain shape and every one of them, at
// any depth, lies on the layer.
bool AllPlainShapesOnLayer(const GroupShape* group, const Layer* layer)
{
    int counted = 0;
    QList<const MinNode*> pending { group->Children.head };
    while (!pending.isEmpty()) {
        const MinNode* n = pending.takeLast();
        for (; n; n = n->next) {
            const auto* s = static_cast<const Shape*>(n);
            if (s->GetType() == ShapeType::Group) {
                pending.append(static_cast<const GroupShape*>(s)->Children.head);
            } else if (IsPlainShape(s)) {
                if (s->GetLayer() != layer) return false;
                ++counted;
            }
        }
    }
    return counted > 0;
}

} // namespace

QList<Shape*> Project::CurrentPageShapesOnLayer(const Layer* layer, QList<Shape*>* grouped) const
{
    QList<Shape*> taken;
    if (grouped) grouped->clear();
    const ProjectPage* page = CurrentPage();
    if (!layer || !page) return taken;
    // The next sibling of every group entered, so that no depth of nesting
    // can exhaust the call stack.
    QList<MinNode*> resume;
    MinNode* n = page->shapes.head;
    while (n || !resume.isEmpty()) {
        if (!n) {
            n = resume.takeLast();
            continue;
        }
        auto* s = static_cast<Shape*>(n);
        const bool insideGroup = !resume.isEmpty();
        n = n->next;
        bool take = false;
        if (s->GetType() == ShapeType::Group) {
            auto* group = static_cast<GroupShape*>(s);
            if (AllPlainShapesOnLayer(group, layer)) {
                take = true;
            } else if (group->Children.head) {
                resume.append(n);
                n = group->Children.head;
            }
        } else {
            take = IsPlainShape(s) && s->GetLayer() == layer;
        }
        if (!take) continue;
        taken.append(s);
        if (insideGroup && grouped) grouped->append(s);
    }
    return taken;
}

void Project::ClearSharedPathTable(SharedPrimTable& table)
{
    table.Clear();
}

void Project::ClearSharedPathTable(SharedVertTable& table)
{
    table.Clear();
}

void Project::UnlinkShapeTree(Shape* shape)
{
    if (!shape) return;
    if (shape->HasFlag(Shape::IsUsedBy)) UnlinkShape(shape);
    if (shape->GetType() != ShapeType::Group) return;
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next)
        UnlinkShapeTree(static_cast<Shape*>(n));
}

QString Project::FontDescription(const QFont& font)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringList { font.family(), QString::number(font.pointSize()), QString::number(font.pixelSize()),
        QString::number(int(font.styleHint())), QString::number(int(font.weight())),
        QString::number(int(font.style())), flag(font.underline()), flag(font.strikeOut()),
        flag(font.fixedPitch()), QStringLiteral("0") }
        .join(u',');
}
