#pragma once

#include "core/Box3.h"
#include "core/Matrix3.h"
#include "core/Point3.h"
#include "shapes/Shape.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>

#include <functional>
#include <memory>
#include <vector>

class PathShape;

// One triangle of a mesh. Bit 15 of the attributes marks a coloured face:
// red in bits 0-4, green in 5-9, blue in 10-14, each 0 to 31.
struct ModelFace
{
    int32_t i0 = 0;
    int32_t i1 = 0;
    int32_t i2 = 0;
    Point3 normal {};
    uint16_t attributes = 0;
};

// How a model's depth map is rendered (project attributes "DepthBitDepth",
// "DepthDpmm", "DepthInvert", "DepthEqualize", "DepthTransparent",
// "DepthAutoCutoff", "DepthCutoff", "DepthOutline").
struct DepthMapSettings
{
    int32_t bitDepth = 16;
    float dotsPerMillimetre = 10.0f;
    bool invert = false;
    bool equalize = false;
    bool transparent = false;
    bool autoCutoff = false;
    float cutoff = 0.0f;
    bool outline = false;

    // Floats compare as numbers: a NaN never equals.
    bool operator==(const DepthMapSettings& o) const
    {
        return bitDepth == o.bitDepth && dotsPerMillimetre == o.dotsPerMillimetre && invert == o.invert
            && equalize == o.equalize && transparent == o.transparent && autoCutoff == o.autoCutoff
            && cutoff == o.cutoff && outline == o.outline;
    }
};

// The renderer's cached depth image, its bounds and the resolution (dots per
// millimetre) it was made at.
struct DepthCacheEntry
{
    QImage image;
    Rect2 bounds {};
    float resolution = 0.0f;
};

// Vertex data for a 3-D viewport: per corner of every face its position (the
// mesh centred, without the model's 3-D transform) and the face normal as
// floats, and in a coloured buffer the face colour (0 to 1 each).
struct ModelViewBuffer
{
    QByteArray vertices;
    int stride = 24;
    bool coloured = false;
    Point3 minimum {};
    Point3 maximum {};
};

// A triangle mesh on the design, shown and cut through its depth map (its
// height seen from above). On the design it is the rectangle of the mesh's
// footprint, centred on the local origin: vertices are moved by
// PlacementTransform (the centre of the raw vertices' box to the origin),
// then by Transform3D. Every cache has its own dirty byte and is rebuilt by
// its reader. Clones share the vertex and face lists.
class ModelShape : public Shape
{
public:
    ModelShape();
    ~ModelShape() override;
    ModelShape(const ModelShape&) = delete;
    ModelShape& operator=(const ModelShape&) = delete;

    ShapeType GetType() const override { return ShapeType::Model; }
    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    Shape* Clone(ShapeCopyCallback* callback) const override;
    void UpdateBounds(int flags) override;
    void AddJobBounds(const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput,
        bool includeInactive) override;
    bool HitTest(const Point2& p, float tolerance, Shape** hit, bool includeHidden) override;
    void CollectSnapPoints(const Point2&, float, SnapList&, int) override { }
    // A model offers no editable properties, not even "Locked".
    bool GetPropertyInfo(int, PropertyInfo&) const override { return false; }
    bool GetFloatProperty(int, float&) const override { return false; }
    bool GetIntProperty(int, int&) const override { return false; }
    bool SetFloatProperty(int, float) override { return false; }
    bool SetIntProperty(int, int) override { return false; }
    void InvalidateChildren() override { }
    void MarkModified() override { }
    void ClearModified() override { }
    bool CanHaveTabs() const override { return false; }
    bool HasClosedOutline() override { return false; }
    void NotifyDependents() override;
    virtual bool IsModelGroup() const { return false; }

    // Changes the 3-D transform unless every element stays within
    // (|old| + 1) * 1e-4 of the current one.
    void SetTransform3D(const Matrix3& m);
    const QImage& GetDepthMap();
    // Renders the depth map when it is stale, reporting progress (0 to 100).
    void RefreshDepthMap(const std::function<void(int)>& progress);
    // A depth map rendered elsewhere.
    void SetDepthMap(const QImage& image, float dpmm);
    void SetDepthMapSettings(const DepthMapSettings& settings);
    // The depth map tinted in the theme's model colour.
    const QPixmap& GetPreviewPixmap();
    ModelViewBuffer BuildViewBuffer();
    void UpdateVertexNormals();
    // Stores the display byte and tells the main window the layers changed.
    void SetDisplayFlag(bool on);

    // The box of the raw vertices, and the transforms built from it.
    Box3 GetMeshBox();
    void UpdatePlacement();
    const Matrix3& GetCombinedTransform();
    void UpdateModelBox();
    // The mesh's box as placed in 3-D, recomputed only after a change (the
    // model passing a change on, a new 3-D transform, a group rebuilt). A
    // model without vertices gives a zero box at the origin.
    const Box3& GetBounds3D();
    // The placed mesh's upper minus its lower depth bound.
    float DepthSpan() { return GetBounds3D().depth; }

    // Mesh building: a triangle whose corners enclose no area is dropped;
    // corners are merged on a grid of 1e-6 mm; a vanished normal is taken
    // from the winding; normals are stored as unit vectors.
    void AddTriangle(
        const Point3& p0, const Point3& p1, const Point3& p2, Point3 normal, uint16_t attributes);
    int32_t FindOrAddVertex(const Point3& p);
    // Room for this many more triangles, so that filling the mesh doesn't keep
    // regrowing its lists and its vertex index.
    void ReserveTriangles(qsizetype triangles);
    // Appends the source's triangles mapped by t (normals by its linear part).
    static void AppendTransformed(ModelShape* destination, const ModelShape* source, const Matrix3& t);

    Point2 OutlineHalfSize {};
    QImage DepthMap;
    QPixmap PreviewPixmap;
    qint64 PreviewKey = 0;
    QRgb PreviewColor = 0;
    DepthMapSettings DepthSettings;
    bool DepthMapDirty = true;
    DepthCacheEntry DepthCache;
    Box3 MeshBox {};
    bool MeshBoxDirty = true;
    Point3 MeshCentre {};
    bool PlacementDirty = true;
    float DepthMapDpmm = 4.0f;
    QList<Point3> Vertices;
    QList<ModelFace> Faces;
    std::unique_ptr<Point3[]> VertexNormals;
    Matrix3 PlacementTransform;
    Matrix3 Transform3D;
    Matrix3 CombinedTransform;
    bool CombinedDirty = true;
    Box3 ModelBox {};
    bool ModelBoxDirty = true;
    bool NormalsDirty = true;
    PathShape* Outline = nullptr;
    uint8_t DisplayFlag = 0;

protected:
    // The model values both clones copy into a new shape.
    void CopyModelValuesInto(ModelShape* copy) const;

private:
    void RebuildVertexIndex(qsizetype vertices);
    // Vertices by rounded position, open-addressed: each slot the index of a vertex
    // or -1. It covers the first indexedVertices of Vertices and is rebuilt when the
    // list changed size behind its back (a mesh read from a file or shared with a
    // clone comes without it).
    std::vector<int32_t> vertexSlots;
    qsizetype indexedVertices = 0;
};

// A model whose own mesh merges the meshes of its members, each under its own
// 3-D transform: all of them, or only the current member (at the identity).
// With ShowAll and no current member the members are merged at the places
// of an automatic arrangement instead. The group owns its members.
class GroupModelShape : public ModelShape
{
public:
    GroupModelShape() = default;
    ~GroupModelShape() override;

    Shape* Clone(ShapeCopyCallback* callback) const override;
    bool IsModelGroup() const override { return true; }

    // Replaces the members (the group takes ownership) and merges them;
    // missing transforms are the identity.
    void SetMeshes(const QList<ModelShape*>& meshes, const QList<Matrix3>& transforms);
    // Adds a member without merging (the project reader merges once at the end).
    void AppendMesh(ModelShape* mesh, const Matrix3& transform);
    void SetCurrentModel(int index);
    void SetShowAll(bool on);
    // Whether the automatic arrangement differs from the members' places.
    bool LayoutChanged();
    // One rectangle per member, in member order: the x-y extent of its mesh
    // box under its transform (the arranged one while all are shown) and the
    // group's 3-D transform; an empty rectangle for a missing member.
    void MeshFootprints(QList<Rect2>& out);
    // Merges the members into the group's own mesh.
    void Rebuild();
    // The transforms with new x and y translations that lay the members'
    // footprints out apart on a grid; unchanged for fewer than two members.
    QList<Matrix3> ArrangeMembers(QList<Matrix3> transforms);
    // One new model per member that keeps at least one triangle, placed where
    // the member lies in the group. The caller owns them; the group is unchanged.
    void SplitIntoModels(QList<Shape*>& out);

    QList<ModelShape*> Meshes;
    QList<Matrix3> MeshTransforms;
    int32_t CurrentMesh = -1;
    bool ShowAll = true;
    QList<int32_t> FaceMember;
};

// Free helpers of the mesh code.
Point3 TriangleNormal(const Point3& a, const Point3& b, const Point3& c);
bool IsDegenerateTriangle(const Point3& a, const Point3& b, const Point3& c);

// The depth-map renderer lives above the shape model (geometry's raster
// code) and the program installs it here; without it every depth map is a
// null image.
struct ModelShapeServices
{
    // Renders the model's height seen from above, top row first; resolution
    // holds the settings' dots per millimetre and may be changed. Null on failure.
    QImage (*renderDepthMap)(ModelShape* model, const DepthMapSettings& settings, float& resolution,
        const std::function<void(int)>* progress)
        = nullptr;

    static ModelShapeServices& Get();
};

// The depth map of the model in the design's orientation (row 0 at the
// bottom) with its resolution set; null for no model, a resolution not above
// 0 or a renderer failure.
QImage RenderDepthMap(ModelShape* model, const DepthMapSettings& settings, float& resolution,
    const std::function<void(int)>* progress);
