/*
 * Turns a triangle mesh into a flat rectangle for bounds and hit tests, a depth image with a
 * tinted preview, and a vertex buffer for a 3-D view. Geometry runs through a chain of lazy
 * caches: raw box, centring transform, combined transform, placed box, outline half size, outline
 * path. A change only marks stages stale, and the next reader rebuilds what it needs in that
 * order. The depth image has its own flag, raised by a new 3-D transform or new settings and
 * lowered by a render or a supplied image. Rendering goes through a function pointer in a shared
 * services object, which has to be installed before the first depth map is asked for, because a
 * null result also counts as up to date.
 */
#include "shapes/model/ModelShape.h"

#include "app/Core_Theme.h"
#include "core/AppContext.h"
#include "core/CutSettingServices.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"

#include <QColor>

#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// Starts from the first mapped vertex, not from a default box, so that the origin isn't drawn into
// the bounds of a mesh lying away from it.
Box3 MappedBox(const QList<Point3>& vertices, const Matrix3& m)
{
    if (vertices.isEmpty()) return Box3();
    Box3 box = Box3::FromPoint(m.Map(vertices.first()));
    for (const Point3& v : vertices)
        box.AddPoint(m.Map(v));
    return box;
}

// One append a call: a mesh of a million faces makes millions of them.
void AppendFloats(QByteArray& out, std::initializer_list<float> values)
{
    out.append(reinterpret_cast<const char*>(std::data(values)), qsizetype(values.size() * sizeof(float)));
}

} // namespace

ModelShapeServices& ModelShapeServices::Get()
{
    // Built on the first call, so the renderer can be installed from any point of start-up and
    // still reach this same instance.
    static ModelShapeServices services;
    return services;
}

QImage RenderDepthMap(ModelShape* model, const DepthMapSettings& settings, float& resolution,
    const std::function<void(int)>* progress)
{
    // The negated comparison refuses a NaN as well as zero and negative values. On this path
    // resolution keeps the caller's value, which RefreshDepthMap relies on by starting from 0.
    if (!model || !(settings.dotsPerMillimetre > 0.0f)) return {};
    resolution = settings.dotsPerMillimetre;
    const auto render = ModelShapeServices::Get().renderDepthMap;
    if (!render) return {};
    QImage image = render(model, settings, resolution, progress);
    if (image.isNull()) return {};
    image = image.mirrored(false, true);
    // Qt keeps whole dots per metre: 10 dots per millimetre becomes 10000.
    const int dpm = int(std::lround(double(settings.dotsPerMillimetre) * 1000.0));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

ModelShape::ModelShape() = default;

ModelShape::~ModelShape()
{
    delete Outline;
}

// MeshBoxDirty is left alone: the raw box depends on Vertices only, so code that changes the
// vertex list has to raise that flag itself. The other flags go up before the base call, so that
// anything it reaches which reads this model back gets rebuilt values.
void ModelShape::NotifyDependents()
{
    NormalsDirty = true;
    ModelBoxDirty = true;
    CombinedDirty = true;
    PlacementDirty = true;
    Shape::NotifyDependents();
}

// --- 3-D placement ----------------------------------------------------------

Box3 ModelShape::GetMeshBox()
{
    if (MeshBoxDirty) {
        MeshBox = MappedBox(Vertices, Matrix3::Identity);
        MeshBoxDirty = false;
    }
    return MeshBox;
}

// Shifts the centre of the raw box to the origin, so that Transform3D turns the mesh about its own
// middle. A box from x 10 with width 4 has its centre at 12 and is moved by -12, to run from -2 to
// 2.
void ModelShape::UpdatePlacement()
{
    if (!PlacementDirty) return;
    const Box3 box = GetMeshBox();
    MeshCentre = Point3(box.x + box.width * 0.5f, box.y + box.height * 0.5f, box.z + box.depth * 0.5f);
    PlacementTransform = Matrix3(Point3(-MeshCentre.x, -MeshCentre.y, -MeshCentre.z));
    PlacementDirty = false;
}

const Matrix3& ModelShape::GetCombinedTransform()
{
    if (CombinedDirty) {
        // PlacementTransform is lazy too and has to be current before it is multiplied in.
        UpdatePlacement();
        CombinedTransform = Matrix3::Multiply(PlacementTransform, Transform3D);
        CombinedDirty = false;
    }
    return CombinedTransform;
}

// Neither tests nor clears ModelBoxDirty; GetBounds3D does both. It maps the vertices and not the
// corners of MeshBox, since a turned box can reach further than the turned mesh.
void ModelShape::UpdateModelBox()
{
    if (Vertices.isEmpty()) {
        ModelBox = Box3();
        return;
    }
    ModelBox = MappedBox(Vertices, GetCombinedTransform());
}

const Box3& ModelShape::GetBounds3D()
{
    if (ModelBoxDirty) {
        UpdateModelBox();
        ModelBoxDirty = false;
    }
    return ModelBox;
}

void ModelShape::SetTransform3D(const Matrix3& m)
{
    // Both matrices are read as twelve consecutive floats from m11 on, so this depends on Matrix3
    // keeping its elements in one unbroken run.
    const float* now = &Transform3D.m11;
    const float* next = &m.m11;
    bool differs = false;
    // The tolerance grows with the element: at 0 a change of about 0.0001 is ignored, at 99 one of
    // about 0.01. A refused matrix isn't stored, so small steps are measured from the last
    // accepted one and can add up to a change.
    for (int i = 0; i < 12 && !differs; ++i)
        differs = std::fabs(now[i] - next[i]) > (std::fabs(now[i]) + 1.0f) * 9.9999997e-5f;
    if (!differs) return;
    Transform3D = m;
    Flags |= OutlineDirty;
    DepthMapDirty = true;
    // The cached image shows the mesh in its old pose, so it has to go together with the depth
    // map.
    DepthCache = DepthCacheEntry();
    Flags |= FullInvalidation;
    Flags2 |= Changed;
    ModelBoxDirty = true;
    CombinedDirty = true;
    MarkModified();
    InvalidateChildren();
    NotifyDependents();
}

// --- Outline, bounds, hits --------------------------------------------------

void ModelShape::UpdateBounds(int)
{
    const Matrix2 W = GetWorldTransform();
    // ModelBox is read directly below, so the lazy box is brought up to date first.
    GetBounds3D();
    const float dpmm = DepthSettings.dotsPerMillimetre;
    // One dot of margin on each side: at 10 dots per millimetre a mesh 20 mm wide gets a half
    // width of 10.1. Without a positive resolution the margin is 0, which avoids a division by
    // zero.
    const float margin = dpmm > 0.0f ? 1.0f / dpmm : 0.0f;
    OutlineHalfSize = Point2(ModelBox.width * 0.5f + margin, ModelBox.height * 0.5f + margin);
    const float hx = OutlineHalfSize.x;
    const float hy = OutlineHalfSize.y;
    // All four corners are mapped because under a rotation any of them can be the extreme one. The
    // outline has only straight sides, so its hull is no larger than its bounds.
    Rect2 r = Rect2::FromPoint(W.Map(Point2(-hx, -hy)));
    r.AddPoint(W.Map(Point2(hx, -hy)));
    r.AddPoint(W.Map(Point2(hx, hy)));
    r.AddPoint(W.Map(Point2(-hx, hy)));
    Bounds = r;
    HullBounds = r;
}

PathShape* ModelShape::GetPath()
{
    if (!HasFlag(OutlineDirty)) return Outline;
    RefreshBounds(); // the half size comes with the bounds
    if (!Outline) {
        Outline = new PathShape;
        Outline->SetLayer(layer);
    }
    // The same PathShape is emptied and refilled, so a rebuild doesn't invalidate a pointer handed
    // out earlier.
    Outline->Prims.Replace({});
    Outline->Verts.Replace({});
    const float hx = OutlineHalfSize.x;
    const float hy = OutlineHalfSize.y;
    for (const Point2& p : { Point2(hx, -hy), Point2(-hx, -hy), Point2(-hx, hy), Point2(hx, hy) })
        Outline->AddVert(p);
    for (int i = 0; i < 4; ++i)
        Outline->AddPrim(Prim::Line, i, (i + 1) % 4);
    // The outline answers in world coordinates: it carries the model's world
    // transform (refreshed by every query that uses it).
    Outline->Transform = GetWorldTransform();
    Outline->Flags |= FullInvalidation;
    Outline->CutOrder = CutOrder;
    Outline->PowerScale = PowerScale;
    SetFlag(OutlineDirty, false);
    return Outline;
}

void ModelShape::AddJobBounds(
    const Matrix2& extra, Rect2& bounds, bool& have, bool includeNotOutput, bool includeInactive)
{
    const CutSetting* cut = GetFirstOperation();
    // A setting that is not output, or not active, keeps the model out unless the matching include
    // flag is set; both tests have to pass.
    if (!cut || !(CutSettingServices::DoOutput(cut) || includeNotOutput)
        || !(CutSettingServices::Active(cut) || includeInactive))
        return;
    RefreshBounds();
    const Matrix2 M = Matrix2::Multiply(GetWorldTransform(), extra);
    const float hx = OutlineHalfSize.x;
    const float hy = OutlineHalfSize.y;
    for (const Point2& c : { Point2(hx, -hy), Point2(-hx, -hy), Point2(-hx, hy), Point2(hx, hy) }) {
        const Point2 q = M.Map(c);
        // Until have is set, bounds holds nothing usable, so the first corner overwrites it and
        // later ones extend it.
        if (!have) {
            bounds = Rect2::FromPoint(q);
            have = true;
        } else {
            bounds.AddPoint(q);
        }
    }
}

bool ModelShape::HitTest(const Point2& p, float tolerance, Shape** hit, bool includeHidden)
{
    if (!includeHidden && IsHidden()) return false;
    PathShape* outline = GetPath();
    if (!outline) return false;
    const Matrix2 W = GetWorldTransform();
    const QList<Vert>& V = outline->verts();
    // Counts the side of each edge on which the point lies; inside a convex outline it is the same
    // side four times. With half sizes of 1 and no transform the origin gives d = -2 for each
    // edge, while (2, 0) gives both signs. Either sign is accepted because a mirroring transform
    // reverses the winding.
    int negative = 0;
    int positive = 0;
    for (const Prim& prim : outline->prims()) {
        const Point2 a = W.Map(V[prim.p0].pos);
        const Point2 b = W.Map(V[prim.p1].pos);
        const float d = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // A point exactly on an edge counts for both sides, so it can still reach four.
        const bool both = !(d < 0.0f) && !(d > 0.0f); // zero or not a number
        if (d < 0.0f || both) ++negative;
        if (d > 0.0f || both) ++positive;
    }
    if (negative == 4 || positive == 4) {
        if (hit) *hit = this;
        return true;
    }
    // GetPath may return an outline built under an earlier world transform, so the current one is
    // set before the border is tested.
    outline->SetTransform(W);
    Shape* border = nullptr;
    if (!outline->HitTest(p, tolerance, &border, includeHidden)) return false;
    if (hit) *hit = this; // the outline is private: callers get the model
    return true;
}

// --- Copies -----------------------------------------------------------------

void ModelShape::CopyModelValuesInto(ModelShape* copy) const
{
    // Outline is not copied, since each model deletes its own. The boxes, transforms and normals
    // derived from the mesh are left out too and start dirty in the new shape. PreviewKey stays
    // valid because a copied QImage keeps its cache key.
    copy->CopyBaseFrom(*this);
    copy->Transform3D = Transform3D;
    copy->OutlineHalfSize = OutlineHalfSize;
    copy->DepthSettings = DepthSettings;
    copy->DepthMap = DepthMap;
    copy->PreviewPixmap = PreviewPixmap;
    copy->PreviewKey = PreviewKey;
    copy->PreviewColor = PreviewColor;
    copy->DepthMapDpmm = DepthMapDpmm;
    copy->DepthMapDirty = DepthMapDirty;
    copy->DepthCache = DepthCache;
    copy->OriginGroup = OriginGroup;
    copy->DisplayFlag = DisplayFlag;
    copy->SetSelected(false);
}

Shape* ModelShape::Clone(ShapeCopyCallback* callback) const
{
    auto* copy = new ModelShape;
    copy->Vertices = Vertices;
    copy->Faces = Faces;
    copy->SetTabs(AutoTabs, HasFlag(AutoTabsSet));
    CopyModelValuesInto(copy);
    // Called last, so the callback receives a finished copy.
    if (callback) callback->ShapeCopied(copy, const_cast<ModelShape*>(this));
    return copy;
}

// --- Depth map and preview --------------------------------------------------

const QImage& ModelShape::GetDepthMap()
{
    RefreshDepthMap({});
    return DepthMap;
}

void ModelShape::RefreshDepthMap(const std::function<void(int)>& progress)
{
    if (!DepthMapDirty) return;
    float resolution = 0.0f;
    // An empty function becomes a null pointer, so a renderer that gets a pointer can call it.
    DepthMap = RenderDepthMap(this, DepthSettings, resolution, progress ? &progress : nullptr);
    DepthMapDpmm = resolution > 0.0f ? resolution : DepthSettings.dotsPerMillimetre;
    // Cleared for a null image too: a failed render isn't repeated until the flag is raised again.
    DepthMapDirty = false;
}

void ModelShape::SetDepthMap(const QImage& image, float dpmm)
{
    DepthMap = image;
    DepthMapDpmm = dpmm > 0.0f ? dpmm : DepthSettings.dotsPerMillimetre;
    if (DepthMapDpmm > 0.0f && !DepthMap.isNull()) {
        const int dpm = int(std::lround(double(DepthMapDpmm) * 1000.0));
        DepthMap.setDotsPerMeterX(dpm);
        DepthMap.setDotsPerMeterY(dpm);
    }
    DepthMapDirty = false;
}

void ModelShape::SetDepthMapSettings(const DepthMapSettings& settings)
{
    if (settings == DepthSettings) return;
    // The cached image depends on the resolution but survives other changes: with a cache made at
    // 10, switching invert on keeps it and only marks the map stale. With no cached image the
    // current setting is compared instead.
    const float cached = DepthCache.image.isNull() ? DepthSettings.dotsPerMillimetre : DepthCache.resolution;
    if (settings.dotsPerMillimetre != cached) DepthCache = DepthCacheEntry();
    DepthSettings = settings;
    DepthMapDirty = true;
}

const QPixmap& ModelShape::GetPreviewPixmap()
{
    RefreshDepthMap({});
    QColor tint;
    if (theApp.theme) tint = theApp.theme->color(BrandColorBase);
    // A valid colour's rgb() has full alpha, so 0 can't be mistaken for a tint.
    const QRgb tintRgb = tint.isValid() ? tint.rgb() : 0;
    if (!PreviewPixmap.isNull() && PreviewKey == DepthMap.cacheKey() && PreviewColor == tintRgb)
        return PreviewPixmap;
    QImage image = DepthMap.convertToFormat(QImage::Format_ARGB32);
    // A grey tint has hue -1; the preview then stays untinted.
    if (!image.isNull() && tint.isValid() && tint.hslHue() >= 0) {
        QRgb table[256];
        // One entry per lightness in the tint's hue and saturation, so black and white stay as
        // they are and the greys between take the colour.
        for (int i = 0; i < 256; ++i)
            table[i] = QColor::fromHsl(tint.hslHue(), tint.hslSaturation(), i, 255).rgb();
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = row[x];
                // The weights add up to 32, so the result stays within 0 to 255 and indexes the
                // table directly.
                const int grey = (11 * qRed(c) + 16 * qGreen(c) + 5 * qBlue(c)) / 32;
                row[x] = (table[grey] & 0x00FFFFFFu) | (c & 0xFF000000u);
            }
        }
    }
    PreviewPixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    PreviewKey = DepthMap.cacheKey();
    PreviewColor = tintRgb;
    return PreviewPixmap;
}

void ModelShape::SetDisplayFlag(bool on)
{
    DisplayFlag = on ? 1 : 0;
    sendLaserEvent(LE_LAYERS_CHANGED);
    Flags |= OutlineDirty;
}

// --- Normals and the viewport buffer ----------------------------------------

void ModelShape::UpdateVertexNormals()
{
    if (!NormalsDirty) return;
    const qsizetype n = Vertices.size();
    VertexNormals = std::make_unique<Point3[]>(size_t(n));
    // Face normals are subtracted, so each vertex ends up with the negated, normalised sum of its
    // faces' normals. Indices outside the list are skipped.
    for (const ModelFace& f : std::as_const(Faces))
        for (int32_t i : { f.i0, f.i1, f.i2 })
            if (i >= 0 && i < n) VertexNormals[size_t(i)] = VertexNormals[size_t(i)] - f.normal;
    for (qsizetype i = 0; i < n; ++i) {
        Point3& v = VertexNormals[size_t(i)];
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // A vertex no face uses keeps an upward normal rather than 0/0.
        v = len > 0.0f ? v * (1.0f / len) : Point3(0.0f, 0.0f, 1.0f);
    }
    NormalsDirty = false;
}

ModelViewBuffer ModelShape::BuildViewBuffer()
{
    UpdatePlacement();
    UpdateVertexNormals();
    ModelViewBuffer out;
    // One coloured face makes the whole buffer coloured, because every corner must have the same
    // stride: 9 floats in 36 bytes, or 6 in 24. Uncoloured faces then carry the default grey.
    for (const ModelFace& f : std::as_const(Faces))
        if (f.attributes & 0x8000) {
            out.coloured = true;
            break;
        }
    out.stride = out.coloured ? 36 : 24;
    out.vertices.reserve(Faces.size() * 3 * out.stride);
    const qsizetype n = Vertices.size();
    bool first = true;
    for (const ModelFace& f : std::as_const(Faces)) {
        float r = 180.0f / 255.0f, g = 180.0f / 255.0f, b = 185.0f / 255.0f;
        if (f.attributes & 0x8000) {
            // Five bits are stretched to 0 to 255 in whole numbers before scaling: 31 gives 255
            // and so 1.0, 16 gives 131 and so about 0.51.
            r = float((f.attributes & 31) * 255 / 31) / 255.0f;
            g = float(((f.attributes >> 5) & 31) * 255 / 31) / 255.0f;
            b = float(((f.attributes >> 10) & 31) * 255 / 31) / 255.0f;
        }
        for (int32_t i : { f.i0, f.i1, f.i2 }) {
            // A bad index falls back to Point3(), so the face still writes three corners and the
            // buffer length stays in step with the face count.
            const Point3 p = PlacementTransform.Map(i >= 0 && i < n ? Vertices[i] : Point3());
            AppendFloats(out.vertices, { p.x, p.y, p.z, f.normal.x, f.normal.y, f.normal.z });
            if (out.coloured) AppendFloats(out.vertices, { r, g, b });
            // The extent starts at the first corner, not at the default zero point, which may lie
            // outside the mesh.
            if (first) {
                out.minimum = out.maximum = p;
                first = false;
            }
            out.minimum = Point3(
                std::min(out.minimum.x, p.x), std::min(out.minimum.y, p.y), std::min(out.minimum.z, p.z));
            out.maximum = Point3(
                std::max(out.maximum.x, p.x), std::max(out.maximum.y, p.y), std::max(out.maximum.z, p.z));
        }
    }
    return out;
}
