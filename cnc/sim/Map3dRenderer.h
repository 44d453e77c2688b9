#pragma once

#include "core/Matrix3.h"
#include "core/Point3.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QThread>

#include <memory>
#include <vector>

class CutRegistry;
class M3d_Worker;
class cncToolDef;

// One point of an overlay or of the tool wireframe, in map coordinates;
// colour 0 lifts the pen.
struct MapPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    quint32 colour = 0;
};

// What a ray through the stock meets.
struct MapRayHit
{
    int column = 0;
    int row = 0;
    int height = 0;
    int step = 0; // cells walked from the entry
    int steps = 0; // cells from entry to exit
    bool face = false; // entered through a side or the bottom of the box
    Point3 normal; // of the face, pointing into the solid; unset for a grid cell
    Point3 point; // on the ray, map coordinates
};

// The shaded three-dimensional picture of the simulated stock, ray-cast on the
// CPU over the stock's height grid and split among a fixed set of workers.
//
// Map coordinates are centred on the stock box: map x = stock x - W/2,
// map y = H/2 - stock y, map z = D/2 - height above the bottom, so the top is
// the plane z = -D/2. A grid height h (0 = nothing left, 65535 = uncut) is a
// surface h * D / 65535 above the bottom.
//
// All state is written on the GUI thread between frames; during Render the
// workers only read the grid, the transforms and the texture and write
// disjoint bands of rows, and Render waits for every one of them. The grid
// belongs to the caller, which must not cut into it during a frame.
class Map3dRenderer
{
public:
    // Frame parameters handed to each worker.
    struct Frame
    {
        int index = 0;
        int count = 0; // 0 tells the worker to end
        QRgb* picture = nullptr;
        int stride = 0; // pixels per row
        quint16* depth = nullptr;
        float nearest = 0.0f;
        float depthScale = 1.0f;
        float tan45 = 1.0f;
        float aspect = 1.0f;
        int width = 0;
        int height = 0;
        float widthF = 0.0f;
        float heightF = 0.0f;
        bool paintColours = false;
        std::vector<QRgb> colours;
        Matrix3 cameraToWorld;
        Matrix3 worldToCamera;
        bool everySecondColumn = false;
        bool everySecondRow = false;
        bool orthographic = false;
        float orthoWidth = 0.0f;
        float orthoHeight = 0.0f;
        QImage texture; // null without one
        int textureMaskX = 0;
        int textureMaskY = 0;
        Point3 view; // the camera's forward axis
        int lastColumn = 0;
        int lastRow = 0;
    };

    // Builds the operation colour table from the registry's operations.
    explicit Map3dRenderer(
        const CutRegistry* operations = nullptr, int idealThreads = QThread::idealThreadCount());
    ~Map3dRenderer();
    Map3dRenderer(const Map3dRenderer&) = delete;
    Map3dRenderer& operator=(const Map3dRenderer&) = delete;

    // Two cores are left free, at most 16 workers.
    static int WorkerCountFor(int idealThreads);
    int WorkerCount() const { return int(m_workers.size()); }
    M3d_Worker* Worker(int i) const { return m_workers[size_t(i)].get(); }

    void Resize(int width, int height, bool withDepthBuffer);
    void SetCameraToWorld(const Matrix3& m) { m_cameraToWorld = m; }
    void SetWorldToCamera(const Matrix3& m) { m_worldToCamera = m; }
    // The grid stays the caller's; tags may be null.
    void SetGrid(quint16* heights, quint8* tags, int columns, int rows);
    void SetGridGeometry(float width, float height, float thickness);
    bool LoadTexture(const QString& file);

    // Quality 0 samples every pixel, 1 every second column, 2 every second
    // column and row.
    void Render(int quality);
    bool PickCell(int x, int y, int& column, int& row, int& height) const;
    // Clears the connected piece of material at the cell (same tag, when the
    // grid has tags), then the single cells it leaves stranded.
    void RemovePiece(int column, int row);

    void SetOverlayPoints(const QList<MapPoint>& points) { m_overlay = points; }
    void SetOverlayRange(int start, int end)
    {
        m_overlayStart = start;
        m_overlayEnd = end;
    }
    void SetPartialSegment(bool on, const Point3& lastReached, const Point3& toolPoint, quint32 colour);
    void SetOverlayDepthTest(bool on) { m_depthTest = on; }
    void SetPathOverlay(bool on) { m_pathOverlay = on; }
    void SetToolPosition(const Point3& p) { m_toolPosition = p; }
    void SetToolDefinition(const cncToolDef* tool) { m_tool = tool; }
    void SetToolColour(quint32 argb) { m_toolColour = argb; }
    void SetShowTool(bool on) { m_showTool = on; }
    void SetPaintColours(bool on) { m_paintColours = on; }
    void SetBackground(const QColor& c) { m_background = c; }
    // 0 perspective, 1 orthographic.
    void SetProjection(int mode) { m_projection = mode; }
    void SetOrthographicExtent(float width, float height)
    {
        m_orthoWidth = width;
        m_orthoHeight = height;
    }

    const QImage& Picture() const { return m_picture; }
    bool PathOverlay() const { return m_pathOverlay; }
    bool ShowTool() const { return m_showTool; }
    bool PaintColours() const { return m_paintColours; }
    bool TextureLoaded() const { return m_textureLoaded; }
    int OverlayStart() const { return m_overlayStart; }
    int OverlayEnd() const { return m_overlayEnd; }
    const quint16* DepthValues() const { return m_depth.get(); }
    const QList<QRgb>& OperationColours() const { return m_colours; }
    const QList<MapPoint>& ToolWireframe() const { return m_wireframe; }
    Point3 BoxMin() const { return m_boxMin; }
    Point3 BoxMax() const { return m_boxMax; }

    // Slab clip of the segment a-b to the box; the entry may lie before a
    // when a is inside the box.
    static bool ClipSegmentToBox(const Point3& a, const Point3& b, const Point3& boxMin, const Point3& boxMax,
        Point3& entry, Point3& exit);
    // Walks the ray from `from` to `to` (map coordinates) over the grid.
    bool CastRay(const Point3& from, const Point3& to, bool perspective, MapRayHit& hit) const;
    // The inward normal of the grid's surface at a cell.
    Point3 GridNormal(int column, int row) const;

    // Lines over the picture, from camera-space points; the end point is not drawn.
    void DrawLine3D(const Point3& p, const Point3& q, quint32 colour);
    void DrawPathOverlay();
    void BuildToolWireframe(const cncToolDef& tool);

private:
    friend class M3d_Worker;

    bool Project(const Point3& camera, float& column, float& row) const;
    bool BehindCamera(float z) const { return m_projection == 1 ? z < 0.0f : z < 1.0f; }
    void WriteSample(int x, int y, float z, quint32 colour);
    void DrawToolWireframe();

    QList<MapPoint> m_overlay;
    Point3 m_lastReached;
    Point3 m_toolPoint;
    quint32 m_partialColour = 0;
    int m_overlayStart = 0;
    int m_overlayEnd = 0;
    bool m_partial = false;
    bool m_depthTest = true;
    QImage m_picture;
    std::vector<std::unique_ptr<M3d_Worker>> m_workers;
    float m_xScale = 1.0f;
    float m_yScale = 1.0f;
    int m_width = 0;
    int m_height = 0;
    float m_widthF = 0.0f;
    float m_heightF = 0.0f;
    std::unique_ptr<quint16[]> m_depth;
    float m_nearest = 0.0f;
    float m_farthest = 0.0f;
    float m_depthScale = 1.0f;
    bool m_pathOverlay = false;
    QList<MapPoint> m_wireframe;
    QByteArray m_wireframeHash;
    Point3 m_toolPosition;
    bool m_showTool = false;
    quint32 m_toolColour = 0xFF00FF00;
    const cncToolDef* m_tool = nullptr;
    int m_projection = 0;
    float m_orthoWidth = 200.0f;
    float m_orthoHeight = 200.0f;
    float m_pixelsPerUnitX = 1.0f;
    float m_pixelsPerUnitY = 1.0f;
    quint16* m_heights = nullptr;
    quint8* m_tags = nullptr;
    bool m_paintColours = false;
    int m_columns = 0;
    int m_rows = 0;
    float m_stockW = 0.0f;
    float m_stockH = 0.0f;
    float m_stockD = 0.0f;
    Point3 m_boxMin;
    Point3 m_boxMax;
    float m_cellsPerMmX = 0.0f;
    float m_cellsPerMmY = 0.0f;
    float m_halfHeightUnit = 0.0f;
    float m_mmPerCellX = 0.0f;
    float m_mmPerCellY = 0.0f;
    float m_inverseHalfHeightUnit = 0.0f;
    QColor m_background = QColor(255, 255, 255);
    Matrix3 m_cameraToWorld;
    Matrix3 m_worldToCamera;
    QList<QRgb> m_colours;
    QImage m_texture;
    bool m_textureLoaded = false;
};
