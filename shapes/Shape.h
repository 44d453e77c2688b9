#pragma once

#include "core/Matrix2.h"
#include "core/MinNode.h"
#include "core/Point2.h"
#include "core/Rect2.h"
#include "shapes/SnapPoint.h"

#include <QList>
#include <QString>
#include <cstdint>

class CutSetting;
class GroupShape;
class PathShape;
class Shape;
class Layer;

enum class ShapeType : int32_t
{
    Path = 0,
    Ellipse = 1,
    Rect = 2,
    Text = 3,
    Polygon = 4,
    Star = 5,
    DualStar = 6,
    Bitmap = 7,
    BarCode = 8,
    Braille = 9,
    Model = 10,
    Group = 11,
    VirtualArray = 12,
};

// Describes one shape property for the properties panel.
struct PropertyInfo
{
    enum Kind : int32_t
    {
        OnOff = 0,
        Integer = 1,
        Number = 2,
        Length = 3
    };
    union Value {
        int32_t i;
        float f;
    };

    int32_t id = 0;
    QString name;
    QString description;
    int32_t kind = OnOff;
    // Integers for the on/off and integer kinds, floats otherwise.
    Value minimum { 0 };
    Value maximum { 0 };
    Value step { 0 };
    uint8_t flags = 0;
};

// Told once about every shape copy, after the copy is complete.
class ShapeCopyCallback
{
public:
    virtual ~ShapeCopyCallback() = default;
    virtual void ShapeCopied(Shape* copy, Shape* source) = 0;
};

// Gives each copy the operations of the shape it was copied from.
class CopyShapeOperations : public ShapeCopyCallback
{
public:
    void ShapeCopied(Shape* copy, Shape* source) override;
};

using SnapList = QList<SnapPoint>;

// Base of every drawable object of a project. The list that holds a shape
// owns it; the layer, parent, origin group, user and array links are plain
// back links. Cached data (outline, closedness, bounds, inverse transform)
// is marked dirty by the change protocol and rebuilt by whoever reads it.
class Shape : public MinNode
{
public:
    enum Flag : uint16_t
    {
        Closed = 0x0001,
        ClosedDirty = 0x0002,
        PathFlag = 0x0004,
        PathFlagDirty = 0x0008,
        OutlineDirty = 0x0010,
        BoundsDirty = 0x0020,
        HullBoundsDirty = 0x0040,
        InverseDirty = 0x0080,
        Selected = 0x0100,
        Locked = 0x0200,
        IsUsedBy = 0x0400,
        UsesShape = 0x0800,
        AutoTabsSet = 0x1000,
        OutlineChanged = 0x2000,
        ManualTabMode = 0x4000,
        ManualTabsSet = 0x8000,
    };
    enum Flag2 : uint8_t
    {
        ArrayDependency = 0x01,
        WorldCopy = 0x02,
        Changed = 0x04,
        // A dialog's live result, in the project without an undo step: it
        // is neither selected nor written. Copies do not inherit it.
        Preview = 0x08,
        // A new text while it is typed, in its page before its creation
        // step: it is not selected either.
        NewText = 0x10,
    };
    // What a placement edit or a full invalidation marks dirty.
    static constexpr uint16_t FullInvalidation = 0xEA;
    // What a property change marks dirty (then the bounds as well).
    static constexpr uint16_t GeometryInvalidation = 0x1A;

    // Snap mode bits read by the shapes themselves.
    static constexpr int SnapNoCentre = 0x2;
    static constexpr int SnapNoVertices = 0x4;
    static constexpr int SnapNoControls = 0x8;
    static constexpr int SnapNoNearest = 0x40;
    static constexpr int SnapNoMidpoints = 0x80;
    static constexpr int SnapNoGroups = 0x2000;
    static constexpr int SnapSkipLocked = 0x4000;

    Shape();
    ~Shape() override;

    virtual ShapeType GetType() const = 0;
    virtual PathShape* GetPath() = 0;
    virtual bool IsClosed() = 0;
    virtual Shape* Clone(ShapeCopyCallback* callback) const = 0;
    virtual void UpdateBounds(int flags) = 0;
    virtual void AddJobBounds(
        const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput, bool includeInactive)
        = 0;
    virtual bool IntersectsRect(const Rect2& rect, bool includeHidden);
    virtual bool HitTest(const Point2& p, float tolerance, Shape** hit, bool includeHidden);
    virtual void CollectSnapPoints(const Point2& p, float tolerance, SnapList& list, int modeBits) = 0;
    virtual bool IsHidden() const;
    virtual bool IsOutput() const;
    virtual int GetPropertyCount() const;
    virtual bool GetPropertyInfo(int id, PropertyInfo& out) const;
    virtual bool GetFloatProperty(int id, float& value) const;
    virtual bool GetIntProperty(int id, int& value) const;
    virtual bool SetFloatProperty(int id, float value);
    virtual bool SetIntProperty(int id, int value);
    virtual void InvalidateChildren();
    virtual void SetTransform(const Matrix2& m);
    virtual void Translate(const Point2& d);
    virtual void MarkModified();
    virtual void ClearModified();
    virtual bool CanHaveTabs() const;
    virtual bool HasClosedOutline();
    // Whether Weld may take the shape in.
    virtual bool CanWeld();
    virtual void NotifyDependents();
    // The one shape this shape follows or is cut by (a text's path, a
    // bitmap's crop boundary); null for every other kind.
    virtual Shape* LinkedShape() const { return nullptr; }
    virtual void SetLinkedShape(Shape* shape) { (void)shape; }
    // Moves the serial or record number of variable content on by n; shapes
    // without variable content ignore it.
    virtual void IncrementVariableText(int n) { (void)n; }

    // After a direct edit of the geometry: the outline, closedness and path
    // flag go stale, the shape counts as modified and its dependents are told.
    void GeometryChanged();
    // Marks the geometry dirty and regenerates it at once (a parametric shape
    // or text rebuilds its outline); not the array's own Rebuild.
    void Rebuild();

    Matrix2 GetWorldTransform() const;
    void UpdateInverseTransform();
    const Matrix2& GetInverseTransform();
    void InvalidateAll();
    void CopyBaseFrom(const Shape& src);
    // The world bounds, refreshed first when they are dirty; the control
    // bounds also hold every Bezier control point.
    Rect2 GetBounds();
    Rect2 GetControlBounds();
    // Recomputes both bounds when either is dirty and clears both bits.
    void RefreshBounds();

    void SetLayer(Layer* layer) { this->layer = layer; }
    Layer* GetLayer() const { return layer; }
    Shape* TopLevelShape();
    QString TypeName() const;
    static QString TypeName(int type);
    int CountPrimitives();
    bool IsSimpleOutline() const;
    CutSetting* GetFirstOperation() const;

    bool HasFlag(uint16_t f) const { return (Flags & f) != 0; }
    void SetFlag(uint16_t f, bool on) { Flags = on ? uint16_t(Flags | f) : uint16_t(Flags & ~f); }
    bool IsLocked() const { return HasFlag(Locked); }
    bool IsSelected() const { return HasFlag(Selected); }
    void SetSelected(bool on) { SetFlag(Selected, on); }
    bool IsWorldCopy() const { return (Flags2 & WorldCopy) != 0; }
    void SetWorldCopy(bool on);
    bool IsPreview() const { return (Flags2 & Preview) != 0; }
    void SetPreview(bool on) { Flags2 = on ? uint8_t(Flags2 | Preview) : uint8_t(Flags2 & ~Preview); }
    void SetNewText(bool on) { Flags2 = on ? uint8_t(Flags2 | NewText) : uint8_t(Flags2 & ~NewText); }
    // In the project without an undo step of its own (a preview, a new text
    // being typed): the design selection never takes it, so that no step
    // can keep it.
    bool IsOutsideHistory() const { return (Flags2 & (Preview | NewText)) != 0; }

    // Tabs: positions in local coordinates, one list per mode.
    QList<Point2> GetTabs(bool raw);
    void AddTabs(const Point2& p, bool setFlag);
    void ClearTabs();
    void RemoveTabs(const Point2& p, bool setFlag);
    void SetTabsAutomatic(bool automatic);
    void SetTabs(const QList<Point2>& list, bool set);
    void SetTabMode(bool manual, bool copy);
    void RefreshAutomaticTabs(bool precise, float tolerance);
    bool SnapToOutline(Point2& p, float maxDistance);

    // World copies: new paths in world coordinates, curves flattened to lines
    // within the tolerance; the caller owns them. ToWorldPathShape needs a shape
    // with an outline (not a group or an array).
    PathShape* ToWorldPathShape(float tolerance, const Matrix2& extra);
    // The same copy thinned only where no drawn vertex lies farther than
    // `deviation` from the outline that replaces it (not at all when it is
    // negative): the plain copy may move the outline by a thousandth of a
    // millimetre and more, beyond what toolpaths that keep a tool's radius
    // from it can take.
    PathShape* ToWorldPathShape(float tolerance, const Matrix2& extra, float deviation);
    Shape* MakeWorldPathCopy(float tolerance, const Matrix2& extra);
    Shape* MakeWorldPathCopy(float tolerance);
    void CollectWorldSubPaths(QList<PathShape*>& list, float tolerance, const Matrix2& extra);
    void CollectWorldSubPaths(QList<PathShape*>& list, float tolerance);
    // ToWorldPathShape with the identity; a bar code gives its world bounding
    // rectangle instead of its modules.
    PathShape* ToWorldOutline(float tolerance);

    static int LiveShapeCount();
    static int LiveWorldCopyCount();

    int32_t LoadIndex = -1;
    int32_t CutOrder = 0;
    float PowerScale = 1.0f;
    Layer* layer = nullptr;
    int32_t OpIndex = -1;
    uint16_t Flags = 0xB0FA;
    uint8_t Flags2 = Changed;
    QList<Point2> AutoTabs;
    QList<Point2> ManualTabs;
    Rect2 Bounds {};
    Rect2 HullBounds {};
    Matrix2 Transform {};
    Matrix2 InverseTransform {};
    GroupShape* Parent = nullptr;
    Shape* OriginGroup = nullptr;
    Shape* UsedBy = nullptr;
    // The virtual array that uses this shape as a source.
    Shape* OwnerArray = nullptr;
    // A small value of whoever builds the shape (an importer keeps its colour
    // group here while it runs); copies carry it along.
    quintptr UserField = 0;
    // How often the project counts this leaf among the users of its
    // operations and layer: 1 while it lies on a page, 0 off every page.
    // Only ChangeShapeRefCounts writes it; the operation registry reads it
    // so that an assignment made or undone later counts as much as the
    // shape does. Copies start at 0: a copy lies on no page yet.
    int32_t ProjectUses = 0;

protected:
    // Geometry edit by a property: dirty outline, dependents told, bounds dirty.
    void PropertyChanged();
    QList<Point2>& CurrentTabs() { return HasFlag(ManualTabMode) ? ManualTabs : AutoTabs; }
    uint16_t CurrentTabsSetFlag() const { return HasFlag(ManualTabMode) ? ManualTabsSet : AutoTabsSet; }
};

// Assigns the shape to the operation when there is one.
void AttachShapeToOperation(Shape* shape, CutSetting* cut);
