#include "project/PathGeometryXml.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"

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

void Project::UnlinkShapeTree(Shape* shape)
{
    if (!shape) return;
    if (shape->HasFlag(Shape::IsUsedBy)) UnlinkShape(shape);
    if (shape->GetType() != ShapeType::Group) return;
    for (MinNode* n = static_cast<GroupShape*>(shape)->Children.head; n; n = n->next) UnlinkShapeTree(static_cast<Shape*>(n));
}

QString Project::FontDescription(const QFont& font)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringList { font.family(),
                         QString::number(font.pointSize()),
                         QString::number(font.pixelSize()),
                         QString::number(int(font.styleHint())),
                         QString::number(int(font.weight())),
                         QString::number(int(font.style())),
                         flag(font.underline()),
                         flag(font.strikeOut()),
                         flag(font.fixedPitch()),
                         QStringLiteral("0") }
        .join(u',');
}
