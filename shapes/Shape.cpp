#include "shapes/Shape.h"

#include "core/CutRegistry.h"
#include "core/CutSettingServices.h"
#include "core/ShapeServices.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "shapes/SelectionFacts.h"
#include "shapes/ShapeContext.h"

#include <QCoreApplication>

namespace {

int g_liveShapes = 0;
int g_liveWorldCopies = 0;

void CollectLeaves(Shape* shape, QList<Shape*>& out)
{
    if (shape->GetType() != ShapeType::Group) {
        out.append(shape);
        return;
    }
    const auto* group = static_cast<GroupShape*>(shape);
    for (MinNode* n = group->Children.head; n; n = n->next)
        CollectLeaves(static_cast<Shape*>(n), out);
}

bool InstallShapeServices()
{
    ShapeServices& s = ShapeServices::Get();
    s.leafShapes = [](Shape* shape) {
        QList<Shape*> out;
        CollectLeaves(shape, out);
        return out;
    };
    s.layerIndex = [](const Shape* shape) { return shape->GetLayer() ? int(shape->GetLayer()->index) : -1; };
    s.setSelected = [](Shape* shape, bool on) { shape->SetSelected(on); };
    s.outsideHistory = [](const Shape* shape) { return shape->IsOutsideHistory(); };
    s.bounds = [](Shape* shape) { return shape->GetBounds(); };
    s.projectUses = [](const Shape* shape) { return int(shape->ProjectUses); };
    s.destroy = [](Shape* shape) { delete shape; };
    s.selectionInfo = &ComputeSelectionInfo;
    return true;
}

} // namespace

void CopyShapeOperations::ShapeCopied(Shape* copy, Shape* source)
{
    CutRegistry* registry = ShapeContext::Registry();
    if (!registry || !copy || !source) return;
    const QList<CutSetting*> cuts = registry->CutsOf(source, false);
    for (CutSetting* c : cuts)
        registry->AssignShape(copy, c);
}

void AttachShapeToOperation(Shape* shape, CutSetting* cut)
{
    CutRegistry* registry = ShapeContext::Registry();
    if (cut && registry) registry->AssignShape(shape, cut);
}

Shape::Shape()
{
    // Core's registries reach shapes through these services; they must be in
    // place before the first shape can be handed to them.
    static const bool installed = InstallShapeServices();
    (void)installed;
    ++g_liveShapes;
}

Shape::~Shape()
{
    --g_liveShapes;
    if (IsWorldCopy()) --g_liveWorldCopies;
    if (CutRegistry* registry = ShapeContext::Registry()) registry->RemoveShape(this);
}

int Shape::LiveShapeCount()
{
    return g_liveShapes;
}
int Shape::LiveWorldCopyCount()
{
    return g_liveWorldCopies;
}

void Shape::SetWorldCopy(bool on)
{
    if (on == IsWorldCopy()) return;
    if (on) {
        Flags2 |= WorldCopy;
        ++g_liveWorldCopies;
    } else {
        Flags2 &= uint8_t(~WorldCopy);
        --g_liveWorldCopies;
    }
}

bool Shape::IntersectsRect(const Rect2& rect, bool includeHidden)
{
    PathShape* path = GetPath();
    if (!path) return false;
    path->SetTransform(GetWorldTransform());
    return path->IntersectsRect(rect, includeHidden);
}

bool Shape::HitTest(const Point2& p, float tolerance, Shape** hit, bool includeHidden)
{
    PathShape* path = GetPath();
    if (!path) return false;
    path->SetTransform(GetWorldTransform());
    return path->HitTest(p, tolerance, hit, includeHidden);
}

bool Shape::IsHidden() const
{
    return layer && layer->hide;
}

bool Shape::IsOutput() const
{
    const CutSetting* cut = GetFirstOperation();
    return cut && CutSettingServices::DoOutput(cut);
}

int Shape::GetPropertyCount() const
{
    return 2;
}

bool Shape::GetPropertyInfo(int id, PropertyInfo& out) const
{
    out.id = id;
    out.flags = 0;
    if (id != 1) return false;
    out.name = QCoreApplication::translate("Shape", "Locked");
    out.description
        = QCoreApplication::translate("Shape", "Prevents movement or other changes to this shape.");
    out.kind = PropertyInfo::OnOff;
    out.minimum.i = 0;
    out.maximum.i = 1;
    out.step.i = 1;
    return true;
}

bool Shape::GetFloatProperty(int id, float&) const
{
    // Both base properties are integers; the float form only confirms them.
    return id == 0 || id == 1;
}

bool Shape::GetIntProperty(int id, int& value) const
{
    if (id == 0) {
        value = CutOrder;
        return true;
    }
    if (id == 1) {
        value = IsLocked() ? 1 : 0;
        return true;
    }
    return false;
}

bool Shape::SetFloatProperty(int id, float)
{
    if (id != 0 && id != 1) return false;
    PropertyChanged();
    return true;
}

bool Shape::SetIntProperty(int id, int value)
{
    if (id == 0)
        CutOrder = value;
    else if (id == 1)
        SetFlag(Locked, value != 0);
    else
        return false;
    PropertyChanged();
    return true;
}

void Shape::InvalidateChildren() { }

void Shape::SetTransform(const Matrix2& m)
{
    Transform = m;
    InvalidateAll();
}

void Shape::Translate(const Point2& d)
{
    Transform.dx += d.x;
    Transform.dy += d.y;
    Bounds.x += d.x;
    Bounds.y += d.y;
    InvalidateAll();
}

void Shape::MarkModified()
{
    Flags |= OutlineChanged;
    Flags2 |= Changed;
    if (CutSetting* cut = GetFirstOperation()) CutSettingServices::SetShapesModified(cut, 1);
}

void Shape::ClearModified()
{
    Flags &= uint16_t(~OutlineChanged);
    if (CutSetting* cut = GetFirstOperation()) CutSettingServices::SetShapesModified(cut, 0);
}

bool Shape::CanHaveTabs() const
{
    return true;
}

bool Shape::HasClosedOutline()
{
    return false;
}

bool Shape::CanWeld()
{
    // Kinds without an answer of their own: bar codes always weld; bitmaps,
    // Braille, 3D models and arrays never do.
    return GetType() == ShapeType::BarCode;
}

void Shape::NotifyDependents()
{
    if (OwnerArray) OwnerArray->InvalidateAll();
    // A dependent whose outline is already dirty has been told; stopping
    // there ends the propagation around a cycle of dependencies.
    if (HasFlag(IsUsedBy) && UsedBy && !UsedBy->HasFlag(OutlineDirty)) {
        UsedBy->PropertyChanged();
        UsedBy->InvalidateAll();
    }
}

void Shape::PropertyChanged()
{
    GeometryChanged();
    Flags |= BoundsDirty;
}

void Shape::GeometryChanged()
{
    Flags |= GeometryInvalidation;
    MarkModified();
    NotifyDependents();
}

void Shape::Rebuild()
{
    GeometryChanged();
    Flags |= BoundsDirty;
    GetPath();
}

void Shape::InvalidateAll()
{
    Flags |= FullInvalidation;
    Flags2 |= Changed;
    MarkModified();
    InvalidateChildren();
    NotifyDependents();
}

Matrix2 Shape::GetWorldTransform() const
{
    if (!Parent) return Transform;
    return Matrix2::Multiply(Transform, static_cast<const Shape*>(Parent)->GetWorldTransform());
}

void Shape::UpdateInverseTransform()
{
    InverseTransform = Transform.Inverted();
    Flags &= uint16_t(~InverseDirty);
}

const Matrix2& Shape::GetInverseTransform()
{
    if (HasFlag(InverseDirty)) UpdateInverseTransform();
    return InverseTransform;
}

void Shape::RefreshBounds()
{
    if (Flags & (BoundsDirty | HullBoundsDirty)) {
        UpdateBounds(Flags);
        Flags &= uint16_t(~(BoundsDirty | HullBoundsDirty));
    }
}

Rect2 Shape::GetBounds()
{
    RefreshBounds();
    return Bounds;
}

Rect2 Shape::GetControlBounds()
{
    RefreshBounds();
    return HullBounds;
}

void Shape::CopyBaseFrom(const Shape& src)
{
    Transform = src.Transform;
    InverseTransform = src.InverseTransform;
    SetFlag(InverseDirty, src.HasFlag(InverseDirty));
    Bounds = src.Bounds;
    HullBounds = src.HullBounds;
    SetFlag(BoundsDirty, src.HasFlag(BoundsDirty));
    SetFlag(HullBoundsDirty, src.HasFlag(HullBoundsDirty));
    SetFlag(Locked, src.IsLocked());
    OriginGroup = src.OriginGroup;
    LoadIndex = src.LoadIndex;
    CutOrder = src.CutOrder;
    PowerScale = src.PowerScale;
    UserField = src.UserField;
    SetFlag(AutoTabsSet, src.HasFlag(AutoTabsSet));
    // The copy starts in automatic mode, so its manual list counts as set
    // exactly when the automatic one it continues was.
    SetFlag(ManualTabsSet, src.HasFlag(AutoTabsSet));
    AutoTabs = src.AutoTabs;
    ManualTabs = src.ManualTabs;
    SetWorldCopy(src.IsWorldCopy());
    if (src.layer && src.layer->privateCopy)
        layer = new Layer(*src.layer);
    else
        layer = src.layer;
}

Shape* Shape::TopLevelShape()
{
    Shape* s = this;
    while (s->Parent)
        s = s->Parent;
    return s;
}

QString Shape::TypeName(int type)
{
    static const char* const names[] = { "Path", "Ellipse", "Rect", "Text", "Polygon", "Star", "DualStar",
        "Bitmap", "BarCode", "Braille", "Model", "Group", "VirtualArray" };
    if (type < 0 || type > 12) return QString();
    return QString::fromLatin1(names[type]);
}

QString Shape::TypeName() const
{
    return TypeName(int(GetType()));
}

int Shape::CountPrimitives()
{
    if (GetType() == ShapeType::Group) {
        int n = 0;
        for (MinNode* c = static_cast<GroupShape*>(this)->Children.head; c; c = c->next)
            n += static_cast<Shape*>(c)->CountPrimitives();
        return n;
    }
    PathShape* path = GetPath();
    return path ? int(path->Prims.list.size()) : 0;
}

bool Shape::IsSimpleOutline() const
{
    switch (GetType()) {
    case ShapeType::Path:
    case ShapeType::Ellipse:
    case ShapeType::Rect:
    case ShapeType::Polygon:
    case ShapeType::Star:
    case ShapeType::DualStar:
        return true;
    default:
        return false;
    }
}

CutSetting* Shape::GetFirstOperation() const
{
    const CutRegistry* registry = ShapeContext::Registry();
    if (!registry) return nullptr;
    return registry->FirstCutOf(this);
}
